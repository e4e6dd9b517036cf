// The Catmull-Rom spline kernels on the cases whose answers are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "curve_test_util.h"
#include "spline/spline.h"

namespace {

using curlavon::Nearest;
using curlavon_test::near;
using curlavon_test::same_bits;
using vrell::Vec3f;

// Runs the Catmull-Rom kernels on curves simple enough to solve by hand: no points, one point, a
// straight pair, evenly spaced points, and a few shapes for cutting and searching. Results that
// clamping, copying or a fallback fixes exactly are compared by bits; those that pass through
// integration, a search or rounding get a tolerance. Several tests use spline_point as the
// reference for other kernels, so its own checks are the ones to look at first when many fail
// together.
constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
constexpr Vec3f zero{0.0f, 0.0f, 0.0f};

TEST(Spline, EmptyAndSinglePointCurves) {
  const std::vector<Vec3f> none;
  const std::vector<Vec3f> one{{1.5f, -2.0f, 3.0f}};
  // With fewer than two points the result does not depend on t, so even a NaN parameter must not
  // leak into it.
  for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, nan}) {
    EXPECT_TRUE(same_bits(curlavon::spline_point(none, t), zero)) << t;
    EXPECT_TRUE(same_bits(curlavon::spline_point(one, t), one[0])) << t;
    for (const auto* pts : {&none, &one}) {
      EXPECT_TRUE(same_bits(curlavon::spline_velocity(*pts, t), zero)) << t;
      EXPECT_TRUE(same_bits(curlavon::spline_acceleration(*pts, t), zero)) << t;
      EXPECT_TRUE(same_bits(curlavon::spline_tangent(*pts, t), zero)) << t;
      EXPECT_TRUE(same_bits(curlavon::spline_normal(*pts, t), zero)) << t;
      EXPECT_TRUE(same_bits(curlavon::spline_binormal(*pts, t), zero)) << t;
      EXPECT_TRUE(same_bits(curlavon::spline_curvature(*pts, t), 0.0f)) << t;
    }
  }
  const Vec3f q{1.0f, 1.0f, 1.0f};
  const Nearest e = curlavon::spline_nearest(none, q);
  EXPECT_TRUE(same_bits(e.t, 0.0f));
  EXPECT_TRUE(same_bits(e.point, zero));
  EXPECT_EQ(e.dist_sq, inf);
  const Nearest s = curlavon::spline_nearest(one, q);
  EXPECT_TRUE(same_bits(s.t, 0.0f));
  EXPECT_TRUE(same_bits(s.point, one[0]));
  // The offsets from the single point are 0.5, 3 and 2, squared and summed to 13.25 without
  // rounding.
  EXPECT_EQ(s.dist_sq, 0.25f + 9.0f + 4.0f);
  for (const auto* pts : {&none, &one}) {
    // The zero is positive here, unlike the -0.0 that polyline_length gives for the same inputs.
    EXPECT_TRUE(same_bits(curlavon::spline_length(*pts), 0.0f));
    // Comparing the optional with a float also checks that it holds a value, since an empty one
    // equals no number.
    EXPECT_EQ(curlavon::spline_t_at_distance(*pts, 5.0f), 0.0f);
    EXPECT_EQ(curlavon::spline_subcurve(*pts, 0.2f, 0.7f), *pts);
  }
}

TEST(Spline, TwoPointsEaseAlongTheSegment) {
  const Vec3f a{1.0f, 2.0f, 3.0f}, b{3.0f, 6.0f, -1.0f};
  const std::vector<Vec3f> pts{a, b};
  const Vec3f d = vrell::sub(b, a);
  // A + (B - A)(s/2 + 3 s^2/2 - s^3) with s = t.
  for (float t : {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    // This weight is what the spline gives when each end point also serves as its own missing
    // neighbour, which makes both end derivatives (B - A) / 2. At t = 0.25 it is 0.125 + 0.09375 -
    // 0.015625 = 0.203125, so the point lags behind a linear blend.
    const float w = t / 2 + 1.5f * t * t - t * t * t;
    EXPECT_TRUE(near(curlavon::spline_point(pts, t), vrell::add(a, vrell::scale(d, w)), 1e-6f)) << t;
  }
  EXPECT_TRUE(same_bits(curlavon::spline_point(pts, 0.0f), a));
  EXPECT_TRUE(near(curlavon::spline_velocity(pts, 0.0f), vrell::scale(d, 0.5f), 1e-6f));
  EXPECT_TRUE(near(curlavon::spline_velocity(pts, 1.0f), vrell::scale(d, 0.5f), 1e-6f));
  // The derivative of the weight is 1/2 + 3t - 3t^2, which is 1/2 at both ends and 0.5 + 1.5 -
  // 0.75 = 1.25 in the middle.
  EXPECT_TRUE(near(curlavon::spline_velocity(pts, 0.5f), vrell::scale(d, 1.25f), 1e-6f));
  // Outside [0, 1] the curve stays at its ends with the end derivatives.
  EXPECT_TRUE(same_bits(curlavon::spline_point(pts, -3.0f), curlavon::spline_point(pts, 0.0f)));
  EXPECT_TRUE(same_bits(curlavon::spline_point(pts, 7.0f), curlavon::spline_point(pts, 1.0f)));
  EXPECT_TRUE(same_bits(curlavon::spline_velocity(pts, 7.0f), curlavon::spline_velocity(pts, 1.0f)));
  EXPECT_TRUE(same_bits(curlavon::spline_acceleration(pts, -3.0f), curlavon::spline_acceleration(pts, 0.0f)));
  // Clamping does not turn NaN into one of the ends; it comes out in the point.
  EXPECT_TRUE(std::isnan(curlavon::spline_point(pts, nan).x));
  // A straight curve: the tangent is the unit direction, the curvature is 0.
  const float len = vrell::length(d);
  EXPECT_NEAR(curlavon::spline_length(pts), len, 2e-6f * len);
  // The easing is symmetric, so half the length falls at t = 0.5 although the speed varies along
  // the way.
  EXPECT_NEAR(*curlavon::spline_t_at_distance(pts, len / 2), 0.5f, 1e-6f);
  for (float t : {0.0f, 0.3f, 1.0f}) {
    EXPECT_TRUE(near(curlavon::spline_tangent(pts, t), vrell::scale(d, 1.0f / len), 1e-6f)) << t;
    EXPECT_NEAR(curlavon::spline_curvature(pts, t), 0.0f, 1e-5f) << t;
  }
  const std::vector<Vec3f> along_x{{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
  // Along one axis every product in the cross product has a zero factor, so the curvature is
  // exactly 0; the slanted line above may keep a rounding residue.
  EXPECT_TRUE(same_bits(curlavon::spline_curvature(along_x, 0.3f), 0.0f));
}

TEST(Spline, EvenlySpacedPointsMoveAtTheParameterRate) {
  const Vec3f a{-1.0f, 0.5f, 2.0f}, d{0.5f, -0.25f, 1.0f};
  for (std::size_t n : {3u, 5u, 9u}) {
    std::vector<Vec3f> pts;
    for (std::size_t j = 0; j < n; ++j) pts.push_back(vrell::add(a, vrell::scale(d, float(j))));
    const float m = float(n - 1);
    for (std::size_t j = 0; j < n; ++j) {
      const float t = float(j) / m;
      EXPECT_TRUE(near(curlavon::spline_point(pts, t), pts[j], 2e-6f)) << n << " " << j;
      const Vec3f v = curlavon::spline_velocity(pts, t);
      // An inner point's derivative is half the difference of its neighbours, 2d / 2, times the m
      // segments. At an end the missing neighbour is the end point itself, so only d / 2 is left.
      const float factor = (j == 0 || j == n - 1) ? m / 2 : m;
      EXPECT_TRUE(near(v, vrell::scale(d, factor), 1e-5f)) << n << " " << j;
    }
    const float step = vrell::length(d);
    // The points lie on a line and the curve does not turn back, so its length is the plain sum of
    // the steps; the tolerance grows with that sum.
    EXPECT_NEAR(curlavon::spline_length(pts), m * step, 1e-5f * m * step) << n;
    for (std::size_t j = 0; j < n; ++j)
      EXPECT_NEAR(*curlavon::spline_t_at_distance(pts, float(j) * step), float(j) / m, 1e-5f) << n << " " << j;
    // Distances outside the curve map to exactly 0 and 1.
    EXPECT_EQ(*curlavon::spline_t_at_distance(pts, -1.0f), 0.0f);
    EXPECT_EQ(*curlavon::spline_t_at_distance(pts, 1e6f), 1.0f);
  }
}

TEST(Spline, SubIntervalCountAndClampedArcLength) {
  const struct {
    std::size_t n;
    std::uint64_t k;
  } counts[] = {{0, 16}, {1, 16}, {2, 16}, {3, 16}, {4, 24}, {5, 32}, {101, 800}};
  // The count is 8 per segment with a floor of 16: 3 * 8 = 24 for four points, while two segments
  // just reach the floor. The row for n = 0 guards against an unsigned n - 1 that wraps to a huge
  // count.
  for (const auto& c : counts) EXPECT_EQ(curlavon::spline_arc_length_count(c.n), c.k) << c.n;
  const std::vector<Vec3f> pts{{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 0, 0}};
  const std::uint64_t k = curlavon::spline_arc_length_count(pts.size());
  for (float upper : {0.0f, -0.0f, -2.0f}) EXPECT_TRUE(same_bits(curlavon::spline_arc_length(pts, upper, k), 0.0f));
  // NaN must not be taken for an upper bound at or below 0, which would return 0.
  EXPECT_TRUE(std::isnan(curlavon::spline_arc_length(pts, nan, k)));
  EXPECT_TRUE(same_bits(curlavon::spline_arc_length_to(pts, 5.0f), curlavon::spline_length(pts)));
  EXPECT_TRUE(same_bits(curlavon::spline_arc_length_to(pts, -1.0f), 0.0f));
  // Both sides need the same k, because the sub-interval count affects the rounding of the sum.
  EXPECT_TRUE(same_bits(curlavon::spline_arc_length_to(pts, 0.5f), curlavon::spline_arc_length(pts, 0.5f, k)));
  // Unclamped, the integral goes on at the end speed.
  EXPECT_GT(curlavon::spline_arc_length(pts, 2.0f, k), curlavon::spline_length(pts));
}

TEST(Spline, AccelerationFactorIsTheSquaredSegmentCountInSixtyFourBits) {
  // 2^17 segments: (n - 1)^2 = 2^34 wraps to 0 in 32 bits. At the join t = k / 2^17 of a
  // segment whose only non-zero point is P[k+1] = (1, 0, 0), the acceleration is 4 * 2^34.
  const std::size_t segments = std::size_t(1) << 17, k = 1000;
  std::vector<Vec3f> pts(segments + 1, zero);
  pts[k + 1] = {1.0f, 0.0f, 0.0f};
  // Dividing by a power of two is exact, so t lands on the join itself, at the start of the
  // segment from P[k]. There P[k+1] has weight 4; taken as the end of the segment before, it would
  // have weight 2 and the result would be half as large.
  const float t = float(k) / float(segments);
  EXPECT_TRUE(same_bits(curlavon::spline_acceleration(pts, t), {std::ldexp(1.0f, 36), 0.0f, 0.0f}));
}

TEST(Spline, SubcurveCutsAtTheClampedOrderedParameters) {
  const std::vector<Vec3f> pts{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 1}};
  using curlavon::spline_point;
  using curlavon::spline_subcurve;
  const struct {
    float t0, t1;
    std::vector<Vec3f> want;
  } cases[] = {
      // Points at t = 0.25, 0.5, 0.75 are inner control points.
      {0.3f, 0.8f, {spline_point(pts, 0.3f), pts[2], pts[3], spline_point(pts, 0.8f)}},
      {0.8f, 0.3f, {spline_point(pts, 0.3f), pts[2], pts[3], spline_point(pts, 0.8f)}},
      {-1.0f, 2.0f, {spline_point(pts, 0.0f), pts[1], pts[2], pts[3], spline_point(pts, 1.0f)}},
      // A control point exactly at a cut is not copied.
      {0.25f, 0.75f, {spline_point(pts, 0.25f), pts[2], spline_point(pts, 0.75f)}},
      {0.6f, 0.6f, {spline_point(pts, 0.6f), spline_point(pts, 0.6f)}},
      // A NaN bound is ignored; two NaN bounds cut at NaN.
      {nan, 0.6f, {spline_point(pts, 0.6f), spline_point(pts, 0.6f)}},
      {0.1f, nan, {spline_point(pts, 0.1f), spline_point(pts, 0.1f)}},
  };
  // Five points put the joins 0.25 apart, so cuts at 0.3 and 0.8 enclose those at 0.5 and 0.75,
  // which are pts[2] and pts[3]. The result is a new list of control points, not a sampling of the
  // old curve, and its ends must match spline_point bit for bit.
  for (const auto& c : cases) {
    const std::vector<Vec3f> got = spline_subcurve(pts, c.t0, c.t1);
    ASSERT_EQ(got.size(), c.want.size()) << c.t0 << " " << c.t1;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same_bits(got[i], c.want[i])) << c.t0 << " " << c.t1;
  }
  const std::vector<Vec3f> both_nan = spline_subcurve(pts, nan, nan);
  // No control point compares as lying between two NaN cuts, so just the two evaluated ends
  // remain.
  ASSERT_EQ(both_nan.size(), 2u);
  EXPECT_TRUE(std::isnan(both_nan[0].x) && std::isnan(both_nan[1].x));
}

TEST(Spline, NearestOnTheUnitSegment) {
  const std::vector<Vec3f> pts{{0, 0, 0}, {1, 0, 0}};
  const Nearest mid = curlavon::spline_nearest(pts, {0.5f, 0.0f, 0.0f});
  EXPECT_NEAR(mid.t, 0.5f, 1e-6f);
  EXPECT_TRUE(near(mid.point, {0.5f, 0.0f, 0.0f}, 1e-6f));
  EXPECT_NEAR(mid.dist_sq, 0.0f, 1e-12f);
  // The eased parameter of x = 0.25: s/2 + 3 s^2/2 - s^3 = 1/4 at s = 1 - sqrt(2)/2.
  const Nearest quarter = curlavon::spline_nearest(pts, {0.25f, 0.0f, 0.0f});
  // The expected parameter is about 0.2929, not 0.25: the search returns the curve's own
  // parameter, not the fraction of the distance.
  EXPECT_NEAR(quarter.t, 1.0f - std::sqrt(2.0f) / 2.0f, 2e-6f);
  EXPECT_TRUE(near(quarter.point, {0.25f, 0.0f, 0.0f}, 1e-6f));
  // Distances equal in f32 near the minimum move the lower bound: t ends above 0.5.
  const Nearest above = curlavon::spline_nearest(pts, {0.5f, 1.0f, 0.0f});
  EXPECT_NEAR(above.dist_sq, 1.0f, 1e-6f);
  // Near the middle x moves by about 1.25 times the change in t, and a squared offset below about
  // 6e-8 vanishes when added to 1 in f32. The distance is therefore flat for roughly 2e-4 on
  // either side of 0.5, and the two bounds bracket the upper edge of that band.
  EXPECT_GT(above.t, 0.5f + 1e-4f);
  EXPECT_LT(above.t, 0.5f + 4e-4f);
  // Beyond an end: close to the end but never on it.
  const Nearest beyond = curlavon::spline_nearest(pts, {2.0f, 0.0f, 0.0f});
  EXPECT_LT(beyond.t, 1.0f);
  EXPECT_GT(beyond.t, 1.0f - 1e-6f);
  // The first of equally near samples wins: both ends of a closed loop are at distance 0.
  const std::vector<Vec3f> loop{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
  // A later sample that only ties must not win, or t would come out near 1. The bound is loose
  // because refinement may still move t off the sample.
  EXPECT_LT(curlavon::spline_nearest(loop, {0.0f, 0.0f, 0.0f}).t, 0.1f);
}

TEST(Spline, DistanceOnANaNLengthIsRefused) {
  const std::vector<Vec3f> pts{{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}};
  // One NaN coordinate is enough to make the whole sum NaN, and both distance queries then return
  // an empty optional.
  EXPECT_TRUE(std::isnan(curlavon::spline_length(pts)));
  EXPECT_FALSE(curlavon::spline_t_at_distance(pts, 1.0f).has_value());
  EXPECT_FALSE(curlavon::spline_point_at_distance(pts, 1.0f).has_value());
  // A NaN distance on a measurable curve is a NaN parameter.
  const std::vector<Vec3f> fine{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  EXPECT_TRUE(std::isnan(*curlavon::spline_t_at_distance(fine, nan)));
  const Vec3f p = *curlavon::spline_point_at_distance(fine, curlavon::spline_length(fine));
  // The full length must map to exactly t = 1; a search result just below the end would fail the
  // bit comparison.
  EXPECT_TRUE(same_bits(p, curlavon::spline_point(fine, 1.0f)));
}

}  // namespace
