/*
 * Decides contact between two clouds by looping over the points of one and asking, for each,
 * whether the other has a point near enough. Roles are settled first, then the frame map is built
 * for that pairing, and the loop stops at the first hit.
 */
#include "pointcloud/pointcloud_vs_pointcloud.h"

#include <optional>
#include <utility>

#include "geom/affine_inverse.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/points/points_vs_capsule.h"

namespace vrell {

namespace {

bool tree_may_answer(const Pointcloud& c, float t) {
  // With a point radius of 0.01 and t = 0.03, r_range.max must be at least 0.04, and the range
  // must also cover t itself.
  return c.r_range.max >= c.point_radius + t && capt_range_covers(c.r_range.min, c.r_range.max, t);
}

// The map from `from`'s stored frame into `to`'s: to's inverse transform after the inverse of
// from's, whichever of the two are present.
std::optional<Affine3f> frame_map(const Pointcloud& from, const Pointcloud& to) {
  if (from.inverse_transform && to.inverse_transform)
    return affine_compose(*to.inverse_transform, affine_inverse(*from.inverse_transform));
  if (from.inverse_transform) return affine_inverse(*from.inverse_transform);
  // Empty when neither cloud has a transform, which lets the caller use the points as stored.
  return to.inverse_transform;
}

}  // namespace

bool pointcloud_vs_pointcloud(const Pointcloud& self, const Pointcloud& other) {
  if (self.spheres.count == 0 || other.spheres.count == 0) return false;
  const float t = self.point_radius + other.point_radius;
  const bool self_larger = self.spheres.count > other.spheres.count;
  const Pointcloud* searched = self_larger ? &self : &other;
  const Pointcloud* iterated = self_larger ? &other : &self;
  // Swaps only when that gains a usable tree; if neither tree may answer, the larger cloud stays
  // the searched one.
  if (!tree_may_answer(*searched, t) && tree_may_answer(*iterated, t)) std::swap(searched, iterated);
  const bool by_tree = tree_may_answer(*searched, t);

  // Must follow the swap, because the map runs from the iterated cloud to the searched one.
  const std::optional<Affine3f> map = frame_map(*iterated, *searched);
  const PointColumns in = point_columns(iterated->spheres);
  const PointColumns s = point_columns(searched->spheres);
  for (std::size_t i = 0; i < in.n; ++i) {
    Vec3f y{in.x[i], in.y[i], in.z[i]};
    if (map) y = apply_point(*map, y);
    // The zero axis reduces the capsule kernel to a distance test around y, with t already holding
    // both radii.
    const bool hit = by_tree ? capt_query_sphere(searched->tree, y, iterated->point_radius)
                             : points_vs_capsule_dispatch(s.x, s.y, s.z, s.n, y, Vec3f{0, 0, 0}, 0.0f, t);
    if (hit) return true;
  }
  return false;
}

}  // namespace vrell
