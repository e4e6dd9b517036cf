// An axis-aligned box: `lo` then `hi`, three f32 each. The leaf boxes of the point search tree
// and the bounding box of a point cloud's points.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

struct Aabb {
  Vec3f lo;
  Vec3f hi;
};

// Widens the box to hold p, NaN-ignoring per axis: a bound takes the coordinate when the bound
// is NaN, keeps itself when the coordinate is NaN, else takes it when it lies beyond (an equal
// coordinate leaves the bound as it is).
inline void aabb_extend(Aabb& box, const Vec3f& p) {
  const auto lower = [](float& lo, float v) {
    if (lo != lo || (v == v && v < lo)) lo = v;
  };
  const auto upper = [](float& hi, float v) {
    if (hi != hi || (v == v && v > hi)) hi = v;
  };
  lower(box.lo.x, p.x), lower(box.lo.y, p.y), lower(box.lo.z, p.z);
  upper(box.hi.x, p.x), upper(box.hi.y, p.y), upper(box.hi.z, p.z);
}

}  // namespace vrell
