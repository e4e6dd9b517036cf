// What all curves share: the frame rules, the result records, the box, the tolerance
// comparison and the point maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "curve/control_points.h"
#include "curve/frame.h"
#include "curve/point_maps.h"
#include "curve/results.h"
#include "curve_test_util.h"

namespace {

using curlavon::Interval;
using curlavon::Nearest;
using curlavon_test::same_bits;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
constexpr Vec3f zero{0.0f, 0.0f, 0.0f};

TEST(Frame, NormalizeOrZeroNeedsAFiniteNonZeroLength) {
  const struct {
    Vec3f v, want;
  } cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, 0, 0}, zero},
      {{1e-30f, 0, 0}, zero},   // the squared length underflows to 0
      {{1e20f, 0, 0}, zero},    // the squared length overflows
      {{inf, 0, 0}, zero},
      {{nan, 1, 0}, zero},
  };
  for (const auto& c : cases) EXPECT_TRUE(same_bits(curlavon::normalize_or_zero(c.v), c.want)) << c.v.x;
  // A subnormal squared length still gives a direction, rounded at subnormal precision.
  EXPECT_TRUE(curlavon_test::near(curlavon::normalize_or_zero({1e-20f, 0, 0}), {1, 0, 0}, 1e-5f));
}

TEST(Frame, TangentNormalBinormalCurvature) {
  const struct {
    Vec3f v, a, t, n, b;
    float k;
  } cases[] = {
      // A circle of radius 1/2 at unit speed.
      {{1, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0f},
      // The tangential part of the acceleration does not count.
      {{0, 0, 2}, {3, 0, 5}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0.75f},
      // No velocity: the normal is the unit acceleration, the curvature 0.
      {{0, 0, 0}, {0, -4, 0}, zero, {0, -1, 0}, zero, 0.0f},
      // No acceleration: no normal, no binormal.
      {{0, 2, 0}, zero, {0, 1, 0}, zero, zero, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_bits(curlavon::frame_tangent(c.v), c.t)) << c.v.x << " " << c.v.z;
    EXPECT_TRUE(same_bits(curlavon::frame_normal(c.v, c.a), c.n)) << c.v.x << " " << c.v.z;
    EXPECT_TRUE(curlavon::frame_binormal(c.v, c.a) == c.b) << c.v.x << " " << c.v.z;
    EXPECT_EQ(curlavon::frame_curvature(c.v, c.a), c.k) << c.v.x << " " << c.v.z;
  }
  // Below 2^-23 of speed there is no curvature, whatever the acceleration.
  EXPECT_EQ(curlavon::frame_curvature({1e-7f, 0, 0}, {0, 1e30f, 0}), 0.0f);
  EXPECT_GT(curlavon::frame_curvature({1.2e-7f, 0, 0}, {0, 1, 0}), 0.0f);
}

TEST(Results, IntervalArithmetic) {
  const Interval unit = curlavon::interval_unit(), all = curlavon::interval_all();
  EXPECT_EQ(curlavon::interval_lerp(unit, 0.25f), 0.25f);
  EXPECT_EQ(curlavon::interval_lerp({2, 4}, -1.0f), 0.0f);
  EXPECT_EQ(curlavon::interval_lerp({2, 4}, 1.5f), 5.0f);
  EXPECT_EQ(curlavon::interval_span(all), inf);
  EXPECT_EQ(curlavon::interval_span({3, 1}), -2.0f);
  EXPECT_FALSE(curlavon::interval_is_finite(all));
  EXPECT_FALSE(curlavon::interval_is_finite({nan, 1}));
  EXPECT_TRUE(curlavon::interval_is_finite(unit));
  const struct {
    Interval i;
    float t;
    bool in;
  } contains[] = {{unit, 0.0f, true}, {unit, 1.0f, true}, {unit, nan, false}, {{3, 1}, 2.0f, false},
                  {{nan, 1}, 0.5f, false}, {all, inf, true}};
  for (const auto& c : contains) EXPECT_EQ(curlavon::interval_contains(c.i, c.t), c.in) << c.t;
}

TEST(Results, IntervalClampIsRefusedWithoutAnOrderedRange) {
  EXPECT_EQ(curlavon::interval_clamp({0, 1}, -3.0f), 0.0f);
  EXPECT_EQ(curlavon::interval_clamp({0, 1}, 7.0f), 1.0f);
  EXPECT_EQ(curlavon::interval_clamp({0, 1}, 0.25f), 0.25f);
  EXPECT_EQ(curlavon::interval_clamp({2, 2}, 7.0f), 2.0f);
  EXPECT_TRUE(std::isnan(*curlavon::interval_clamp({0, 1}, nan)));
  for (const Interval bad : {Interval{3, 1}, Interval{nan, 1}, Interval{0, nan}, Interval{inf, -inf}})
    EXPECT_FALSE(curlavon::interval_clamp(bad, 0.5f).has_value()) << bad.min << " " << bad.max;
}

TEST(Results, ToleranceComparisonsAndDistances) {
  EXPECT_TRUE(curlavon::interval_abs_diff_eq({0, 1}, {0.05f, 1}, 0.1f));
  EXPECT_FALSE(curlavon::interval_abs_diff_eq({0, 1}, {0.05f, 1}, 0.01f));
  EXPECT_TRUE(curlavon::interval_abs_diff_eq({0, 1}, {0, 1}, 0.0f));
  EXPECT_FALSE(curlavon::interval_abs_diff_eq({0, 1}, {0, 1}, nan));
  EXPECT_FALSE(curlavon::interval_abs_diff_eq({nan, 1}, {nan, 1}, inf));
  const Nearest n{0.5f, {1, 2, 3}, 4};
  EXPECT_TRUE(curlavon::nearest_abs_diff_eq(n, n, 0.0f));
  EXPECT_TRUE(curlavon::nearest_abs_diff_eq(n, {0.5f, {1, 2, 3.25f}, 4}, 0.25f));
  EXPECT_FALSE(curlavon::nearest_abs_diff_eq(n, {0.5f, {1, 2, 3}, 4.5f}, 0.25f));
  EXPECT_FALSE(curlavon::nearest_abs_diff_eq({nan, {1, 2, 3}, 4}, {nan, {1, 2, 3}, 4}, inf));
  EXPECT_EQ(curlavon::nearest_distance_f64(n), 2.0);
  EXPECT_EQ(curlavon::nearest_distance_f32(n), 2.0f);
  EXPECT_TRUE(std::isnan(curlavon::nearest_distance_f64({0, zero, -1})));
  EXPECT_EQ(curlavon::nearest_distance_f32({0, zero, inf}), inf);
  // The f64 root of the widened value and the f32 root can differ in the last digits.
  EXPECT_EQ(curlavon::nearest_distance_f64({0, zero, 2.0f}), std::sqrt(2.0));

  const std::vector<Vec3f> a{{1, 2, 3}, {4, 5, 6}}, b{{1, 2, 3.5f}, {4, 5, 6}};
  EXPECT_TRUE(curlavon::points_abs_diff_eq(a, b, 0.5f));
  EXPECT_FALSE(curlavon::points_abs_diff_eq(a, b, 0.25f));
  EXPECT_FALSE(curlavon::points_abs_diff_eq(a, std::vector<Vec3f>{a[0]}, inf));
  EXPECT_TRUE(curlavon::points_abs_diff_eq({}, {}, nan));
  const std::vector<Vec3f> c{{1, nan, 3}};
  EXPECT_FALSE(curlavon::points_abs_diff_eq(c, c, inf));
}

TEST(ControlPoints, BoxOfThePoints) {
  EXPECT_FALSE(curlavon::curve_aabb({}).has_value());
  const std::vector<Vec3f> pts{{0, 0, 0}, {1, 2, 0}, {2, 0, -1}};
  const vrell::Cuboid box = *curlavon::curve_aabb(pts);
  EXPECT_TRUE(same_bits(box.center, {1, 1, -0.5f}));
  EXPECT_TRUE(same_bits(box.half_extents, {1, 1, 0.5f}));
  EXPECT_TRUE(same_bits(box.axes[0], {1, 0, 0}));
  EXPECT_TRUE(same_bits(box.axes[1], {0, 1, 0}));
  EXPECT_TRUE(same_bits(box.axes[2], {0, 0, 1}));
  EXPECT_TRUE(box.axis_aligned);
  // A NaN replaces the running bounds and is replaced by the next point's coordinate.
  const vrell::Cuboid mid = *curlavon::curve_aabb(std::vector<Vec3f>{{1, 0, 0}, {nan, 0, 0}, {3, 0, 0}});
  EXPECT_EQ(mid.center.x, 3.0f);
  EXPECT_EQ(mid.half_extents.x, 0.0f);
  const vrell::Cuboid last = *curlavon::curve_aabb(std::vector<Vec3f>{{1, 0, 0}, {3, 0, 0}, {nan, 0, 0}});
  EXPECT_TRUE(std::isnan(last.center.x));
  EXPECT_EQ(last.center.y, 0.0f);
}

TEST(PointMaps, QuaternionMatrixAndTheMotions) {
  // Half a turn about x: (x, y, z) -> (x, -y, -z) with +0 for a zero coordinate.
  std::vector<Vec3f> pts{{1, 0, -2}, {0, 3, 0}, {-0.0f, -0.0f, -0.0f}};
  curlavon::rotate_points_quat(pts, {1, 0, 0, 0});
  EXPECT_TRUE(same_bits(pts[0], {1, 0, 2}));
  EXPECT_TRUE(same_bits(pts[1], {0, -3, 0}));
  EXPECT_TRUE(same_bits(pts[2], {0, 0, 0}));
  // (0, 0, 0, 2) is not normalised, and its matrix is the identity.
  const vrell::Mat3f id = curlavon::quat_matrix({0, 0, 0, 2});
  EXPECT_TRUE(same_bits(id.c0, {1, 0, 0}) && same_bits(id.c1, {0, 1, 0}) && same_bits(id.c2, {0, 0, 1}));
  // (0, 0, 2, 0): not a scaled rotation (the diagonal is 1 - 8 = -7, -7, 1).
  const vrell::Mat3f odd = curlavon::quat_matrix({0, 0, 2, 0});
  EXPECT_TRUE(same_bits(odd.c0, {-7, 0, 0}) && same_bits(odd.c1, {0, -7, 0}) && same_bits(odd.c2, {0, 0, 1}));

  std::vector<Vec3f> m{{-0.0f, 1, 2}};
  curlavon::rotate_points_mat(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_TRUE(same_bits(m[0], {0, 1, 2}));  // the zero translation turns -0 into +0
  std::vector<Vec3f> t{{1, 2, 3}};
  curlavon::transform_points(t, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}, {10, 20, 30}});
  EXPECT_TRUE(same_bits(t[0], {8, 21, 36}));
  curlavon::translate_points(t, {-8, 1, 0.5f});
  EXPECT_TRUE(same_bits(t[0], {0, 22, 36.5f}));
  curlavon::scale_points(t, -1.0f);
  EXPECT_TRUE(same_bits(t[0], {-0.0f, -22, -36.5f}));
  curlavon::scale_points(t, 0.0f);
  EXPECT_TRUE(t[0] == zero);
  std::vector<Vec3f> r{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  curlavon::reverse_points(r);
  EXPECT_EQ(r, (std::vector<Vec3f>{{3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
  std::vector<Vec3f> none;
  curlavon::rotate_points_quat(none, {0, 0, 0, 1});
  EXPECT_TRUE(none.empty());
}

}  // namespace
