/*
 * Evaluates, measures and searches a chain of straight segments handed over as a span, keeping no
 * state between calls. Point and velocity lookups turn t into a segment index and local fraction
 * through segment_at; the frame functions feed that velocity and a zero acceleration to the shared
 * frame rules. Distance queries walk the segment lengths to find t, then reuse polyline_point.
 * Counts of 0 and 1 are handled before segment_at is called or anything is divided by n - 1, as
 * both need at least two points.
 */
#include "polyline/polyline.h"

#include <cmath>
#include <limits>

#include "curve/control_points.h"
#include "curve/frame.h"

namespace curlavon {

namespace {

using vrell::add;
using vrell::scale;
using vrell::sub;

constexpr Vec3f zero{0.0f, 0.0f, 0.0f};

// b t + a (1 - t), each product rounded on its own.
Vec3f lerp(Vec3f a, Vec3f b, float t) { return add(scale(b, t), scale(a, 1.0f - t)); }

float segment_length(Points points, std::size_t k) { return vrell::length(sub(points[k + 1], points[k])); }

}  // namespace

Vec3f polyline_point(Points points, float t) {
  if (points.empty()) return zero;
  if (points.size() == 1) return points[0];
  const SegmentAt at = segment_at(points.size(), t);
  return lerp(points[at.k], points[at.k + 1], at.s);
}

Vec3f polyline_velocity(Points points, float t) {
  if (points.size() <= 1) return zero;
  // At a joint the later segment wins: with three points, t = 0.5 gives u = 1 and k = 1. At t = 1
  // the index is held at n - 2, so the last segment is used.
  const SegmentAt at = segment_at(points.size(), t);
  return scale(sub(points[at.k + 1], points[at.k]), float(points.size() - 1));
}

Vec3f polyline_acceleration(Points, float) { return zero; }

Vec3f polyline_tangent(Points points, float t) { return frame_tangent(polyline_velocity(points, t)); }

Vec3f polyline_normal(Points points, float t) { return frame_normal(polyline_velocity(points, t), zero); }

Vec3f polyline_binormal(Points points, float t) { return frame_binormal(polyline_velocity(points, t), zero); }

float polyline_curvature(Points points, float t) { return frame_curvature(polyline_velocity(points, t), zero); }

float polyline_length(Points points) {
  float total = -0.0f;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) total = total + segment_length(points, k);
  return total;
}

float polyline_arc_length_to(Points points, float t) {
  if (points.size() <= 1) return 0.0f;
  const SegmentAt at = segment_at(points.size(), clamp_unit(t));
  float before = 0.0f;
  for (std::size_t k = 0; k < at.k; ++k) before = before + segment_length(points, k);
  return before + segment_length(points, at.k) * at.s;
}

std::optional<float> polyline_t_at_distance(Points points, float s) {
  const std::size_t n = points.size();
  if (n <= 1) return 0.0f;
  const float total = polyline_length(points);
  if (std::isnan(total)) return std::nullopt;
  if (s < 0.0f) s = 0.0f;
  if (s > total) s = total;
  const std::size_t last = n - 2;
  std::size_t k = 0;
  float before = 0.0f;
  float len = segment_length(points, 0);
  // With segment lengths 1 and 3 and s = 2, the first end, 1, falls short, so k = 1 and before =
  // 1; f is then 1/3 and the result (1/3 + 1) / 2 = 2/3. The bound k < last keeps points[k + 1] in
  // range even when the comparison never succeeds, as for a NaN s.
  while (k < last && !(before + len >= s)) {
    before = before + len;
    ++k;
    len = segment_length(points, k);
  }
  float f = 0.0f;
  // Skipping the division on a near-zero segment avoids 0 / 0 at repeated points.
  if (len > curve_epsilon) f = clamp_unit((s - before) / len);
  return (f + float(k)) / float(n - 1);
}

std::optional<Vec3f> polyline_point_at_distance(Points points, float s) {
  const std::optional<float> t = polyline_t_at_distance(points, s);
  if (!t) return std::nullopt;
  return polyline_point(points, *t);
}

Nearest polyline_nearest(Points points, Vec3f query) {
  const std::size_t n = points.size();
  constexpr float inf = std::numeric_limits<float>::infinity();
  if (n == 0) return {0.0f, zero, inf};
  if (n == 1) return {0.0f, points[0], vrell::length_squared(sub(query, points[0]))};
  Nearest best{0.0f, points[0], inf};
  const float m = float(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const Vec3f a = points[k], b = points[k + 1];
    const Vec3f d = sub(b, a);
    const float len2 = vrell::length_squared(d);
    float v = 0.0f;
    // Projects the query onto the segment's line and limits the result to the segment. For a = (0,
    // 0, 0), b = (2, 0, 0) and query (3, 1, 0), 6 / 4 = 1.5 is clamped to 1, so c is b and dist is
    // 2.
    if (len2 > curve_epsilon) v = clamp_unit(vrell::dot(d, sub(query, a)) / len2);
    const Vec3f c = lerp(a, b, v);
    const float dist = vrell::length_squared(sub(query, c));
    if (dist < best.dist_sq) best = {(v + float(k)) / m, c, dist};
  }
  return best;
}

std::vector<Vec3f> polyline_subcurve(Points points, float t0, float t1) {
  return uniform_subcurve(points, t0, t1, [points](float t) { return polyline_point(points, t); });
}

std::vector<vrell::LineSegment> polyline_segments(Points points) {
  std::vector<vrell::LineSegment> out;
  if (points.size() <= 1) return out;
  out.reserve(points.size() - 1);
  for (std::size_t k = 0; k + 1 < points.size(); ++k) out.push_back({points[k], points[k + 1]});
  return out;
}

}  // namespace curlavon
