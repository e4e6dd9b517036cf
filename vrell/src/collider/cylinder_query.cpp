// The cylinder query waits for the cylinder store entry points.
#include <stdexcept>

#include "collider/query.h"

namespace vrell {

bool collider_vs_cylinder(const Cylinder&, const Collider& col) {
  if (col.mask == 0) return false;
  throw std::logic_error("Cylinder against a Collider is not supported yet");
}

bool cylinders_vs_collider(std::uint64_t start, std::uint64_t end, const Collider& col, const CapsuleSoa& cylinders) {
  for (std::uint64_t i = start; i < end; ++i)
    if (collider_vs_cylinder(capsule_soa_get<CylinderKind>(cylinders, i), col)) return true;
  return false;
}

}  // namespace vrell
