/*
 * Derives a collider's kind mask, bounding sphere and member tree anew from whatever its sets
 * hold. The two sphere functions fold alike but read different input: one recomputes each sphere
 * from its member, the other trusts the stored rows. The rebuild overwrites all three results.
 */
#include "collider/rebuild.h"

#include <limits>

#include "pointcloud/bounds.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "shapes/bounding.h"
#include "column_kernels/sphere_columns.h"

namespace vrell {

ShapeKindMask collider_mask_of_sets(const Collider& c) {
  ShapeKindMask mask = 0;
  for_each_kind<MemberKinds>([&]<class K>(K) {
    if (member_count<K>(c) != 0) mask |= kBit<K>;
  });
  return mask;
}

Sphere collider_sphere_of_sets(const Collider& c) {
  if (collider_has_unbounded_member(c)) return {{0, 0, 0}, std::numeric_limits<float>::infinity()};
  // The fold's started flag keeps its initial zero sphere out of the result, which would otherwise
  // stretch to the origin.
  SphereFold fold;
  for_each_kind<BoundedKinds>([&]<class K>(K) {
    const std::uint64_t n = member_count<K>(c);
    for (std::uint64_t i = 0; i < n; ++i) fold.add(member_bounding_sphere(member_record<K>(c, i)));
  });
  return fold.sphere;
}

Sphere collider_sphere_of_rows(const Collider& c) {
  if (collider_has_unbounded_member(c)) return {{0, 0, 0}, std::numeric_limits<float>::infinity()};
  SphereFold fold;
  for_each_bounds_row(c, [&](Vec3f center, float radius) { fold.add({center, radius}); });
  return fold.sphere;
}

void collider_rebuild_bounds(Collider& c) {
  c.mask = collider_mask_of_sets(c);
  c.bounding_sphere = collider_sphere_of_sets(c);
  c.tree = member_tree_of(c);
}

}  // namespace vrell
