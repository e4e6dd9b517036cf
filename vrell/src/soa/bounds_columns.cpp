/*
 * Cuts the bounds columns to one row per element; surplus rows are dropped, missing ones fault.
 */
#include "soa/bounds_columns.h"

#include "varying/fault.h"

namespace vrell {

SphereColumns bounds_columns(const SphereSoa& bounds, std::uint64_t elements) {
  SphereColumns c = sphere_columns(bounds);
  if (elements > c.n) lanewright::internal_fault("index out of range");
  c.n = std::size_t(elements);
  return c;
}

}  // namespace vrell
