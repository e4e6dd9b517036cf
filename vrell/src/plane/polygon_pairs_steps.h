// The steps of the polygon separation families, written once over the projection instances
// of a level (Proj::min, min_max, min_soa, min_max_soa). Included by the scalar unit and by
// each per-set unit. Every function is a member of PolygonSteps<Proj>, so a per-set copy
// carries its set's Proj (and namespace) in its name and has internal linkage.
#pragma once

#include <cstddef>

#include "convex_polytope/projections.h"
#include "plane/polygon_ref.h"
#include "shapes/records.h"

namespace vrell {
namespace {

template <class Proj>
struct PolygonSteps {
  static constexpr float slack = 1e-6f;
  static constexpr float greatest = 3.4028235e38f;

  static float pdot(Vec3f a, Vec3f b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

  // Edge i's 2-D outward normal lifted into space: e.x * u + e.y * v per component.
  static Vec3f lifted_edge(const ConvexPolygonRef& g, std::size_t i) {
    const Vec2f e = g.edge_normals_2d[i];
    const Vec3f u = g.u_axis, v = g.v_axis;
    return {e.x * u.x + e.y * v.x, e.x * u.y + e.y * v.y, e.x * u.z + e.y * v.z};
  }

  static Vec3f edge_3d(const ConvexPolygonRef& g, std::size_t i) {
    const Vec3f p = g.vertices_3d[i], q = g.vertices_3d[i + 1 < g.n_3d ? i + 1 : 0];
    return {q.x - p.x, q.y - p.y, q.z - p.z};
  }

  // B's corners on both sides of A's plane.
  static bool normal_separates(const ConvexPolygonRef& a, const ConvexPolygonRef& b) {
    const float d = pdot(a.normal, a.center);
    const ProjectionRange r = Proj::min_max(b.vertices_3d, b.n_3d, a.normal);
    return r.min > d + slack || d - slack > r.max;
  }

  // B's corners wholly beyond the outer side of one of A's edges.
  static bool edges_separate(const ConvexPolygonRef& a, const ConvexPolygonRef& b) {
    for (std::size_t i = 0; i < a.n_2d; ++i) {
      const Vec3f w = lifted_edge(a, i);
      if (Proj::min(b.vertices_3d, b.n_3d, w) > (pdot(w, a.center) + a.edge_offsets_2d[i]) + slack) return true;
    }
    return false;
  }

  // Projections of every corner on u, folded into lo and hi; NaN changes nothing.
  static void fold_corners(const ConvexPolygonRef& g, Vec3f u, float& lo, float& hi) {
    for (std::size_t i = 0; i < g.n_3d; ++i) {
      const float p = pdot(g.vertices_3d[i], u);
      if (p < lo) lo = p;
      if (p > hi) hi = p;
    }
  }

  static bool edge_pairs_separate(const ConvexPolygonRef& a, const ConvexPolygonRef& b) {
    for (std::size_t i = 0; i < a.n_3d; ++i) {
      const Vec3f ea = edge_3d(a, i);
      for (std::size_t j = 0; j < b.n_3d; ++j) {
        const Vec3f eb = edge_3d(b, j);
        const Vec3f c{ea.y * eb.z - ea.z * eb.y, ea.z * eb.x - ea.x * eb.z, ea.x * eb.y - ea.y * eb.x};
        const float q = (c.x * c.x + c.y * c.y) + c.z * c.z;
        if (q < 1e-10f) continue;  // parallel edges; a NaN q is tried
        const float r = 1.0f / __builtin_sqrtf(q);
        const Vec3f u{c.x * r, c.y * r, c.z * r};
        float lo_a = greatest, hi_a = -greatest, lo_b = greatest, hi_b = -greatest;
        fold_corners(a, u, lo_a, hi_a);
        fold_corners(b, u, lo_b, hi_b);
        if (lo_a > hi_b + slack || lo_b > hi_a + slack) return true;
      }
    }
    return false;
  }

  static bool polygons_separate(const ConvexPolygonRef& a, const ConvexPolygonRef& b) {
    return normal_separates(a, b) || normal_separates(b, a) || edges_separate(a, b) || edges_separate(b, a) ||
           edge_pairs_separate(a, b);
  }

  // The polytope's columns on the polygon's normal and lifted edges; the polygon's columns,
  // built only when those found nothing, on the polytope's planes.
  static bool polygon_polytope_separate(const ConvexPolygonRef& g, const Plane* planes, std::size_t plane_count,
                                        const Vec3f* vertices, std::size_t vertex_count) {
    {
      const VertexColumns v(vertices, vertex_count);
      const float d = pdot(g.normal, g.center);
      const ProjectionRange r = Proj::min_max_soa(v.x, v.rows, v.y, v.rows, v.z, v.rows, g.normal);
      if (r.min > d || d > r.max) return true;
      for (std::size_t i = 0; i < g.n_2d; ++i) {
        const Vec3f w = lifted_edge(g, i);
        if (Proj::min_soa(v.x, v.rows, v.y, v.rows, v.z, v.rows, w) > pdot(w, g.center) + g.edge_offsets_2d[i])
          return true;
      }
    }
    const VertexColumns c(g.vertices_3d, g.n_3d);
    for (std::size_t i = 0; i < plane_count; ++i)
      if (Proj::min_soa(c.x, c.rows, c.y, c.rows, c.z, c.rows, planes[i].normal) > planes[i].d) return true;
    return false;
  }
};

}  // namespace
}  // namespace vrell
