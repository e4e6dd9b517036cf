// Whether a point lies in the closed flat-capped cylinder p1 .. p1 + dir of squared radius
// r_sq: with w = v - p1 and t = dot(w, dir) * rdv, the point is inside when 0 <= t <= 1 and
// |w - dir * t|^2 <= r_sq. A NaN t or distance is never inside; rdv = 0 (a degenerate axis)
// makes t = 0 for every finite point, so the test becomes |w|^2 <= r_sq.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

inline bool point_in_cylinder(Vec3f v, Vec3f p1, Vec3f dir, float rdv, float r_sq) {
  const float wx = v.x - p1.x, wy = v.y - p1.y, wz = v.z - p1.z;
  const float t = ((wx * dir.x + wy * dir.y) + wz * dir.z) * rdv;
  if (!(0.0f <= t && t <= 1.0f)) return false;
  const float qx = wx - t * dir.x, qy = wy - t * dir.y, qz = wz - t * dir.z;
  return (qx * qx + qy * qy) + qz * qz <= r_sq;
}

}  // namespace vrell
