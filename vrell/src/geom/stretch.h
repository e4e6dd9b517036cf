// How much a linear map can lengthen a vector, for the bounds of members that a map moves or
// whose frame is not orthonormal: an upper bound of the largest singular value, computed in f64
// and rounded up to f32.
#pragma once

#include <cmath>

#include "geom/vec3f.h"

namespace vrell {

// The slack of the rigidity rule below: every entry of m^T m within this of the identity's.
inline constexpr double kRigidSlack = 0x1p-19;

// The rigidity rule of n columns (n = 2 or 3): every entry of m^T m within 2^-19 of the
// identity's, the dot products in f32 (their rounding, some 2^-22 for unit columns, is far below
// that slack); NaN and infinities fail.
template <int n>
bool columns_keep_lengths(const Vec3f (&columns)[n]) {
  bool keeps = true;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      keeps = keeps & (std::fabs(dot(columns[i], columns[j]) - (i == j ? 1.0f : 0.0f)) <= float(kRigidSlack));
  return keeps;
}

// The rigidity rule below alone: whether stretch_bound(m) is exactly 1. Inline, and asked by
// stretch_bound before its general case: a box's bounds row asks it whenever the box is made or
// moved.
inline bool keeps_lengths(const Mat3f& m) {
  const Vec3f columns[3] = {m.c0, m.c1, m.c2};
  return columns_keep_lengths(columns);
}

// stretch_bound by the general case alone (any m; the rule is asked again first).
float stretch_bound_of_stretching(const Mat3f& m);

// 1 exactly when m keeps lengths up to f32 rounding (every entry of m^T m, in f32, within 2^-19 of
// the identity's; a rotation matrix built in f64 and narrowed is one), so that a radius multiplied by
// it keeps its bits. Otherwise a value s with |m v| <= s |v| for every v, at most about 2 % above
// the largest singular value (exact up to rounding for a rotation times a uniform scale); 0 for
// the zero matrix, +infinity when an entry is infinite and NaN when one is NaN.
inline float stretch_bound(const Mat3f& m) { return keeps_lengths(m) ? 1.0f : stretch_bound_of_stretching(m); }

// How far m is from keeping lengths: the largest row sum of |m^T m - I| from the exact products in
// f64 (up to the rounding of two sums per entry), so that every singular value s of m has
// |s^2 - 1| at most this (the eigenvalues of m^T m lie in its Gershgorin discs). 0 for the
// identity, NaN for a NaN entry, +infinity or NaN for an infinite one.
double gram_excess(const Mat3f& m);

// The same for the 3x2 frame (u, v), the map (x, y) -> x u + y v, taken with a third, unit column
// orthogonal to both (so never below 1).
float stretch_bound(Vec3f u, Vec3f v);

// The same for v -> rotate(q, v), which lengthens every vector by |q|^2: 1 when |q|^2 is within
// 2^-19 of 1, else |q|^2 rounded up (NaN for a NaN component).
float stretch_bound(const Quatf& q);

}  // namespace vrell
