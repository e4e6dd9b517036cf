// The half-space tests of vertex sets, and the scalar instance and dispatcher of
// polytope_faces_separate (baseline code).
#include "convex_polytope/plane_tests.h"

#include <cmath>

#include "convex_polytope/faces_separate_steps.h"
#include "convex_polytope/projections.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

// Plugs the scalar column projection into faces_separate_steps, so this unit runs the same steps
// as the per-set units.
struct ScalarProj {
  static float min_soa(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len, const float* zs,
                       std::size_t z_len, Vec3f axis) {
    return project_min_soa_scalar(xs, x_len, ys, y_len, zs, z_len, axis);
  }
};

// The +inf for no vertices is also what the projection returns for an empty set, so the d >= tests
// of both callers then fail unless d is +inf.
float least_projection(const Vec3f* vertices, std::size_t n, Vec3f normal) {
  return n == 0 ? __builtin_inff() : project_min_dispatch(vertices, n, normal);
}

}  // namespace

bool inside_every_plane(const Plane* planes, std::size_t count, Vec3f point) {
  // The comparison is negated rather than turned into d < dot, because a NaN makes every
  // comparison false and would otherwise pass as inside.
  for (std::size_t i = 0; i < count; ++i)
    if (!(planes[i].d >= dot(planes[i].normal, point))) return false;
  return true;
}

bool plane_vs_polytope(const Plane& plane, const Vec3f* vertices, std::size_t n, const Cuboid& obb) {
  const Vec3f nrm = plane.normal;
  const Vec3f h = obb.half_extents;
  const float e0 = std::fabs(dot(nrm, obb.axes[0])) * h.x;
  const float e1 = std::fabs(dot(nrm, obb.axes[1])) * h.y;
  const float e2 = std::fabs(dot(nrm, obb.axes[2])) * h.z;
  // With normal (0, 1, 0) and an axis-aligned box at height 5 of half extent 2, lo is 5 - 2 = 3,
  // so d = 2 rejects without reading a vertex while d = 3 goes on.
  const float lo = dot(nrm, obb.center) - ((e0 + e1) + e2);
  if (!(plane.d >= lo)) return false;
  // The box can reach the half-space where no vertex does, so the vertices give the final answer.
  return plane.d >= least_projection(vertices, n, nrm);
}

bool plane_vs_polygon(const Vec3f* vertices, std::size_t n, const Plane& plane) {
  return plane.d >= least_projection(vertices, n, plane.normal);
}

bool polytope_faces_separate_scalar(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                    std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                    const Vec3f* vertices_b, std::size_t n_b) {
  return faces_separate_steps<ScalarProj>(planes_a, count_a, vertices_a, n_a, planes_b, count_b, vertices_b, n_b);
}

bool polytope_faces_separate_dispatch(const Plane* planes_a, std::size_t count_a, const Vec3f* vertices_a,
                                      std::size_t n_a, const Plane* planes_b, std::size_t count_b,
                                      const Vec3f* vertices_b, std::size_t n_b) {
  return lanewright::dispatch(polytope_faces_separate_instances, planes_a, count_a, vertices_a, n_a, planes_b, count_b,
                              vertices_b, n_b);
}

}  // namespace vrell
