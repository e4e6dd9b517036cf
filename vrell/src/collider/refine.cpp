#include "collider/refine.h"

#include <cmath>
#include <limits>

#include "shapes/derive.h"

namespace vrell {

namespace {

// Some bounds row is not finite: radius +infinity (a point cloud whose pose is not rigid, a member
// that is not finite), or a NaN or an infinite value in a sphere of the sphere store. Like a
// plane, it leaves no finite sphere that holds it (and a NaN row would make the walk below NaN,
// hiding every other member from the screens), and an infinite row would carry the centre to
// infinity.
bool has_unbounded_row(const Collider& collider) {
  bool found = false;
  for_each_bounds_row(collider, [&](Vec3f c, float r) {
    found = found || !(((c.x - c.x) + (c.y - c.y)) + ((c.z - c.z) + (r - r)) == 0.0f);
  });
  return found;
}

}  // namespace

void collider_refine_bounding(Collider& collider) {
  const bool unbounded = !collider.planes.empty() || !collider.lines.empty() || !collider.rays.empty();
  if (unbounded || has_unbounded_row(collider)) {
    collider.bounding_sphere = {{0, 0, 0}, std::numeric_limits<float>::infinity()};
    return;
  }
  std::uint64_t count = 0;
  Vec3f sum{0, 0, 0};
  for_each_bounds_row(collider, [&](Vec3f ci, float) {
    sum = add(sum, ci);
    ++count;
  });
  if (count == 0) {
    collider.bounding_sphere = {{0, 0, 0}, 0.0f};
    return;
  }
  const float n = static_cast<float>(count);
  Vec3f c{sum.x / n, sum.y / n, sum.z / n};
  float radius = 0.0f;
  for (int k = 0; k < 8; ++k) {
    float best = 0.0f;
    Vec3f p = c;
    for_each_bounds_row(collider, [&](Vec3f ci, float ri) {
      const Vec3f v = sub(ci, c);
      const float d = length(v);
      const float reach = ri + d;
      if (best < reach) {
        best = reach;
        p = d > kDegenerate ? add(ci, scale(v, ri / d)) : Vec3f{c.x + ri, c.y + 0.0f * ri, c.z + 0.0f * ri};
      }
    });
    const float factor = 1.0f / (static_cast<float>(k) + 2.0f);
    c = add(c, scale(sub(p, c), factor));
    radius = 0.0f;
    for_each_bounds_row(collider, [&](Vec3f ci, float ri) {
      const float reach = length(sub(ci, c)) + ri;
      if (reach > radius) radius = reach;
    });
  }
  collider.bounding_sphere = {c, radius};
}

}  // namespace vrell
