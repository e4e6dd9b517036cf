// The parallel test of the sweeps: a direction d counts as parallel to the translation t when
// |d x t|^2 < 1e-10 (absolute, not scaled by the lengths; a NaN never counts as parallel).
#pragma once

#include "geom/vec3f.h"

namespace vrell {

inline bool parallel_to_sweep(Vec3f d, Vec3f t) { return length_squared(cross(d, t)) < 1e-10f; }

// A box axis counts as parallel only when it has a length: a zero axis is parallel to every
// t, and lengthening the box along it would only move the box by t/2 without growing it, so
// the box would contain neither end position. A NaN axis is never parallel.
inline bool box_axis_parallel_to_sweep(Vec3f axis, Vec3f t) {
  return length_squared(axis) > 0.0f && parallel_to_sweep(axis, t);
}

}  // namespace vrell
