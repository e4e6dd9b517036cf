// The capsule rows of a capsule store as the loops over a capsule store take them: p1, dir,
// the capsule's bounding sphere (centre p1 + dir * 0.5 per component, radius
// sqrt((dir.x^2 + dir.y^2) + dir.z^2) * 0.5 + radius, the full axis length also along z) and
// radius * radius; the cylinder rows also with radius, rdv and that squared axis length. Included by scalar and per-set units alike, so everything here has internal
// linkage: no copy built with a set's flags can stand in for the baseline one.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "member_sets/store_columns.h"
#include "shapes/records.h"

namespace vrell {
namespace {

struct CapsuleQuery {
  Sphere bounds;
  Vec3f p1, dir;
  float radius_sq;
};

inline CapsuleQuery capsule_query_of_row(const CapsuleColumns& cols, std::size_t i) {
  const Vec3f p1{cols.c[0][i], cols.c[1][i], cols.c[2][i]};
  const Vec3f dir{cols.c[3][i], cols.c[4][i], cols.c[5][i]};
  const float r = cols.c[6][i];
  const Vec3f center{p1.x + dir.x * 0.5f, p1.y + dir.y * 0.5f, p1.z + dir.z * 0.5f};
  const float half_length = __builtin_sqrtf((dir.x * dir.x + dir.y * dir.y) + dir.z * dir.z) * 0.5f;
  return {{center, half_length + r}, p1, dir, r * r};
}

struct CylinderQuery {
  Sphere bounds;
  Vec3f p1, dir;
  float radius, radius_sq, rdv, dir_len_sq;
};

// Needs all eight columns.
inline CylinderQuery cylinder_query_of_row(const CapsuleColumns& cols, std::size_t i) {
  const Vec3f p1{cols.c[0][i], cols.c[1][i], cols.c[2][i]};
  const Vec3f dir{cols.c[3][i], cols.c[4][i], cols.c[5][i]};
  const float r = cols.c[6][i];
  const float len_sq = (dir.x * dir.x + dir.y * dir.y) + dir.z * dir.z;
  const Vec3f center{p1.x + dir.x * 0.5f, p1.y + dir.y * 0.5f, p1.z + dir.z * 0.5f};
  return {{center, __builtin_sqrtf(len_sq) * 0.5f + r}, p1, dir, r, r * r, cols.c[7][i], len_sq};
}

}  // namespace
}  // namespace vrell
