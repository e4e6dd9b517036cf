// The uniform Catmull-Rom spline through its control points P[0] .. P[n-1]: segment k is the
// cubic of P[k-1], P[k], P[k+1], P[k+2] (indices clamped to [0, n-1]) joining P[k] at
// t = k / (n-1) to P[k+1]. Parameters outside [0, 1] give the end points and end derivatives.
// All arithmetic is f32; derivatives are with respect to the global t.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "curve/results.h"
#include "curve/uniform_parameter.h"

namespace curlavon {

// Any count of points, non-finite coordinates included.
struct Spline {
  std::vector<Vec3f> points;
};

// 0.5 (c3 s^3 + (c2 s^2 + (c1 s + 2 P1))) on the segment of t; (0, 0, 0) for n = 0, P[0] for n = 1.
Vec3f spline_point(Points points, float t);

// (c3 (3 s^2) + (c2 (2 s) + c1)) 0.5 (n-1); zero for n <= 1.
Vec3f spline_velocity(Points points, float t);

// (c3 (6 s) + 2 c2) 0.5 (n-1)^2, the square formed as a 64-bit integer; zero for n <= 1.
Vec3f spline_acceleration(Points points, float t);

// The frame rules on spline_velocity and spline_acceleration at t.
Vec3f spline_tangent(Points points, float t);
Vec3f spline_normal(Points points, float t);
Vec3f spline_binormal(Points points, float t);
// 0 where the speed is below 2^-23, without evaluating the acceleration.
float spline_curvature(Points points, float t);

// The control points of the part between t0 and t1 (any order, clamped to [0, 1]): the point
// at lo, the inner control points strictly inside (lo, hi) by more than 2^-23, the point at hi.
std::vector<Vec3f> spline_subcurve(Points points, float t0, float t1);

// The best of 16 (n-1) + 1 samples refined by 40 ternary steps; {0, (0,0,0), +inf} for n = 0,
// {0, P[0], |q - P[0]|^2} for n = 1.
Nearest spline_nearest(Points points, Vec3f query);

// K(n) = max(16, 8 (n-1)) sub-intervals, n-1 taken as 0 for an empty spline: whole numbers of
// sub-intervals per segment, boundaries on the segment joins.
std::uint64_t spline_arc_length_count(std::size_t n);

// Gauss-Legendre arc length over [0, upper] in `count` sub-intervals; 0 for upper <= 0, NaN for
// NaN; upper is not clamped (beyond 1 the integrand is the end speed).
float spline_arc_length(Points points, float upper, std::uint64_t count);

// The arc length over [0, 1] with K(n).
float spline_length(Points points);

// The arc length over [0, t clamped to [0, 1]] with K(n); NaN for NaN t.
float spline_arc_length_to(Points points, float t);

// The parameter at arc distance s from the start (s clamped to [0, length]); 0 when the length
// is at most 2^-23; NaN for NaN s; empty when the length is NaN.
std::optional<float> spline_t_at_distance(Points points, float s);

// spline_point at spline_t_at_distance(s); empty when the length is NaN.
std::optional<Vec3f> spline_point_at_distance(Points points, float s);

}  // namespace curlavon
