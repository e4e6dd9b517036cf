// The box of a member row: its ball's centre less and plus its radius on each axis, in f32.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "column_kernels/sphere_columns.h"
#include "varying/fault.h"

namespace vrell {

struct AxisBox {
  Vec3f lo, hi;
};

// Row i of the columns' box; an index past the columns faults. Inlined where it is called, so that
// the loops over rows are laid out as with the check written in them.
[[gnu::always_inline]] inline AxisBox row_box(const SphereColumns& c, std::size_t i) {
  if (i >= c.n) lanewright::internal_fault("index out of range");
  return {{c.x[i] - c.r[i], c.y[i] - c.r[i], c.z[i] - c.r[i]}, {c.x[i] + c.r[i], c.y[i] + c.r[i], c.z[i] + c.r[i]}};
}

}  // namespace vrell
