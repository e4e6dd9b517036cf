// The members of the capsule, cuboid and cylinder store families, by level, for the store-kernel tests.
#pragma once

#include "differential.h"
#include "column_kernels/capsules_cuboids/capsules_vs_capsule.h"
#include "column_kernels/capsules_cuboids/capsules_vs_cuboid.h"
#include "column_kernels/cylinders/capsules_vs_cylinder.h"
#include "column_kernels/capsules_cuboids/capsules_vs_plane.h"
#include "column_kernels/capsules_cuboids/capsules_vs_sphere.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_cuboid.h"
#include "column_kernels/cylinders/cuboids_vs_cylinder.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_plane.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_sphere.h"
#include "column_kernels/cylinders/cylinders_vs_capsule.h"
#include "column_kernels/cylinders/cylinders_vs_cuboid.h"
#include "column_kernels/cylinders/cylinders_vs_cylinder.h"
#include "column_kernels/cylinders/cylinders_vs_plane.h"
#include "column_kernels/cylinders/cylinders_vs_sphere.h"

namespace vrell_test {

using kelvanor_test::LevelInstances;

// Expands one family name into its five functions by pasting on the level suffix. The list
// initialises LevelInstances by position, so its order has to stay scalar, sse41, avx, avx2,
// avx512; a swap would compile, because the five share a signature, and run the wrong level.
#define VRELL_TEST_MEMBERS(family) \
  { vrell::family##_scalar, vrell::family##_sse41, vrell::family##_avx, vrell::family##_avx2, vrell::family##_avx512 }

// Each table holds all five members whatever the processor supports, so a test must check the
// level before it calls through at(). The template argument is the signature of the family. A
// family with a singular second name takes the set first and then one query.
inline const LevelInstances<vrell::CuboidsVsSphere> cuboids_vs_sphere = VRELL_TEST_MEMBERS(cuboids_vs_sphere);
// A plural second name means a store of queries is walked against the set. The argument order
// turns round: the query store comes first and the set second.
inline const LevelInstances<vrell::CuboidsVsSpheres> cuboids_vs_spheres = VRELL_TEST_MEMBERS(cuboids_vs_spheres);
inline const LevelInstances<vrell::CapsulesVsSphere> capsules_vs_sphere = VRELL_TEST_MEMBERS(capsules_vs_sphere);
inline const LevelInstances<vrell::CapsulesVsSpheres> capsules_vs_spheres = VRELL_TEST_MEMBERS(capsules_vs_spheres);
inline const LevelInstances<vrell::CuboidsVsPlane> cuboids_vs_plane = VRELL_TEST_MEMBERS(cuboids_vs_plane);
inline const LevelInstances<vrell::CapsulesVsPlane> capsules_vs_plane = VRELL_TEST_MEMBERS(capsules_vs_plane);
inline const LevelInstances<vrell::CuboidsVsCapsule> cuboids_vs_capsule = VRELL_TEST_MEMBERS(cuboids_vs_capsule);
// The walked capsules arrive as a bare item store, without the bounds that a set carries.
inline const LevelInstances<vrell::CuboidsVsCapsules> cuboids_vs_capsules = VRELL_TEST_MEMBERS(cuboids_vs_capsules);
inline const LevelInstances<vrell::CuboidsVsCuboid> cuboids_vs_cuboid = VRELL_TEST_MEMBERS(cuboids_vs_cuboid);
inline const LevelInstances<vrell::CapsulesVsCapsule> capsules_vs_capsule = VRELL_TEST_MEMBERS(capsules_vs_capsule);
inline const LevelInstances<vrell::CapsulesVsCapsules> capsules_vs_capsules = VRELL_TEST_MEMBERS(capsules_vs_capsules);
inline const LevelInstances<vrell::CapsulesVsCuboid> capsules_vs_cuboid = VRELL_TEST_MEMBERS(capsules_vs_cuboid);
// The first name is what the set holds and the second is the query, so this is not interchangeable
// with cylinders_vs_capsule, though both take a CapsuleSet.
inline const LevelInstances<vrell::CapsulesVsCylinder> capsules_vs_cylinder = VRELL_TEST_MEMBERS(capsules_vs_cylinder);
inline const LevelInstances<vrell::CuboidsVsCylinder> cuboids_vs_cylinder = VRELL_TEST_MEMBERS(cuboids_vs_cylinder);
inline const LevelInstances<vrell::CuboidsVsCylinders> cuboids_vs_cylinders = VRELL_TEST_MEMBERS(cuboids_vs_cylinders);
inline const LevelInstances<vrell::CylindersVsCuboid> cylinders_vs_cuboid = VRELL_TEST_MEMBERS(cylinders_vs_cuboid);
inline const LevelInstances<vrell::CylindersVsPlane> cylinders_vs_plane = VRELL_TEST_MEMBERS(cylinders_vs_plane);
inline const LevelInstances<vrell::CylindersVsSphere> cylinders_vs_sphere = VRELL_TEST_MEMBERS(cylinders_vs_sphere);
inline const LevelInstances<vrell::CylindersVsSpheres> cylinders_vs_spheres = VRELL_TEST_MEMBERS(cylinders_vs_spheres);
inline const LevelInstances<vrell::CylindersVsCapsule> cylinders_vs_capsule = VRELL_TEST_MEMBERS(cylinders_vs_capsule);
inline const LevelInstances<vrell::CylindersVsCapsules> cylinders_vs_capsules = VRELL_TEST_MEMBERS(cylinders_vs_capsules);
inline const LevelInstances<vrell::CylindersVsCylinder> cylinders_vs_cylinder = VRELL_TEST_MEMBERS(cylinders_vs_cylinder);
// Both arguments use the capsule layout here: a CapsuleSoa of walked cylinders and a CapsuleSet of
// cylinders. The types therefore cannot catch a table that names the wrong family.
inline const LevelInstances<vrell::CylindersVsCylinders> cylinders_vs_cylinders = VRELL_TEST_MEMBERS(cylinders_vs_cylinders);

#undef VRELL_TEST_MEMBERS

}  // namespace vrell_test
