// The bounds of a member set as the store kernels read them.
// bounds_columns checks, before any bounds value is read, that the four column ranges of the
// bounds store lie inside its buffer and that the set's element count does not exceed the
// bounds count; a failed check (a corrupted set) is an internal fault ("index out of range").
#pragma once

#include <cstdint>

#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

// The four bounds columns, cut to `elements` rows.
SphereColumns bounds_columns(const SphereSoa& bounds, std::uint64_t elements);

}  // namespace vrell
