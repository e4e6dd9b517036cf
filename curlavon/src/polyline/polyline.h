// The piecewise-linear curve through its points P[0] .. P[n-1]: every segment covers the same
// parameter span 1 / (n-1) whatever its length, so the speed is constant on each segment.
// All arithmetic is f32.
#pragma once

#include <optional>
#include <vector>

#include "curve/results.h"
#include "curve/uniform_parameter.h"
#include "shapes/records.h"

namespace curlavon {

// Any count of points, non-finite coordinates included.
struct Polyline {
  std::vector<Vec3f> points;
};

// P[k+1] s + P[k] (1 - s) on the segment of t; (0, 0, 0) for n = 0, P[0] for n = 1.
Vec3f polyline_point(Points points, float t);

// (P[k+1] - P[k]) (n-1) of the segment of t (at an inner point, the segment starting there);
// zero for n <= 1.
Vec3f polyline_velocity(Points points, float t);

// Always (0, 0, 0).
Vec3f polyline_acceleration(Points points, float t);

// The frame rules on polyline_velocity and a zero acceleration: the segment's direction,
// a zero normal and binormal, curvature 0 (NaN for a non-finite velocity).
Vec3f polyline_tangent(Points points, float t);
Vec3f polyline_normal(Points points, float t);
Vec3f polyline_binormal(Points points, float t);
float polyline_curvature(Points points, float t);

// The segment lengths summed in order from -0.0: -0.0 for n <= 1.
float polyline_length(Points points);

// The lengths of the segments before the segment of t clamped to [0, 1], summed from +0.0,
// plus that segment's length times s; +0.0 for n <= 1, NaN for NaN t.
float polyline_arc_length_to(Points points, float t);

// The parameter at arc distance s (clamped to [0, length]): the first segment whose running
// end reaches s (the last one otherwise) and the fraction of it, 0 on a segment of length at
// most 2^-23. 0 for n <= 1; NaN for NaN s; empty when the length is NaN.
std::optional<float> polyline_t_at_distance(Points points, float s);

// polyline_point at polyline_t_at_distance(s); empty when the length is NaN.
std::optional<Vec3f> polyline_point_at_distance(Points points, float s);

// The closest point over the segments, each projected with its parameter clamped to [0, 1]
// (a segment with squared length at most 2^-23 counts as its start); the earliest of equal
// distances wins and NaN never does. {0, (0,0,0), +inf} for n = 0; {0, P[0], +inf} when every
// distance is NaN.
Nearest polyline_nearest(Points points, Vec3f query);

// The vertices of the part between t0 and t1, as spline_subcurve with polyline_point: it traces
// the source exactly.
std::vector<Vec3f> polyline_subcurve(Points points, float t0, float t1);

// The n-1 segments (P[i], P[i+1]) in order; none for n <= 1.
std::vector<vrell::LineSegment> polyline_segments(Points points);

}  // namespace curlavon
