// Quadratic (three control points) and cubic (four) Bezier curves
// B(t) = sum_k C(d, k) (1 - t)^(d-k) t^k P_k, evaluated by de Casteljau steps with
// lerp(a, b, s) = s b + (1 - s) a. Parameters are used as given: outside [0, 1] the polynomial
// is extrapolated unless a function says it clamps. All arithmetic is f32.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "curve/results.h"
#include "vmath/vec.h"

namespace curlavon {

template <std::size_t N>
struct Bezier {
  static_assert(N == 3 || N == 4, "a quadratic or a cubic");
  std::array<Vec3f, N> points;
};

// The two pieces of a de Casteljau split: B over [0, s] and over [s, 1].
template <std::size_t N>
struct BezierHalves {
  Bezier<N> left;
  Bezier<N> right;
};

// B(t).
Vec3f quadratic_point(const Bezier<3>& b, float t);
Vec3f cubic_point(const Bezier<4>& b, float t);

// B'(t): quadratic lerp(2 (P1 - P0), 2 (P2 - P1), t); cubic the de Casteljau of (P_k+1 - P_k) 3.
Vec3f quadratic_velocity(const Bezier<3>& b, float t);
Vec3f cubic_velocity(const Bezier<4>& b, float t);

// B''(t): quadratic ((P2 - 2 P1) + P0) 2 for every t; cubic (E1 6) t + (E0 6) (1 - t) with
// E0 = (P2 - 2 P1) + P0, E1 = (P3 - 2 P2) + P1.
Vec3f quadratic_acceleration(const Bezier<3>& b, float t);
Vec3f cubic_acceleration(const Bezier<4>& b, float t);

// The frame rules on B'(t) and B''(t): unit tangent, principal normal, T x N, curvature (0
// where the speed is below 2^-23, without evaluating B'').
Vec3f quadratic_tangent(const Bezier<3>& b, float t);
Vec3f cubic_tangent(const Bezier<4>& b, float t);
Vec3f quadratic_normal(const Bezier<3>& b, float t);
Vec3f cubic_normal(const Bezier<4>& b, float t);
Vec3f quadratic_binormal(const Bezier<3>& b, float t);
Vec3f cubic_binormal(const Bezier<4>& b, float t);
float quadratic_curvature(const Bezier<3>& b, float t);
float cubic_curvature(const Bezier<4>& b, float t);

// Gauss-Legendre arc length over [0, t] in 24 sub-intervals; 0 for t <= 0, NaN for NaN;
// t is not clamped (beyond 1 it integrates the extrapolated curve).
float quadratic_arc_length(const Bezier<3>& b, float t);
float cubic_arc_length(const Bezier<4>& b, float t);

// The parameter in [0, 1] at arc distance s (clamped to [0, length]); 0 when the length is at
// most 2^-23; NaN for NaN s; empty when the length is NaN.
std::optional<float> quadratic_t_at_distance(const Bezier<3>& b, float s);
std::optional<float> cubic_t_at_distance(const Bezier<4>& b, float s);

// B at the parameter at distance s; empty when the length is NaN.
std::optional<Vec3f> quadratic_point_at_distance(const Bezier<3>& b, float s);
std::optional<Vec3f> cubic_point_at_distance(const Bezier<4>& b, float s);

// The best of 25 samples i / 24 refined by 40 ternary steps within one sample step of it.
Nearest quadratic_nearest(const Bezier<3>& b, Vec3f query);
Nearest cubic_nearest(const Bezier<4>& b, Vec3f query);

// The de Casteljau split at s, not clamped: outside [0, 1] pieces of the extrapolated curve.
BezierHalves<3> quadratic_split(const Bezier<3>& b, float s);
BezierHalves<4> cubic_split(const Bezier<4>& b, float s);

// The curve over [t0, t1] (any order, clamped to [0, 1], a NaN bound ignored): the right part
// of the split at lo, split again at r = clamp((hi - lo) / (1 - lo)), r = 0 when 1 - lo is not
// above 2^-23 (the result is then the point B(lo) repeated).
Bezier<3> quadratic_subcurve(const Bezier<3>& b, float t0, float t1);
Bezier<4> cubic_subcurve(const Bezier<4>& b, float t0, float t1);

// The control points in order, widened exactly to f64.
std::vector<vmath::Vec3> quadratic_control_points_f64(const Bezier<3>& b);
std::vector<vmath::Vec3> cubic_control_points_f64(const Bezier<4>& b);

}  // namespace curlavon
