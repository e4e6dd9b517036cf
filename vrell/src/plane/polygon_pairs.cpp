// The polygon pair entries, and the scalar instances and member choice of the polygon
// separation families (baseline code).
#include "plane/polygon_pairs.h"

#include "gjk/gjk.h"
#include "plane/polygon_pairs_steps.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

struct ScalarProj {
  static float min(const Vec3f* points, std::size_t n, Vec3f axis) { return project_min_scalar(points, n, axis); }
  static ProjectionRange min_max(const Vec3f* points, std::size_t n, Vec3f axis) {
    return project_min_max_scalar(points, n, axis);
  }
  static float min_soa(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len, const float* zs,
                       std::size_t z_len, Vec3f axis) {
    return project_min_soa_scalar(xs, x_len, ys, y_len, zs, z_len, axis);
  }
  static ProjectionRange min_max_soa(const float* xs, std::size_t x_len, const float* ys, std::size_t y_len,
                                     const float* zs, std::size_t z_len, Vec3f axis) {
    return project_min_max_soa_scalar(xs, x_len, ys, y_len, zs, z_len, axis);
  }
};

// Strict and ordered: spheres that just touch, and NaN values, go on to the finer tests.
bool spheres_apart(Vec3f delta, float reach) { return (delta.x * delta.x + delta.y * delta.y) + delta.z * delta.z > reach * reach; }

}  // namespace

bool polygons_separate_scalar(const ConvexPolygonRef& a, const ConvexPolygonRef& b) {
  return PolygonSteps<ScalarProj>::polygons_separate(a, b);
}

bool polygon_polytope_separate_scalar(const ConvexPolygonRef& polygon, const Plane* planes,
                                      std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count) {
  return PolygonSteps<ScalarProj>::polygon_polytope_separate(polygon, planes, plane_count, vertices, vertex_count);
}

bool polygon_vs_polygon(const ConvexPolygonRef& a, const ConvexPolygonRef& b) {
  if (spheres_apart(sub(b.center, a.center), a.bounding_radius + b.bounding_radius)) return false;
  return !lanewright::dispatch(polygons_separate_instances, a, b);
}

bool polygon_vs_polytope(const ConvexPolygonRef& g, const Plane* planes, std::size_t plane_count,
                         const Vec3f* vertices, std::size_t vertex_count, const Cuboid& obb) {
  const Vec3f h = obb.half_extents;
  const float reach = std::sqrt((h.x * h.x + h.y * h.y) + h.z * h.z) + g.bounding_radius;
  if (spheres_apart(sub(obb.center, g.center), reach)) return false;
  if (lanewright::dispatch(polygon_polytope_separate_instances, g, planes, plane_count, vertices, vertex_count))
    return false;
  // The corner centroid inside or on every plane means contact (no corners: a NaN centroid).
  Vec3f sum{0, 0, 0};
  for (std::size_t i = 0; i < g.n_3d; ++i) sum = add(sum, g.vertices_3d[i]);
  const float n = float(g.n_3d);
  const Vec3f centroid{sum.x / n, sum.y / n, sum.z / n};
  bool inside = true;
  for (std::size_t i = 0; i < plane_count && inside; ++i) inside = planes[i].d >= dot(planes[i].normal, centroid);
  if (inside) return true;
  // An empty vertex set touches nothing; GJK is never handed one.
  if (g.n_3d == 0 || vertex_count == 0) return false;
  return gjk_intersects(gjk_point_set(g.vertices_3d, g.n_3d, 0.0f), gjk_point_set(vertices, vertex_count, 0.0f));
}

}  // namespace vrell
