/*
 * Runs a bounding-sphere reject before each costlier exact test.
 */
#include "pairs/capsule_pairs.h"

#include "cuboid/capsule_vs_cuboid.h"
#include "segment/distance.h"
#include "shapes/bounding.h"
#include "shapes/spheres_apart.h"

namespace vrell {

bool capsule_vs_capsule(const Capsule& a, const Capsule& b) {
  if (spheres_apart(item_bounding_sphere(a), item_bounding_sphere(b))) return false;
  const float reach = a.radius + b.radius;
  // Comparing squares avoids a root: radii 1 and 2 touch up to a squared distance of 9. A NaN
  // distance gives no contact.
  return reach * reach >= segment_segment_dist_sq(a.p1, a.dir, b.p1, b.dir);
}

bool capsule_vs_cuboid_bounded(const Capsule& capsule, const Cuboid& box) {
  if (spheres_apart(pair_bounding_sphere(capsule), pair_bounding_sphere(box))) return false;
  return capsule_vs_cuboid(capsule, box);
}

}  // namespace vrell
