// Helpers of the convex-set tests: point and plane arrays that end at an unreadable page, and
// random inputs that mix ordinary values with the float edge values.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "differential.h"
#include "geom/vec3f.h"
#include "shapes/records.h"

namespace convex_test {

using vrell::Plane;
using vrell::Vec3f;

// n points whose last one ends where an unreadable page begins.
class GuardedPoints {
 public:
  explicit GuardedPoints(std::size_t n) : floats_(3 * n), n_(n) {}
  explicit GuardedPoints(const std::vector<Vec3f>& points) : GuardedPoints(points.size()) {
    for (std::size_t i = 0; i < n_; ++i) data()[i] = points[i];
  }
  Vec3f* data() { return reinterpret_cast<Vec3f*>(floats_.data()); }
  std::size_t size() const { return n_; }

 private:
  kelvanor_test::GuardedFloats floats_;
  std::size_t n_;
};

// n plane records whose last one ends where an unreadable page begins.
class GuardedPlanes {
 public:
  explicit GuardedPlanes(const std::vector<Plane>& planes) : floats_(4 * planes.size()), n_(planes.size()) {
    for (std::size_t i = 0; i < n_; ++i) data()[i] = planes[i];
  }
  Plane* data() { return reinterpret_cast<Plane*>(floats_.data()); }
  std::size_t size() const { return n_; }

 private:
  kelvanor_test::GuardedFloats floats_;
  std::size_t n_;
};

// A coordinate: mostly ordinary in [-scale, scale], now and then an edge value (NaN, an
// infinity, a signed zero, a subnormal, a huge value) when `special` is set.
inline float coordinate(kelvanor_test::FloatSource& src, float scale, bool special) {
  if (special && src.bits() % 8 == 0) return src.next();
  return src.ordinary(-scale, scale);
}

inline Vec3f point(kelvanor_test::FloatSource& src, float scale, bool special) {
  const float x = coordinate(src, scale, special), y = coordinate(src, scale, special);
  return {x, y, coordinate(src, scale, special)};
}

inline std::vector<Vec3f> points(kelvanor_test::FloatSource& src, std::size_t n, float scale, bool special) {
  std::vector<Vec3f> v(n);
  for (Vec3f& p : v) p = point(src, scale, special);
  return v;
}

// -0 read as +0: the instances may differ in the sign of a zero extreme.
inline float unsigned_zero(float x) { return x == 0.0f ? 0.0f : x; }

// The bits of x with every NaN as one pattern and -0 as +0, for comparing lists of results
// that may hold NaN (copied through from NaN inputs).
inline std::uint32_t canonical_bits(float x) {
  if (x != x) return 0x7FC00000u;
  return std::bit_cast<std::uint32_t>(unsigned_zero(x));
}

}  // namespace convex_test
