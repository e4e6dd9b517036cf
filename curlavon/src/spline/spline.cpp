/*
 * Evaluates a Catmull-Rom spline and its derivatives, and builds frames, nearest-point search and
 * arc length on top of them. spline_segment is the common root: it locates the segment and forms
 * the cubic's coefficients anew at each call, which spline_point, spline_velocity and
 * spline_acceleration then evaluate. The length functions integrate the norm of spline_velocity,
 * and distance queries invert that integral before calling spline_point. Nothing is cached, so a
 * search or a length costs many segment evaluations.
 */
#include "spline/spline.h"

#include <algorithm>
#include <limits>

#include "curve/arc_length.h"
#include "curve/frame.h"
#include "curve/sampled_nearest.h"

namespace curlavon {

namespace {

using vrell::add;
using vrell::scale;
using vrell::sub;

// The segment of t, its local parameter and the cubic's coefficients, for n >= 2.
struct SplineSegment {
  float s;
  Vec3f p1;
  Vec3f c1, c2, c3;
};

SplineSegment spline_segment(Points points, float t) {
  const std::size_t n = points.size();
  const SegmentAt at = segment_at(n, t);
  const std::size_t last = n - 1;
  const std::size_t k = at.k;
  // Missing neighbours at the ends repeat the end point. With n = 2, p0 equals p1 and p3 equals
  // p2, so two points are enough.
  const Vec3f p0 = points[k == 0 ? 0 : k - 1];
  const Vec3f p1 = points[k];
  const Vec3f p2 = points[std::min(k + 1, last)];
  const Vec3f p3 = points[std::min(k + 2, last)];
  SplineSegment seg;
  seg.s = at.s;
  seg.p1 = p1;
  // The coefficients are twice those of the cubic; the evaluators supply the factor 0.5. At s = 1,
  // c3 + c2 + c1 + 2 p1 sums to 2 p2, so the segment ends on p2 and meets the next one there.
  seg.c1 = sub(p2, p0);
  seg.c2 = sub(add(scale(p2, 4.0f), sub(scale(p0, 2.0f), scale(p1, 5.0f))), p3);
  seg.c3 = add(sub(sub(scale(p1, 3.0f), p0), scale(p2, 3.0f)), p3);
  return seg;
}

constexpr Vec3f zero{0.0f, 0.0f, 0.0f};

}  // namespace

Vec3f spline_point(Points points, float t) {
  if (points.empty()) return zero;
  if (points.size() == 1) return points[0];
  const SplineSegment g = spline_segment(points, t);
  const float s2 = g.s * g.s;
  const float s3 = g.s * s2;
  return scale(add(scale(g.c3, s3), add(scale(g.c2, s2), add(scale(g.c1, g.s), scale(g.p1, 2.0f)))), 0.5f);
}

Vec3f spline_velocity(Points points, float t) {
  if (points.size() <= 1) return zero;
  const SplineSegment g = spline_segment(points, t);
  const float m = float(points.size() - 1);
  const float s2 = g.s * g.s;
  // s advances n - 1 times as fast as t, so the chain rule brings in m here and its square in the
  // acceleration.
  return scale(scale(add(scale(g.c3, 3.0f * s2), add(scale(g.c2, 2.0f * g.s), g.c1)), 0.5f), m);
}

Vec3f spline_acceleration(Points points, float t) {
  if (points.size() <= 1) return zero;
  const SplineSegment g = spline_segment(points, t);
  const std::uint64_t m = points.size() - 1;
  const float q = float(m * m);
  return scale(scale(add(scale(g.c3, 6.0f * g.s), scale(g.c2, 2.0f)), 0.5f), q);
}

Vec3f spline_tangent(Points points, float t) { return frame_tangent(spline_velocity(points, t)); }

Vec3f spline_normal(Points points, float t) {
  return frame_normal(spline_velocity(points, t), spline_acceleration(points, t));
}

Vec3f spline_binormal(Points points, float t) {
  return frame_binormal(spline_velocity(points, t), spline_acceleration(points, t));
}

float spline_curvature(Points points, float t) {
  const Vec3f v = spline_velocity(points, t);
  if (vrell::length(v) < curve_epsilon) return 0.0f;
  return frame_curvature(v, spline_acceleration(points, t));
}

std::vector<Vec3f> spline_subcurve(Points points, float t0, float t1) {
  // The returned points lie on this curve, but a spline built through them generally has other
  // neighbours at its ends, hence other tangents and a somewhat different shape.
  return uniform_subcurve(points, t0, t1, [points](float t) { return spline_point(points, t); });
}

Nearest spline_nearest(Points points, Vec3f query) {
  const std::size_t n = points.size();
  if (n == 0) return {0.0f, zero, std::numeric_limits<float>::infinity()};
  if (n == 1) return {0.0f, points[0], query_dist_sq(query, points[0])};
  // The early returns above keep the sample count from being 0, which sampled_nearest divides by.
  // With n = 3 there are 32 steps, and sample 16 falls on t = 0.5, the inner control point.
  return sampled_nearest([points](float t) { return spline_point(points, t); }, query, 16 * std::uint64_t(n - 1));
}

std::uint64_t spline_arc_length_count(std::size_t n) {
  // Without the test for 0 the unsigned n - 1 would wrap to a huge count.
  const std::uint64_t segments = n == 0 ? 0 : n - 1;
  return std::max<std::uint64_t>(16, 8 * segments);
}

float spline_arc_length(Points points, float upper, std::uint64_t count) {
  return gauss_legendre_arc_length([points](float t) { return vrell::length(spline_velocity(points, t)); }, upper,
                                   count);
}

float spline_length(Points points) { return spline_arc_length(points, 1.0f, spline_arc_length_count(points.size())); }

float spline_arc_length_to(Points points, float t) {
  return spline_arc_length(points, clamp_unit(t), spline_arc_length_count(points.size()));
}

std::optional<float> spline_t_at_distance(Points points, float s) {
  // The same count as in spline_length, so distances are measured with the same subdivision rule
  // as the total length.
  const std::uint64_t count = spline_arc_length_count(points.size());
  return invert_arc_length([points](float t) { return vrell::length(spline_velocity(points, t)); },
                           [points, count](float t) { return spline_arc_length(points, t, count); }, s);
}

std::optional<Vec3f> spline_point_at_distance(Points points, float s) {
  const std::optional<float> t = spline_t_at_distance(points, s);
  if (!t) return std::nullopt;
  return spline_point(points, *t);
}

}  // namespace curlavon
