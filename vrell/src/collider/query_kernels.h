// The whole-set kernels the collider queries select by level themselves, one instance table
// per family, and the calls over a sphere store's checked columns. Baseline units only.
#pragma once

#include "convex_polytope/plane_tests.h"
#include "convex_polytope/planes_separate.h"
#include "soa/capsules_vs_capsule.h"
#include "soa/capsules_vs_cuboid.h"
#include "soa/capsules_vs_cylinder.h"
#include "soa/capsules_vs_plane.h"
#include "soa/cylinders_vs_cuboid.h"
#include "soa/cylinders_vs_cylinder.h"
#include "soa/cylinders_vs_plane.h"
#include "soa/cylinders_vs_sphere.h"
#include "soa/cuboids_vs_capsule.h"
#include "soa/cuboids_vs_cylinder.h"
#include "soa/cuboids_vs_plane.h"
#include "soa/cuboids_vs_sphere.h"
#include "soa/sphere_columns.h"
#include "soa/spheres_vs_capsule.h"
#include "soa/spheres_vs_cuboid.h"
#include "soa/spheres_vs_cylinder.h"
#include "soa/spheres_vs_linear.h"
#include "soa/spheres_vs_plane.h"
#include "soa/spheres_vs_sphere.h"
#include "varying/dispatch.h"

namespace vrell::query_kernels {

#define VRELL_INSTANCES(family, type) \
  inline constexpr lanewright::KernelInstances<type> family = {family##_scalar, family##_sse41, family##_avx, \
                                                               family##_avx2, family##_avx512};
VRELL_INSTANCES(spheres_vs_sphere, SpheresVsSphere)
VRELL_INSTANCES(spheres_vs_capsule, SpheresVsCapsule)
VRELL_INSTANCES(spheres_vs_cuboid, SpheresVsCuboid)
VRELL_INSTANCES(spheres_vs_cylinder, SpheresVsCylinder)
VRELL_INSTANCES(spheres_vs_linear, SpheresVsLinear)
VRELL_INSTANCES(spheres_vs_plane, SpheresVsPlane)
VRELL_INSTANCES(capsules_vs_plane, CapsulesVsPlane)
VRELL_INSTANCES(cuboids_vs_sphere, CuboidsVsSphere)
VRELL_INSTANCES(cuboids_vs_plane, CuboidsVsPlane)
VRELL_INSTANCES(cuboids_vs_capsule, CuboidsVsCapsule)
VRELL_INSTANCES(capsules_vs_cuboid, CapsulesVsCuboid)
VRELL_INSTANCES(capsules_vs_cylinder, CapsulesVsCylinder)
VRELL_INSTANCES(cuboids_vs_cylinder, CuboidsVsCylinder)
VRELL_INSTANCES(capsules_vs_capsules, CapsulesVsCapsules)
VRELL_INSTANCES(cylinders_vs_sphere, CylindersVsSphere)
VRELL_INSTANCES(cylinders_vs_plane, CylindersVsPlane)
VRELL_INSTANCES(cylinders_vs_cuboid, CylindersVsCuboid)
VRELL_INSTANCES(cylinders_vs_cylinders, CylindersVsCylinders)
VRELL_INSTANCES(planes_separate_sphere, PlanesSeparateSphere)
VRELL_INSTANCES(polytope_faces_separate, PolytopeFacesSeparate)
#undef VRELL_INSTANCES

// A sphere-store kernel over the store's checked columns; a store without rows is skipped.
template <class Fn, class... Args>
bool over_spheres(const lanewright::KernelInstances<Fn>& family, const SphereSoa& spheres, Args&&... args) {
  if (spheres.count == 0) return false;
  const SphereColumns c = sphere_columns(spheres);
  return lanewright::dispatch(family, c.x, c.y, c.z, c.r, c.n, std::forward<Args>(args)...);
}

}  // namespace vrell::query_kernels
