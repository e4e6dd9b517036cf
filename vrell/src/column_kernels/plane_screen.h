// The plane that the plane form of the bounding-sphere screen measures against, for baseline
// and per-set units alike.
//
// The exact tests of the plane families measure heights along the normal as given, so an
// element inside a bounding sphere of radius r reaches down to dot(n, c) - |n| r, while the
// screen (dot(n, c) - r) - d <= 0 subtracts r alone. Screening against the plane scaled to a
// unit normal, (n / |n|, d / |n|) when |n| > 1, is the screen widened to r * max(1, |n|) without
// a product per row: it never rejects an element whose exact test accepts it, for any normal
// length, while the bounds enclose their elements. A normal with |n|^2 <= 1 + 2^-23 (every unit
// normal narrowed from f64 has one) has |n| = 1 in f32, so the plane and its screen keep their
// bits. A normal too long for |n|^2 to be finite gives the plane that every row with finite
// bounds passes.
#pragma once

#include <cmath>
#include <limits>

#include "shapes/records.h"

namespace vrell {

inline Plane plane_screen_form(const Plane& plane) {
  const Vec3f n = plane.normal;
  const float nn = length_squared(n);
  if (!(nn > 1.0f)) return plane;  // |n| <= 1, or a NaN normal, which fails every screen as it is
  const float w = std::sqrt(nn);
  if (!(w < std::numeric_limits<float>::infinity())) return {{0, 0, 0}, std::numeric_limits<float>::infinity()};
  return {{n.x / w, n.y / w, n.z / w}, plane.d / w};
}

}  // namespace vrell
