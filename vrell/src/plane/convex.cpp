/*
 * Builds a flat polygon record from a frame and 2-D corners. Construction fixes the corner order
 * first, because the edge normals point outward only for counter-clockwise corners, then derives
 * the edge and world data. Both update functions read the stored corners, so they must run again
 * after a corner changes.
 */
#include "plane/convex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace vrell {

namespace {

// Twice the signed area of the corner list, summed in index order.
float winding_sum(const std::vector<Vec2f>& v) {
  float s = 0.0f;
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f a = v[i], b = v[(i + 1) % n];
    s = s + (a.x * b.y - b.x * a.y);
  }
  return s;
}

}  // namespace

ConvexPolygon convex_polygon_new(Vec3f center, Vec3f normal, std::vector<Vec2f> vertices_2d) {
  // A NaN normal.y fails the comparison and takes (1, 0, 0).
  const Vec3f reference = std::fabs(normal.y) < 0.9f ? Vec3f{0, 1, 0} : Vec3f{1, 0, 0};
  // A reference parallel to the normal would give a zero cross product and a NaN axis, hence the
  // switch near the y axis.
  const Vec3f c = cross(normal, reference);
  const float r = 1.0f / std::sqrt(c.z * c.z + (c.y * c.y + c.x * c.x));
  const Vec3f u_axis = scale(c, r);
  // With this order u x v points against the normal: normal (0, 0, 1) gives u = (-1, 0, 0) and v =
  // (0, 1, 0).
  const Vec3f v_axis = cross(u_axis, normal);
  return convex_polygon_with_axes(center, normal, u_axis, v_axis, std::move(vertices_2d));
}

ConvexPolygon convex_polygon_with_axes(Vec3f center, Vec3f normal, Vec3f u_axis, Vec3f v_axis,
                                       std::vector<Vec2f> vertices_2d) {
  // Zero or NaN area keeps the given order. A reversal also changes which index each corner has in
  // the derived arrays.
  if (vertices_2d.size() >= 2 && winding_sum(vertices_2d) < 0.0f) std::reverse(vertices_2d.begin(), vertices_2d.end());
  ConvexPolygon polygon{center, normal, u_axis, v_axis, std::move(vertices_2d), {}, {}, {}, 0.0f};
  convex_polygon_update_edges(polygon);
  convex_polygon_update_vertices_3d(polygon);
  return polygon;
}

void convex_polygon_update_edges(ConvexPolygon& polygon) {
  const std::vector<Vec2f>& v = polygon.vertices_2d;
  const std::size_t n = v.size();
  polygon.edge_normals_2d.resize(n);
  polygon.edge_offsets_2d.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f a = v[i], b = v[(i + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dy * dy + dx * dx);
    // The edge direction turned clockwise: (1, 0) to (1, 1) gives normal (1, 0) and offset 1, so
    // (0.5, 0.5) lies inside.
    const Vec2f normal{dy / len, -dx / len};
    polygon.edge_normals_2d[i] = normal;
    polygon.edge_offsets_2d[i] = normal.x * a.x + normal.y * a.y;
  }
}

void convex_polygon_update_vertices_3d(ConvexPolygon& polygon) {
  const std::vector<Vec2f>& v = polygon.vertices_2d;
  const Vec3f c = polygon.center, u = polygon.u_axis, w = polygon.v_axis;
  polygon.vertices_3d.resize(v.size());
  float radius = 0.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const float x = v[i].x, y = v[i].y;
    polygon.vertices_3d[i] = {(x * u.x + c.x) + y * w.x, (x * u.y + c.y) + y * w.y, (x * u.z + c.z) + y * w.z};
    const float d = std::sqrt(y * y + x * x);
    if (d > radius) radius = d;  // a NaN distance never replaces the running maximum
  }
  polygon.bounding_radius = radius;
}

}  // namespace vrell
