// The whole-set kernel families the collider queries dispatch through their instance tables
// (each family's `<family>_instances` in its header), and the call over a sphere store's
// checked columns. Baseline units only.
#pragma once

#include "collider/near_rows.h"
#include "convex_polytope/plane_tests.h"
#include "convex_polytope/planes_separate.h"
#include "column_kernels/capsules_cuboids/capsules_vs_capsule.h"
#include "column_kernels/capsules_cuboids/capsules_vs_cuboid.h"
#include "column_kernels/cylinders/capsules_vs_cylinder.h"
#include "column_kernels/capsules_cuboids/capsules_vs_plane.h"
#include "column_kernels/cylinders/cylinders_vs_cuboid.h"
#include "column_kernels/cylinders/cylinders_vs_cylinder.h"
#include "column_kernels/cylinders/cylinders_vs_plane.h"
#include "column_kernels/cylinders/cylinders_vs_sphere.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"
#include "column_kernels/cylinders/cuboids_vs_cylinder.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_plane.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_sphere.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/spheres_vs_capsule.h"
#include "column_kernels/spheres/spheres_vs_cuboid.h"
#include "column_kernels/spheres/spheres_vs_cylinder.h"
#include "column_kernels/spheres/spheres_vs_linear.h"
#include "column_kernels/spheres/spheres_vs_plane.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/dispatch.h"

namespace vrell::query_kernels {

// A sphere-store kernel over the store's checked columns; a store without rows is skipped.
template <class Fn, class... Args>
bool over_spheres(const lanewright::KernelInstances<Fn>& family, const SphereSoa& spheres, Args&&... args) {
  if (spheres.count == 0) return false;
  const SphereColumns c = sphere_columns(spheres);
  return lanewright::dispatch(family, c.x, c.y, c.z, c.r, c.n, std::forward<Args>(args)...);
}

}  // namespace vrell::query_kernels

namespace vrell {

// A sphere-store kernel over the rows of a scope: the store's checked columns for every row, else
// the listed rows gathered into columns of their own (NearRows::gathered, which gives the store's
// own for every row), which the kernel decides row by row as it decides them in the store; a scope
// without rows is skipped. One call of the kernel, so that its dispatch is inlined here as it is
// over every row (EveryRow, below).
template <class Fn, class... Args>
bool over_rows(const NearRows& near, const lanewright::KernelInstances<Fn>& family, const SphereSoa& store,
               RowScope scope, Args&&... args) {
  if (scope.every() ? store.count == 0 : scope.count == 0) return false;
  const SphereColumns c = near.gathered(store, scope);
  return lanewright::dispatch(family, c.x, c.y, c.z, c.r, c.n, std::forward<Args>(args)...);
}
template <class Fn, class... Args>
bool over_rows(const EveryRow&, const lanewright::KernelInstances<Fn>& family, const SphereSoa& store, RowScope,
               Args&&... args) {
  return query_kernels::over_spheres(family, store, std::forward<Args>(args)...);
}

}  // namespace vrell
