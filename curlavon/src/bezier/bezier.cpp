/*
 * Evaluates, measures and cuts quadratic and cubic Bezier curves. The work is done by templates
 * over the number of control points, and the exported functions at the end only fix that number to
 * 3 or 4. Points and splits come from the de Casteljau triangle, while velocity and acceleration
 * are built directly from differences of control points and feed the frame functions, the
 * curvature and the arc length. Distance queries invert the arc length first and then evaluate the
 * point. Nothing is stored between calls.
 */
#include "bezier/bezier.h"

#include <cmath>

#include "curve/arc_length.h"
#include "curve/control_points.h"
#include "curve/frame.h"
#include "curve/sampled_nearest.h"

namespace curlavon {

namespace {

using vrell::add;
using vrell::scale;
using vrell::sub;

// Sub-intervals of the arc length and samples of the nearest-point scan.
constexpr std::uint64_t bezier_arc_intervals = 24;
constexpr std::uint64_t bezier_nearest_samples = 24;

// Weighting both ends gives exactly a at s = 0 and exactly b at s = 1 for finite input. Outside
// that range it extrapolates: from 0 to 10 at s = 1.5 it gives 15.
Vec3f lerp(Vec3f a, Vec3f b, float s) { return add(scale(b, s), scale(a, 1.0f - s)); }

Vec3f twice(Vec3f a) { return add(a, a); }

// The de Casteljau triangle at s: level[0] are the control points, level[d] the point B(s).
template <std::size_t N>
struct Casteljau {
  // Row l holds N - l points; the entries beyond them stay zero and must not be read as points.
  std::array<std::array<Vec3f, N>, N> level;
};

template <std::size_t N>
Casteljau<N> casteljau(const Bezier<N>& b, float s) {
  Casteljau<N> c{};
  c.level[0] = b.points;
  // Each row is built from the one before it, so l must ascend. With x values 0, 4, 0 and s = 0.5
  // the rows are 0 4 0, then 2 2, then 2.
  for (std::size_t l = 1; l < N; ++l)
    for (std::size_t k = 0; k + l < N; ++k) c.level[l][k] = lerp(c.level[l - 1][k], c.level[l - 1][k + 1], s);
  return c;
}

template <std::size_t N>
Vec3f point(const Bezier<N>& b, float t) {
  return casteljau(b, t).level[N - 1][0];
}

Vec3f velocity(const Bezier<3>& b, float t) {
  const auto& p = b.points;
  return lerp(twice(sub(p[1], p[0])), twice(sub(p[2], p[1])), t);
}

Vec3f velocity(const Bezier<4>& b, float t) {
  const auto& p = b.points;
  const Vec3f d0 = scale(sub(p[1], p[0]), 3.0f), d1 = scale(sub(p[2], p[1]), 3.0f), d2 = scale(sub(p[3], p[2]), 3.0f);
  return lerp(lerp(d0, d1, t), lerp(d1, d2, t), t);
}

// The second derivative of a quadratic is constant. The unused parameter keeps the signature equal
// to the cubic one, so that the templates can call either.
Vec3f acceleration(const Bezier<3>& b, float) {
  const auto& p = b.points;
  return twice(add(sub(p[2], twice(p[1])), p[0]));
}

Vec3f acceleration(const Bezier<4>& b, float t) {
  const auto& p = b.points;
  const Vec3f e0 = add(sub(p[2], twice(p[1])), p[0]);
  const Vec3f e1 = add(sub(p[3], twice(p[2])), p[1]);
  return add(scale(scale(e1, 6.0f), t), scale(scale(e0, 6.0f), 1.0f - t));
}

template <std::size_t N>
float curvature(const Bezier<N>& b, float t) {
  const Vec3f v = velocity(b, t);
  // A NaN speed fails this comparison and goes on to frame_curvature, so it is not turned into 0.
  if (vrell::length(v) < curve_epsilon) return 0.0f;
  return frame_curvature(v, acceleration(b, t));
}

template <std::size_t N>
float arc_length(const Bezier<N>& b, float t) {
  // One call evaluates the velocity 24 * 5 = 120 times, and t_at_distance makes such a call for
  // the total length and again for its steps.
  return gauss_legendre_arc_length([&b](float x) { return vrell::length(velocity(b, x)); }, t, bezier_arc_intervals);
}

template <std::size_t N>
std::optional<float> t_at_distance(const Bezier<N>& b, float s) {
  return invert_arc_length([&b](float x) { return vrell::length(velocity(b, x)); },
                           [&b](float x) { return arc_length(b, x); }, s);
}

template <std::size_t N>
std::optional<Vec3f> point_at_distance(const Bezier<N>& b, float s) {
  const std::optional<float> t = t_at_distance(b, s);
  // Only a NaN length ends here. A NaN parameter is a present value and yields a point with NaN
  // coordinates.
  if (!t) return std::nullopt;
  return point(b, *t);
}

template <std::size_t N>
Nearest nearest(const Bezier<N>& b, Vec3f query) {
  return sampled_nearest([&b](float t) { return point(b, t); }, query, bezier_nearest_samples);
}

// left = the first point of every level, right = the last point of every level, reversed.
template <std::size_t N>
BezierHalves<N> split(const Bezier<N>& b, float s) {
  const Casteljau<N> c = casteljau(b, s);
  BezierHalves<N> h{};
  for (std::size_t l = 0; l < N; ++l) {
    // The x values 0, 4, 0 at s = 0.5 give left 0 2 2 and right 2 2 0. Both halves take B(s) from
    // the same entry, so they meet without a gap.
    h.left.points[l] = c.level[l][0];
    h.right.points[N - 1 - l] = c.level[l][N - 1 - l];
  }
  return h;
}

template <std::size_t N>
Bezier<N> subcurve(const Bezier<N>& b, float t0, float t1) {
  const float a = clamp_unit(t0), c = clamp_unit(t1);
  float lo, hi;
  // With one NaN bound both ends take the other bound, so the result shrinks to a single point.
  if (std::isnan(a)) lo = hi = c;
  else if (std::isnan(c)) lo = hi = a;
  else {
    // Sorting the bounds means that swapped arguments give the same piece, still running in the
    // direction of the curve.
    lo = c < a ? c : a;
    hi = c > a ? c : a;
  }
  const float w = 1.0f - lo;
  float r = 0.0f;
  // The second split works on the piece from lo to 1, so hi has to be rescaled to it: bounds 0.25
  // and 0.75 give r = 0.5 / 0.75 = 0.667. The guard avoids 0 / 0 when lo is 1.
  if (w > curve_epsilon) r = clamp_unit((hi - lo) / w);
  return split(split(b, lo).right, r).left;
}

template <std::size_t N>
std::vector<vmath::Vec3> control_points_f64(const Bezier<N>& b) {
  return curve_control_points_f64(b.points);
}

}  // namespace

Vec3f quadratic_point(const Bezier<3>& b, float t) { return point(b, t); }
Vec3f cubic_point(const Bezier<4>& b, float t) { return point(b, t); }

Vec3f quadratic_velocity(const Bezier<3>& b, float t) { return velocity(b, t); }
Vec3f cubic_velocity(const Bezier<4>& b, float t) { return velocity(b, t); }

Vec3f quadratic_acceleration(const Bezier<3>& b, float t) { return acceleration(b, t); }
Vec3f cubic_acceleration(const Bezier<4>& b, float t) { return acceleration(b, t); }

Vec3f quadratic_tangent(const Bezier<3>& b, float t) { return frame_tangent(velocity(b, t)); }
Vec3f cubic_tangent(const Bezier<4>& b, float t) { return frame_tangent(velocity(b, t)); }

// Unlike curvature, this has no speed check of its own and leaves a vanishing velocity to
// frame_normal.
Vec3f quadratic_normal(const Bezier<3>& b, float t) { return frame_normal(velocity(b, t), acceleration(b, t)); }
Vec3f cubic_normal(const Bezier<4>& b, float t) { return frame_normal(velocity(b, t), acceleration(b, t)); }

Vec3f quadratic_binormal(const Bezier<3>& b, float t) { return frame_binormal(velocity(b, t), acceleration(b, t)); }
Vec3f cubic_binormal(const Bezier<4>& b, float t) { return frame_binormal(velocity(b, t), acceleration(b, t)); }

float quadratic_curvature(const Bezier<3>& b, float t) { return curvature(b, t); }
float cubic_curvature(const Bezier<4>& b, float t) { return curvature(b, t); }

float quadratic_arc_length(const Bezier<3>& b, float t) { return arc_length(b, t); }
float cubic_arc_length(const Bezier<4>& b, float t) { return arc_length(b, t); }

std::optional<float> quadratic_t_at_distance(const Bezier<3>& b, float s) { return t_at_distance(b, s); }
std::optional<float> cubic_t_at_distance(const Bezier<4>& b, float s) { return t_at_distance(b, s); }

std::optional<Vec3f> quadratic_point_at_distance(const Bezier<3>& b, float s) { return point_at_distance(b, s); }
std::optional<Vec3f> cubic_point_at_distance(const Bezier<4>& b, float s) { return point_at_distance(b, s); }

Nearest quadratic_nearest(const Bezier<3>& b, Vec3f query) { return nearest(b, query); }
Nearest cubic_nearest(const Bezier<4>& b, Vec3f query) { return nearest(b, query); }

BezierHalves<3> quadratic_split(const Bezier<3>& b, float s) { return split(b, s); }
BezierHalves<4> cubic_split(const Bezier<4>& b, float s) { return split(b, s); }

Bezier<3> quadratic_subcurve(const Bezier<3>& b, float t0, float t1) { return subcurve(b, t0, t1); }
Bezier<4> cubic_subcurve(const Bezier<4>& b, float t0, float t1) { return subcurve(b, t0, t1); }

std::vector<vmath::Vec3> quadratic_control_points_f64(const Bezier<3>& b) { return control_points_f64(b); }
std::vector<vmath::Vec3> cubic_control_points_f64(const Bezier<4>& b) { return control_points_f64(b); }

}  // namespace curlavon
