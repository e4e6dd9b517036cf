// The entry points of the store pairs that involve cylinders. The dispatchers pick the member of
// one family for the processor's level (lanewright::dispatch) and return its answer. The
// deciders combine the lane filters (cuboids_vs_cylinders and cylinders_vs_cylinder reject,
// cylinders_vs_capsule(s) accept) with the density rule (density_rule.h) and the exact pair tests
// (cylinder_vs_capsule, cylinder_vs_cylinder, cylinder_vs_cylinder_bounded,
// cylinder_vs_cuboid_bounded, each ending in GJK) into complete answers. A query's bounding
// sphere is item_bounding_sphere (|dir.z| along z). Every entry only reads; a corrupted store is
// an internal fault. A decider given a scope of rows (member_sets/row_scope.h) counts and screens
// only those.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "member_sets/row_scope.h"
#include "shapes/records.h"

namespace vrell {

// False when either store is empty (without probing the processor); else cylinders_vs_spheres.
bool cylinders_vs_spheres_dispatch(const SphereSoa& spheres, const CapsuleSet& cylinders);

// cylinders_vs_cylinder: a reject filter; an empty set answers false from the kernel.
bool cylinders_vs_cylinder_dispatch(const CapsuleSet& cylinders, const Sphere& query_bounds, const Vec3f& p1,
                                    const Vec3f& dir, float radius, float dir_len_sq, float rdv);

// Whether some cylinder touches some cuboid: false when either set is empty or the
// cuboids_vs_cylinders filter says so; else cylinder_vs_cuboid_bounded on every pair, cylinders
// outer and cuboids inner, in index order.
bool cuboids_vs_cylinders_collide(const CapsuleSet& cylinders, const CuboidSet& cuboids);

// Whether some capsule touches some cylinder: false when either set is empty; true when the
// cylinders_vs_capsules filter finds a certain contact; else cylinders_vs_capsule_collide for
// each capsule in index order.
bool cylinders_vs_capsules_collide(const CapsuleSet& capsules, const CapsuleSet& cylinders);

// Whether some cylinder of the set touches the capsule. Sparse: cylinder_vs_capsule for each
// cylinder whose bound overlaps the capsule's. Dense: the cylinders_vs_capsule accept filter;
// then, for a capsule with |dir|^2 > 2^-23 (or NaN), the cylinders_vs_cylinder reject filter with
// the capsule taken as a cylinder; then every cylinder behind its own bounding-sphere reject
// through the steps of cylinder_vs_capsule.
bool cylinders_vs_capsule_collide(const Capsule& query, const CapsuleSet& cylinders, RowScope scope = kEveryRow);

// Whether some cylinder of the set touches the query cylinder. Sparse: cylinder_vs_cylinder for
// each cylinder whose bound overlaps the query's. Dense: for a query with |dir|^2 <= 2^-23,
// cylinder_vs_cylinder on every cylinder; otherwise the cylinders_vs_cylinder reject filter,
// then cylinder_vs_cylinder_bounded on every cylinder.
bool cylinders_vs_cylinder_collide(const Cylinder& query, const CapsuleSet& cylinders, RowScope scope = kEveryRow);

}  // namespace vrell
