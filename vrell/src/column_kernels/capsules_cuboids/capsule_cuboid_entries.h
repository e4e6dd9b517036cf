// The entry points of the capsule and cuboid store pairs. The dispatchers pick the member of one
// kernel or loop family for the processor's level (lanewright::dispatch) and return its answer.
// The deciders apply the density rule (density_rule.h) over the set's bounds and the query's
// bounding sphere: no overlap answers false; a dense set goes to its lane kernel; otherwise the
// overlapping elements (their bound passing the screen, in index order) are read back and tested
// one by one with the exact pair test. A decider given a scope of rows (member_sets/row_scope.h)
// counts and screens only those. Every entry only reads; a corrupted store is an internal fault.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "member_sets/row_scope.h"
#include "shapes/records.h"

namespace vrell {

// False when either store is empty (without probing the processor); else cuboids_vs_spheres.
bool cuboids_vs_spheres_dispatch(const SphereSoa& spheres, const CuboidSet& cuboids);

// False when either set is empty; else cuboids_vs_capsules over the capsule set's items.
bool cuboids_vs_capsules_dispatch(const CapsuleSet& capsules, const CuboidSet& cuboids);

// False when either store is empty; else capsules_vs_spheres.
bool capsules_vs_spheres_dispatch(const SphereSoa& spheres, const CapsuleSet& capsules);

// capsules_vs_capsule; an empty set answers false from the kernel.
bool capsules_vs_capsule_dispatch(const CapsuleSet& capsules, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius, float dir_len_sq);

// Whether some cuboid of the set overlaps the query, with its bounding sphere (centre, |h|): the
// dense branch is cuboids_vs_cuboid with the query's axes and half extents (axis_aligned is not
// looked at); the sparse one cuboid_vs_cuboid_unbounded(query, element) per overlapping element.
bool cuboids_vs_cuboid_collide(const Cuboid& query, const CuboidSet& cuboids, RowScope scope = kEveryRow);

// Whether some capsule of the set touches the sphere: the dense branch is capsules_vs_sphere;
// the sparse one the sphere against the nearest point of each overlapping capsule's axis
// (capsule_closest_point, with the z shortcut when dir.x = dir.y = 0).
bool capsules_vs_sphere_collide(const Sphere& query, const CapsuleSet& capsules, RowScope scope = kEveryRow);

}  // namespace vrell
