/*
 * Compares nearest-point and range records within a tolerance and clamps a parameter to a range,
 * without changing any record.
 */
#include "curve/results.h"

namespace curlavon {

namespace {

// Equal infinities differ by NaN, so interval_all() does not match itself.
bool within(float a, float b, float m) { return m >= std::fabs(a - b); }

}  // namespace

bool nearest_abs_diff_eq(const Nearest& a, const Nearest& b, float m) {
  return within(a.t, b.t, m) && within(a.point.x, b.point.x, m) && within(a.point.y, b.point.y, m) &&
         within(a.point.z, b.point.z, m) && within(a.dist_sq, b.dist_sq, m);
}

std::optional<float> interval_clamp(const Interval& i, float t) {
  // Negated so that a NaN bound is rejected along with a reversed range.
  if (!(i.min <= i.max)) return std::nullopt;
  if (t < i.min) return i.min;
  if (t > i.max) return i.max;
  return t;
}

bool interval_abs_diff_eq(const Interval& a, const Interval& b, float m) {
  return within(a.min, b.min, m) && within(a.max, b.max, m);
}

}  // namespace curlavon
