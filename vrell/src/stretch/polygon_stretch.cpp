#include "stretch/polygon_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "convex_polytope/box_fit.h"

namespace vrell {

namespace {

// A total order on floats for the hull sort: numbers ascending (-0 and +0 equal), every NaN
// after them and equal to each other.
bool before(float a, float b) {
  const bool a_nan = a != a, b_nan = b != b;
  if (a_nan || b_nan) return !a_nan && b_nan;
  return a < b;
}

bool points_before(Vec2f a, Vec2f b) {
  if (before(a.x, b.x)) return true;
  if (before(b.x, a.x)) return false;
  return before(a.y, b.y);
}

// (b - a) x (p - a): positive for a left turn.
float turn(Vec2f a, Vec2f b, Vec2f p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Sorted points, each dropped when within 1e-7 of the last kept one in both coordinates.
std::vector<Vec2f> without_near_duplicates(const std::vector<Vec2f>& sorted) {
  std::vector<Vec2f> kept;
  kept.reserve(sorted.size());
  for (const Vec2f& p : sorted) {
    if (!kept.empty() && std::fabs(p.x - kept.back().x) < 1e-7f && std::fabs(p.y - kept.back().y) < 1e-7f) continue;
    kept.push_back(p);
  }
  return kept;
}

// The monotone chain over sorted points (at least 3): lower chain forwards, upper chain
// backwards; a point that makes no left turn is removed.
std::vector<Vec2f> monotone_chain(const std::vector<Vec2f>& p) {
  std::vector<Vec2f> hull;
  hull.reserve(2 * p.size());
  for (const Vec2f& q : p) {
    while (hull.size() >= 2 && turn(hull[hull.size() - 2], hull.back(), q) <= 0.0f) hull.pop_back();
    hull.push_back(q);
  }
  const std::size_t lower = hull.size();
  for (std::size_t i = p.size() - 1; i-- > 0;) {
    while (hull.size() > lower && turn(hull[hull.size() - 2], hull.back(), p[i]) <= 0.0f) hull.pop_back();
    hull.push_back(p[i]);
  }
  hull.pop_back();  // the first point, reached again
  return hull;
}

ConvexPolygon stretch_in_plane(const ConvexPolygon& g, Vec3f t) {
  const float tu = dot(t, g.u_axis), tv = dot(t, g.v_axis);
  std::vector<Vec2f> points;
  points.reserve(2 * g.vertices_2d.size());
  for (const Vec2f& c : g.vertices_2d) {
    points.push_back(c);
    points.push_back({c.x + tu, c.y + tv});
  }
  std::stable_sort(points.begin(), points.end(), points_before);
  std::vector<Vec2f> kept = without_near_duplicates(points);
  if (kept.size() >= 3) kept = monotone_chain(kept);
  return convex_polygon_with_axes(g.center, g.normal, g.u_axis, g.v_axis, std::move(kept));
}

ConvexPolytope stretch_to_prism(const ConvexPolygon& g, Vec3f t, float along) {
  const std::vector<Vec3f>& corners = g.vertices_3d;
  const std::size_t k = corners.size();
  std::vector<Vec3f> vertices;
  vertices.reserve(2 * k);
  vertices.insert(vertices.end(), corners.begin(), corners.end());
  for (const Vec3f& c : corners) vertices.push_back(add(c, t));

  std::vector<Plane> planes;
  planes.reserve(k + 2);
  const Vec3f n = g.normal;
  const float s = dot(n, g.center);
  if (along > 0.0f) {
    planes.push_back({n, along + s});
    planes.push_back({neg(n), -s});
  } else {
    planes.push_back({n, s});
    planes.push_back({neg(n), -s - along});
  }
  // The side planes face away from the corners' centroid, which lies inside a polygon with
  // corners on both sides of each edge's line (unlike the frame centre, which may be a corner).
  Vec3f sum{0, 0, 0};
  for (const Vec3f& c : corners) sum = add(sum, c);
  const Vec3f centroid{sum.x / float(k), sum.y / float(k), sum.z / float(k)};
  for (std::size_t i = 0; i < k; ++i) {
    const Vec3f p = corners[i], q = corners[i + 1 < k ? i + 1 : 0];
    Vec3f m = cross(sub(q, p), t);
    const float len = std::sqrt(length_squared(m));
    if (len < 1e-10f) continue;
    m = {m.x / len, m.y / len, m.z / len};
    float offset = dot(m, p);
    if (dot(m, centroid) > offset) m = neg(m), offset = -offset;
    planes.push_back({m, offset});
  }
  return convex_polytope_new(std::move(planes), std::move(vertices));
}

}  // namespace

PolygonStretch convex_polygon_stretch(const ConvexPolygon& polygon, Vec3f t) {
  const float along = dot(polygon.normal, t);
  if (std::fabs(along) < 1e-6f) return stretch_in_plane(polygon, t);
  return stretch_to_prism(polygon, t, along);
}

}  // namespace vrell
