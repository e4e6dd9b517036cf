// The derived parts of a collider whose member sets were built from records (a pickle state):
// the kind mask, the bounding sphere and the member tree.
#pragma once

#include "collider/adds.h"
#include "collider/collider.h"

namespace vrell {

// The fold of the collider's sphere over member spheres or rows: the first becomes the sphere as
// it is, each later one grows it (grow_sphere). No sphere: the zero sphere.
struct SphereFold {
  Sphere sphere{{0, 0, 0}, 0.0f};
  bool started = false;

  [[gnu::always_inline]] void add(const Sphere& item) {
    grow_sphere(sphere, started, item);
    started = true;
  }
};

// The bit of every non-empty member set.
ShapeKindMask collider_mask_of_sets(const Collider& collider);

// Centre (0, 0, 0) and radius +infinity when there is a plane, a line or a ray. Otherwise the
// member spheres (member_bounding_sphere), computed from the items themselves (not read from the
// bounds), folded in the order spheres, capsules, cuboids, cylinders, polytopes, polygons,
// points, segments, point clouds by grow_sphere: the first becomes the sphere as it is, each
// later one grows it. No member: the zero sphere.
Sphere collider_sphere_of_sets(const Collider& collider);

// The same fold over the bounds rows as they are stored (for_each_bounds_row), so that the
// sphere encloses every row.
Sphere collider_sphere_of_rows(const Collider& collider);

// Both of the above and the member tree (member_tree_of), stored in the record.
void collider_rebuild_bounds(Collider& collider);

}  // namespace vrell
