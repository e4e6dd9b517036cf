// The columns of a capsule or cuboid store as the store kernels read them: each requested
// column cut to the store's count, its range c * stride .. c * stride + count checked against
// the buffer (without overflow) before anything is read. A failed check (a corrupted store)
// is an internal fault ("index out of range").
#pragma once

#include <cstddef>

#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"

namespace vrell {

// centre x, y, z; axis 0 x, y, z; axis 1; axis 2; half extents 0, 1, 2.
struct CuboidColumns {
  const float* c[kCuboidColumns];
  std::size_t n;
};

// p1 x, y, z; dir x, y, z; radius; rdv. Columns past the requested ones are null.
struct CapsuleColumns {
  const float* c[kCapsuleColumns];
  std::size_t n;
};

CuboidColumns cuboid_columns(const CuboidSoa& store);

// Columns 0 .. used - 1 (used <= 8): 7 for p1, dir and radius, 8 with rdv.
CapsuleColumns capsule_columns(const CapsuleSoa& store, std::size_t used);

}  // namespace vrell
