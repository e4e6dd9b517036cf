// The two result records of the curves: the nearest point of a query and a parameter range.
// Neither validates its values: a range may be reversed or hold NaN, a distance may be negative.
#pragma once

#include <cmath>
#include <limits>
#include <optional>

#include "geom/vec3f.h"

namespace curlavon {

using vrell::Vec3f;

// The closest curve point to a query: its parameter, the point and the squared distance.
struct Nearest {
  float t;
  Vec3f point;
  float dist_sq;
};

// The closed range [min, max].
struct Interval {
  float min;
  float max;
};

// The square root of dist_sq taken in f32 (a curve's distance(query)).
inline float nearest_distance_f32(const Nearest& n) { return std::sqrt(n.dist_sq); }

// The square root of dist_sq widened to f64 first (Nearest.distance()).
inline double nearest_distance_f64(const Nearest& n) { return std::sqrt(double(n.dist_sq)); }

// True when m >= |a - b| for t, point x, y, z and dist_sq in turn; NaN anywhere gives false.
bool nearest_abs_diff_eq(const Nearest& a, const Nearest& b, float m);

inline Interval interval_unit() { return {0.0f, 1.0f}; }
inline Interval interval_all() {
  return {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
}

// (s * (max - min)) + min, each step rounded; s outside [0, 1] extrapolates.
inline float interval_lerp(const Interval& i, float s) { return s * (i.max - i.min) + i.min; }

// max - min, negative for a reversed range.
inline float interval_span(const Interval& i) { return i.max - i.min; }

// t limited to [min, max] (NaN t stays NaN); empty when the range is reversed or has a NaN
// bound, for which no clamp is defined.
std::optional<float> interval_clamp(const Interval& i, float t);

// min <= t <= max, both ends inclusive; false for a NaN t or bound.
inline bool interval_contains(const Interval& i, float t) { return i.min <= t && t <= i.max; }

// Both bounds finite (neither infinite nor NaN).
inline bool interval_is_finite(const Interval& i) { return std::isfinite(i.min) && std::isfinite(i.max); }

// True when m >= |a - b| for min and then max; NaN anywhere gives false.
bool interval_abs_diff_eq(const Interval& a, const Interval& b, float m);

}  // namespace curlavon
