// The cylinder test of one centre for the scalar instances of the sphere-set and point-set
// cylinder families (the order of operations in spheres_vs_cylinder.h), with the reach terms
// (R + r)^2 and r^2 given. Baseline code.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

struct CylinderAxis {
  Vec3f p1, dir;
  float rdv, R2, D2;
};

inline bool cylinder_touches(const CylinderAxis& a, float x, float y, float z, float reach2, float r2) {
  const float ex = x - a.p1.x;
  const float ey = y - a.p1.y;
  const float ez = z - a.p1.z;
  const float s = ((a.dir.x * ex + a.dir.y * ey) + a.dir.z * ez) * a.rdv;
  float c = s >= 0.0f ? s : 0.0f;
  if (1.0f < c) c = 1.0f;
  const float rx = ex - a.dir.x * s;
  const float ry = ey - a.dir.y * s;
  const float rz = ez - a.dir.z * s;
  const float q2 = (rx * rx + ry * ry) + rz * rz;
  const float w = ((s - c) * (s - c)) * a.D2;
  if (0.0f <= s && s <= 1.0f) return q2 <= reach2;
  const float B = ((a.R2 + q2) + w) - r2;
  return B <= 0.0f || B * B <= (q2 * a.R2) * 4.0f || (q2 <= a.R2 && w <= r2);
}

}  // namespace vrell
