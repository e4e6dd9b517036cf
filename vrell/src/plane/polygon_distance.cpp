#include "plane/polygon_distance.h"

#include <cmath>

#include "segment/distance.h"

namespace vrell {

namespace {

constexpr float kFarthest = 3.4028235e38f;  // the greatest f32
constexpr float kInPlaneSlack = 1e-6f;
constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23

// A point in the polygon's frame: height along the normal and in-plane coordinates.
struct FramePoint {
  float h;
  Vec2f p;
};

FramePoint to_frame(const ConvexPolygonRef& g, Vec3f q) {
  const Vec3f r = sub(q, g.center);
  return {dot(r, g.normal), {dot(r, g.u_axis), dot(r, g.v_axis)}};
}

bool inside_2d(const ConvexPolygonRef& g, Vec2f p) {
  if (g.flat) return false;
  for (std::size_t i = 0; i < g.n_2d; ++i) {
    const Vec2f n = g.edge_normals_2d[i];
    if (n.x * p.x + n.y * p.y > g.edge_offsets_2d[i] + kInPlaneSlack) return false;
  }
  return true;
}

float point_dist_sq(const ConvexPolygonRef& g, Vec3f q) {
  const FramePoint f = to_frame(g, q);
  const float h2 = f.h * f.h;
  return inside_2d(g, f.p) ? h2 : h2 + polygon_edge_dist_sq(g.vertices_2d, g.n_2d, f.p);
}

// best, replaced by d when d is smaller (NaN ignored).
void keep_least(float& best, float d) {
  if (d < best) best = d;
}

// The least and greatest projection of the 3-D corners on an axis, from (greatest f32, its
// negative), NaN ignored.
struct CornerRange {
  float lo, hi;
};

CornerRange corner_range(const ConvexPolygonRef& g, Vec3f axis) {
  CornerRange r{kFarthest, -kFarthest};
  for (std::size_t i = 0; i < g.n_3d; ++i) {
    const float p = dot(g.vertices_3d[i], axis);
    if (p < r.lo) r.lo = p;
    if (p > r.hi) r.hi = p;
  }
  return r;
}

// The box's projection radius on an axis: (|a.ax0| h0 + |a.ax1| h1) + |a.ax2| h2.
float box_radius(const Cuboid& box, Vec3f a) {
  const Vec3f h = box.half_extents;
  return (std::fabs(dot(a, box.axes[0])) * h.x + std::fabs(dot(a, box.axes[1])) * h.y) +
         std::fabs(dot(a, box.axes[2])) * h.z;
}

bool ranges_apart(CornerRange r, float c, float radius) {
  return r.lo > (c + radius) + kInPlaneSlack || r.hi < (c - radius) - kInPlaneSlack;
}

}  // namespace

float polygon_edge_dist_sq(const Vec2f* v, std::size_t n, Vec2f p) {
  float best = kFarthest;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f a = v[i], b = v[i + 1 < n ? i + 1 : 0];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float ee = ex * ex + ey * ey;
    float t = ee > kEpsilon ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / ee : 0.0f;
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);  // NaN becomes 0
    const float dx = p.x - (a.x + t * ex), dy = p.y - (a.y + t * ey);
    keep_least(best, dx * dx + dy * dy);
  }
  return best;
}

float polygon_segment_dist_sq(const ConvexPolygonRef& g, Vec3f p, Vec3f dir) {
  const Vec3f q = add(p, dir);
  const float d_start = point_dist_sq(g, p), d_end = point_dist_sq(g, q);
  // The segment crosses the plane inside the polygon. One lying in the plane is left to its
  // end points and the edges.
  const float a = dot(sub(p, g.center), g.normal);
  const float b = a + dot(dir, g.normal);
  if (a * b <= 0.0f && std::fabs(a - b) > kEpsilon) {
    const float s = a / (a - b);
    if (inside_2d(g, to_frame(g, add(p, scale(dir, s))).p)) return 0.0f;
  }
  float best = d_start < kFarthest ? d_start : kFarthest;
  keep_least(best, d_end);
  for (std::size_t i = 0; i < g.n_3d; ++i) {
    const Vec3f c0 = g.vertices_3d[i], c1 = g.vertices_3d[i + 1 < g.n_3d ? i + 1 : 0];
    keep_least(best, segment_segment_dist_sq(p, dir, c0, sub(c1, c0)));
  }
  return best;
}

float polygon_line_dist_sq(const ConvexPolygonRef& g, Vec3f origin, Vec3f dir, float s0, float s1) {
  float best = kFarthest;
  if (std::isfinite(s0)) keep_least(best, point_dist_sq(g, add(origin, scale(dir, s0))));
  if (std::isfinite(s1)) keep_least(best, point_dist_sq(g, add(origin, scale(dir, s1))));
  const float k = dot(g.normal, dir);
  if (std::fabs(k) > kEpsilon) {
    const float s = -dot(sub(origin, g.center), g.normal) / k;
    if (s0 <= s && s <= s1 && inside_2d(g, to_frame(g, add(origin, scale(dir, s))).p)) return 0.0f;
  }
  for (std::size_t i = 0; i < g.n_3d; ++i) {
    const Vec3f c0 = g.vertices_3d[i], c1 = g.vertices_3d[i + 1 < g.n_3d ? i + 1 : 0];
    keep_least(best, line_range_segment_dist_sq(origin, dir, s0, s1, c0, sub(c1, c0)));
  }
  return best;
}

bool polygon_vs_cuboid(const ConvexPolygonRef& g, const Cuboid& box) {
  const float reach = std::sqrt(length_squared(box.half_extents)) + g.bounding_radius;
  if (length_squared(sub(box.center, g.center)) > reach * reach) return false;
  // The polygon projects onto its normal as the single value of its centre.
  const Vec3f n = g.normal;
  if (std::fabs(dot(box.center, n) - dot(g.center, n)) > box_radius(box, n) + kInPlaneSlack) return false;
  const float h[3] = {box.half_extents.x, box.half_extents.y, box.half_extents.z};
  for (int k = 0; k < 3; ++k)
    if (ranges_apart(corner_range(g, box.axes[k]), dot(box.center, box.axes[k]), h[k])) return false;
  for (std::size_t j = 0; j < g.n_3d; ++j) {
    const Vec3f edge = sub(g.vertices_3d[j + 1 < g.n_3d ? j + 1 : 0], g.vertices_3d[j]);
    for (int k = 0; k < 3; ++k) {
      const Vec3f c = cross(edge, box.axes[k]);
      const float cc = length_squared(c);
      if (cc < 1e-10f) continue;
      const Vec3f a = scale(c, 1.0f / std::sqrt(cc));
      if (ranges_apart(corner_range(g, a), dot(box.center, a), box_radius(box, a))) return false;
    }
  }
  return true;
}

}  // namespace vrell
