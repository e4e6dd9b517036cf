// Point distance, box overlap, line-range overlap and tolerance comparison of cuboid records,
// against f64 geometry computed another way (corner projections, a signed-distance search).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "cuboid/pair_tests.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;

using D3 = std::array<double, 3>;
D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }
double dot3(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 cross3(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

const Vec3f kIdentity[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

Cuboid make_box(Vec3f center, const Vec3f (&axes)[3], Vec3f h) {
  Cuboid b{center, {axes[0], axes[1], axes[2]}, h, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

// A box with axes from a random rotation (f64, then narrowed), or the world axes.
Cuboid random_box(std::mt19937& rng, float where, float size, bool aligned) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec3f axes[3] = {kIdentity[0], kIdentity[1], kIdentity[2]};
  if (!aligned) {
    double q[4];
    double n = 0;
    do {
      for (double& c : q) c = u(rng);
      n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    } while (n < 0.1);
    const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                            {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                            {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    for (int k = 0; k < 3; ++k) axes[k] = {float(m[k][0]), float(m[k][1]), float(m[k][2])};
  }
  std::uniform_real_distribution<float> pos(0.05f, 1.0f);
  return make_box(vrell_test::random_point(rng, where), axes, {size * pos(rng), size * pos(rng), size * pos(rng)});
}

std::array<D3, 8> corners(const Cuboid& b) {
  std::array<D3, 8> out;
  const double h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  for (int i = 0; i < 8; ++i) {
    D3 p = wide(b.center);
    for (int k = 0; k < 3; ++k) {
      const double s = (i >> k) & 1 ? h[k] : -h[k];
      const D3 a = wide(b.axes[k]);
      for (int j = 0; j < 3; ++j) p[j] += s * a[j];
    }
    out[i] = p;
  }
  return out;
}

// The largest gap between the two boxes' corner projections over the fifteen candidate axes,
// each axis normalised: positive when some axis separates the boxes.
double separation(const Cuboid& a, const Cuboid& b) {
  std::array<D3, 15> axes;
  int n = 0;
  for (int k = 0; k < 3; ++k) axes[n++] = wide(a.axes[k]);
  for (int k = 0; k < 3; ++k) axes[n++] = wide(b.axes[k]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[n++] = cross3(wide(a.axes[i]), wide(b.axes[j]));
  const std::array<D3, 8> ca = corners(a), cb = corners(b);
  double best = -inf;
  for (const D3& axis : axes) {
    const double len = std::sqrt(dot3(axis, axis));
    if (len < 1e-6) continue;
    double a_lo = inf, a_hi = -inf, b_lo = inf, b_hi = -inf;
    for (const D3& p : ca) a_lo = std::min(a_lo, dot3(p, axis) / len), a_hi = std::max(a_hi, dot3(p, axis) / len);
    for (const D3& p : cb) b_lo = std::min(b_lo, dot3(p, axis) / len), b_hi = std::max(b_hi, dot3(p, axis) / len);
    best = std::max(best, std::max(b_lo - a_hi, a_lo - b_hi));
  }
  return best;
}

// Signed distance from p to the box in f64: negative inside.
double box_signed_distance(const Cuboid& b, const D3& p) {
  const D3 c = wide(b.center);
  const D3 w{p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  double outside = 0, inside = -inf;
  for (int k = 0; k < 3; ++k) {
    const double e = std::fabs(dot3(w, wide(b.axes[k]))) - h[k];
    outside += e > 0 ? e * e : 0;
    inside = std::max(inside, e);
  }
  return inside > 0 ? std::sqrt(outside) : inside;
}

TEST(CuboidPointDistSq, InsideOnAxesAndAlignedShortcut) {
  const Cuboid unit = make_box({1, 2, 3}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {1, 1, 1});
  const Vec3f a0 = unit.axes[0], a1 = unit.axes[1];
  EXPECT_EQ(cuboid_point_dist_sq(unit, unit.center), 0.0f);
  EXPECT_EQ(cuboid_point_dist_sq(unit, add(unit.center, scale(a0, 3))), 4.0f);
  EXPECT_EQ(cuboid_point_dist_sq(unit, add(add(unit.center, scale(a0, 2)), scale(a1, 2))), 2.0f);
  // Axis-aligned with doubled axes: measured against [c - h, c + h]; without the flag, against
  // the projections on the doubled axes.
  Cuboid doubled = make_box({0, 0, 0}, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {1, 1, 1});
  ASSERT_TRUE(doubled.axis_aligned);
  EXPECT_EQ(cuboid_point_dist_sq(doubled, {3, 0, 0}), 4.0f);
  doubled.axis_aligned = false;
  EXPECT_EQ(cuboid_point_dist_sq(doubled, {3, 0, 0}), 25.0f);
  // A NaN excess adds nothing.
  EXPECT_EQ(cuboid_point_dist_sq(make_box({0, 0, 0}, kIdentity, {nan, 1, 1}), {5, 3, 0}), 4.0f);
}

TEST(CuboidPointDistSq, RandomBoxesAgainstF64) {
  std::mt19937 rng(4);
  for (int n = 0; n < 2000; ++n) {
    const Cuboid box = random_box(rng, 10, 3, n % 3 == 0);
    const Vec3f p = add(box.center, vrell_test::random_point(rng, 8));
    const double sd = box_signed_distance(box, wide(p));
    const double want = sd > 0 ? sd * sd : 0;
    EXPECT_NEAR(cuboid_point_dist_sq(box, p), want, 1e-5 * (1 + want)) << n;
  }
}

TEST(CuboidVsCuboid, TouchingEdgeToEdgeAndNaN) {
  const Cuboid a = make_box({0, 0, 0}, kIdentity, {1, 2, 3});
  const Cuboid touching = make_box({3, 0, 0}, kIdentity, {2, 1, 1});
  EXPECT_TRUE(cuboid_vs_cuboid(a, touching));
  EXPECT_TRUE(cuboid_vs_cuboid(touching, a));
  const Cuboid apart = make_box({std::nextafter(3.0f, 4.0f), 0, 0}, kIdentity, {2, 1, 1});
  EXPECT_FALSE(cuboid_vs_cuboid(a, apart));
  EXPECT_FALSE(cuboid_vs_cuboid(a, make_box({0, 0, 0}, kIdentity, {nan, 1, 1})));  // the flag path fails NaN

  // Edge to edge: A turned 45 degrees about y has an edge along y at x = sqrt 2; B turned 45
  // degrees about z has an edge along z at x = c - sqrt 2. Only their cross product, the x axis,
  // separates them.
  const float h = std::sqrt(0.5f), r2 = std::sqrt(2.0f);
  const Cuboid ea = make_box({0, 0, 0}, {{h, 0, -h}, {0, 1, 0}, {h, 0, h}}, {1, 1, 1});
  for (const float gap : {0.02f, -0.02f}) {
    const Cuboid eb = make_box({2 * r2 + gap, 0, 0}, {{h, h, 0}, {-h, h, 0}, {0, 0, 1}}, {1, 1, 1});
    EXPECT_EQ(cuboid_vs_cuboid(ea, eb), gap < 0) << gap;
    EXPECT_EQ(cuboid_vs_cuboid(eb, ea), gap < 0) << gap;
    EXPECT_EQ(separation(ea, eb) > 0, gap > 0);
  }

  // A NaN axis makes every axis test it enters fail to separate, and a box holding one has no
  // bounding sphere to reject by: far along x only such axes could separate the boxes, so they
  // touch; far along y the finite axis (0, 1, 0) of B separates them.
  Cuboid broken = make_box({0.5f, 0, 0}, {{nan, 0, 0}, {0, 1, 0}, {0, 0.5f, 1}}, {1, 1, 1});
  EXPECT_TRUE(cuboid_vs_cuboid(a, broken));
  broken.center = {10, 0, 0};
  EXPECT_TRUE(cuboid_vs_cuboid(a, broken));
  EXPECT_TRUE(cuboid_vs_cuboid(broken, a));
  broken.center = {0, 10, 0};
  EXPECT_FALSE(cuboid_vs_cuboid(a, broken));
  EXPECT_FALSE(cuboid_vs_cuboid(broken, a));
}

TEST(CuboidVsCuboid, RandomPairsAgainstCornerProjections) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int checked = 0, overlapping = 0;
  for (int n = 0; n < 20000; ++n) {
    const float size = std::pow(10.0f, -2.0f + 4.0f * u(rng));
    const Cuboid a = random_box(rng, 0, size, n % 4 == 0);
    Cuboid b = random_box(rng, 1.5f * size, size, n % 4 == 0 || n % 7 == 0);
    if (n % 5 == 0) std::copy(std::begin(a.axes), std::end(a.axes), b.axes);  // parallel edges
    b.axis_aligned = derive_axis_aligned(b.axes);
    const double gap = separation(a, b);
    if (std::fabs(gap) < 1e-3 * size) continue;  // too near the boundary for f32
    ++checked;
    overlapping += gap < 0;
    EXPECT_EQ(cuboid_vs_cuboid(a, b), gap < 0) << n << " gap " << gap;
    EXPECT_EQ(cuboid_vs_cuboid(b, a), gap < 0) << n << " gap " << gap;
  }
  EXPECT_GT(checked, 15000);
  EXPECT_GT(overlapping, checked / 10);
  EXPECT_LT(overlapping, checked * 9 / 10);
}

TEST(LineRangeVsCuboid, PointsFacesAndRanges) {
  const Cuboid box = make_box({0, 0, 0}, kIdentity, {1, 1, 1});
  EXPECT_TRUE(line_range_vs_cuboid({0.5f, 0, 0}, {0, 0, 0}, box, -inf, inf));  // a point inside
  EXPECT_TRUE(line_range_vs_cuboid({0.5f, 0, 0}, {0, 0, 0}, box, 3, 3));
  EXPECT_FALSE(line_range_vs_cuboid({2, 0, 0}, {0, 0, 0}, box, -inf, inf));   // a point outside
  EXPECT_FALSE(line_range_vs_cuboid({0, 0, 0}, {1, 0, 0}, box, 1, 0));        // s0 > s1 on entry
  EXPECT_TRUE(line_range_vs_cuboid({-3, 0, 0}, {1, 0, 0}, box, 0, 2));        // touches the face x = -1
  EXPECT_FALSE(line_range_vs_cuboid({-3, 0, 0}, {1, 0, 0}, box, 0, 1.9f));
  EXPECT_TRUE(line_range_vs_cuboid({-3, 1, 0}, {1, 0, 0}, box, 0, inf));      // grazes along a face
  EXPECT_FALSE(line_range_vs_cuboid({-3, 2, 0}, {1, 0, 0}, box, -inf, inf));  // parallel, beside
  EXPECT_FALSE(line_range_vs_cuboid({3, 0, 0}, {1, 0, 0}, box, 0, inf));      // ray pointing away
  EXPECT_TRUE(line_range_vs_cuboid({3, 0, 0}, {1, 0, 0}, box, -inf, inf));    // its line
}

TEST(LineRangeVsCuboid, RandomRangesAgainstASignedDistanceSearch) {
  std::mt19937 rng(6);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const struct {
    float s0, s1;
  } ranges[] = {{-inf, inf}, {0, inf}, {0, 1}};
  int checked = 0, hits = 0;
  for (int n = 0; n < 6000; ++n) {
    const Cuboid box = random_box(rng, 0, 2, n % 3 == 0);
    const Vec3f p = vrell_test::random_point(rng, 2.5f), d = vrell_test::random_point(rng, 4);
    const auto& r = ranges[n % 3];
    // The signed distance along the range is convex: search the window around the point of
    // the line nearest the centre that holds its minimum.
    const D3 pw = wide(p), dw = wide(d);
    const double dd = dot3(dw, dw);
    const D3 to_c{box.center.x - pw[0], box.center.y - pw[1], box.center.z - pw[2]};
    const double sc = dot3(to_c, dw) / dd, reach = 2 * (std::sqrt(dot3(to_c, to_c)) + 6) / std::sqrt(dd);
    double lo = std::clamp(sc - reach, double(r.s0), double(r.s1));
    double hi = std::clamp(sc + reach, double(r.s0), double(r.s1));
    const auto f = [&](double s) {
      return box_signed_distance(box, {pw[0] + s * dw[0], pw[1] + s * dw[1], pw[2] + s * dw[2]});
    };
    for (int k = 0; k < 200; ++k) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (f(m1) < f(m2)) hi = m2; else lo = m1;
    }
    const double best = f((lo + hi) / 2);
    if (std::fabs(best) < 1e-3) continue;
    ++checked;
    hits += best < 0;
    EXPECT_EQ(line_range_vs_cuboid(p, d, box, r.s0, r.s1), best < 0) << n << " best " << best;
  }
  EXPECT_GT(checked, 5500);
  EXPECT_GT(hits, checked / 10);
  EXPECT_LT(hits, checked * 9 / 10);
}

TEST(CuboidAbsDiffEq, FifteenNumbersWithinTheMargin) {
  const Cuboid a = make_box({1, 2, 3}, kIdentity, {1, 2, 3});
  EXPECT_TRUE(cuboid_abs_diff_eq(a, a, 0));
  Cuboid flag = a;
  flag.axis_aligned = false;
  EXPECT_TRUE(cuboid_abs_diff_eq(a, flag, 0));  // the flag is not compared
  for (int field = 0; field < 15; ++field) {
    Cuboid b = a;
    float* numbers[15] = {&b.center.x,  &b.center.y,  &b.center.z,  &b.axes[0].x, &b.axes[0].y,
                          &b.axes[0].z, &b.axes[1].x, &b.axes[1].y, &b.axes[1].z, &b.axes[2].x,
                          &b.axes[2].y, &b.axes[2].z, &b.half_extents.x, &b.half_extents.y, &b.half_extents.z};
    *numbers[field] += 0.25f;
    EXPECT_TRUE(cuboid_abs_diff_eq(a, b, 0.25f)) << field;
    EXPECT_FALSE(cuboid_abs_diff_eq(a, b, 0.2f)) << field;
    *numbers[field] = nan;
    EXPECT_FALSE(cuboid_abs_diff_eq(b, b, 1e30f)) << field;
  }
}

}  // namespace
