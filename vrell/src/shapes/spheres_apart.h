// The bounding-sphere reject in front of the exact pair tests.
#pragma once

#include "shapes/records.h"

namespace vrell {

// |ca - cb|^2 > (ra + rb)^2: the spheres are apart. A NaN never rejects.
inline bool spheres_apart(const Sphere& a, const Sphere& b) {
  const float reach = a.radius + b.radius;
  return length_squared(sub(a.center, b.center)) > reach * reach;
}

}  // namespace vrell
