// The primitive shape records: plain single-precision values, held by the Python objects, the
// column stores and the collider's member sets. No record validates its values.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

// All points within `radius` of `center`.
struct Sphere {
  Vec3f center;
  float radius;
};

// A capsule (all points within `radius` of the segment p1 .. p1 + dir) and a flat-capped
// cylinder share one layout and stay distinct types. `rdv` is 1 / |dir|^2, or 0 when |dir|^2 is
// at most 2^-23; `z_aligned` is dir.x == 0 && dir.y == 0.
template <class Kind>
struct AxisShape {
  Vec3f p1;
  Vec3f dir;
  float radius;
  float rdv;
  bool z_aligned;
};
struct CapsuleKind;
struct CylinderKind;
using Capsule = AxisShape<CapsuleKind>;
using Cylinder = AxisShape<CylinderKind>;

// The box center + sum s_k axes[k] with |s_k| <= half_extents[k]; tests treat the axes as
// orthonormal. `axis_aligned`: the six off-diagonal axis entries are all zero.
struct Cuboid {
  Vec3f center;
  Vec3f axes[3];
  Vec3f half_extents;
  bool axis_aligned;
};

// The half-space dot(normal, x) <= d; the normal is used as stored.
struct Plane {
  Vec3f normal;
  float d;
};

// origin + s dir: every real s for a line, s >= 0 for a ray.
template <class Kind>
struct PathShape {
  Vec3f origin;
  Vec3f dir;
};
struct LineKind;
struct RayKind;
using Line = PathShape<LineKind>;
using Ray = PathShape<RayKind>;

// start + s (end - start) for 0 <= s <= 1.
struct LineSegment {
  Vec3f start;
  Vec3f end;
};

}  // namespace vrell
