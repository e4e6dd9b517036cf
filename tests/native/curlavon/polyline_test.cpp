// The polyline kernels on small polylines whose answers are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "curve_test_util.h"
#include "polyline/polyline.h"

namespace {

using curlavon::Nearest;
using curlavon_test::same_bits;
using vrell::Vec3f;

// Runs the polyline kernels on inputs whose results are exact in binary floats, so nearly all
// checks compare bits rather than use a tolerance. The parameter gives each segment an equal share
// whatever its length, while distances follow the real lengths, and the two-segment bend below
// keeps these apart. Evaluation by parameter comes first, then lengths and their inverse, the
// nearest point, and cutting into pieces. Short, zero-length, NaN and infinite inputs are checked
// beside the regular ones.
constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
constexpr Vec3f zero{0.0f, 0.0f, 0.0f};

// (0,0,0) -> (1,0,0) -> (1,3,0): lengths 1 and 3, each segment half of the parameter.
const std::vector<Vec3f> bend{{0, 0, 0}, {1, 0, 0}, {1, 3, 0}};

// The velocity is the segment's vector times the segment count: (0, 3, 0) * 2 = (0, 6, 0). The
// join at t = 0.5 belongs to the later segment, and t = 1 stays on the last one. Parameters
// outside [0, 1] take the end point but keep the end segment's velocity instead of dropping to
// zero.
TEST(Polyline, PointsVelocitiesAndFrameOfABend) {
  const struct {
    float t;
    Vec3f point, velocity;
  } cases[] = {
      {0.0f, {0, 0, 0}, {2, 0, 0}},   {0.25f, {0.5f, 0, 0}, {2, 0, 0}}, {0.5f, {1, 0, 0}, {0, 6, 0}},
      {0.75f, {1, 1.5f, 0}, {0, 6, 0}}, {1.0f, {1, 3, 0}, {0, 6, 0}},   {-2.0f, {0, 0, 0}, {2, 0, 0}},
      {9.0f, {1, 3, 0}, {0, 6, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_bits(curlavon::polyline_point(bend, c.t), c.point)) << c.t;
    EXPECT_TRUE(same_bits(curlavon::polyline_velocity(bend, c.t), c.velocity)) << c.t;
    EXPECT_TRUE(same_bits(curlavon::polyline_acceleration(bend, c.t), zero)) << c.t;
    // The expected value multiplies by the reciprocal length, here 6 * (1 / 6), because dividing
    // each component could round differently and same_bits would see it.
    EXPECT_TRUE(same_bits(curlavon::polyline_tangent(bend, c.t), vrell::scale(c.velocity, 1.0f / vrell::length(c.velocity))))
        << c.t;
    EXPECT_TRUE(same_bits(curlavon::polyline_normal(bend, c.t), zero)) << c.t;
    EXPECT_TRUE(same_bits(curlavon::polyline_binormal(bend, c.t), zero)) << c.t;
    EXPECT_EQ(curlavon::polyline_curvature(bend, c.t), 0.0f) << c.t;
  }
  // A velocity with an infinite component has a NaN curvature; a zero-length segment none.
  const std::vector<Vec3f> far{{0, 0, 0}, {inf, 0, 0}};
  EXPECT_TRUE(std::isnan(curlavon::polyline_curvature(far, 0.5f)));
  // An infinite length has no unit direction, so the tangent falls back to zero, not NaN, although
  // the curvature at the same place is NaN.
  EXPECT_TRUE(same_bits(curlavon::polyline_tangent(far, 0.5f), zero));
  const std::vector<Vec3f> still{{1, 2, 3}, {1, 2, 3}};
  EXPECT_TRUE(same_bits(curlavon::polyline_tangent(still, 0.5f), zero));
  EXPECT_TRUE(same_bits(curlavon::polyline_curvature(still, 0.5f), 0.0f));
}

TEST(Polyline, LengthsAndDistances) {
  EXPECT_EQ(curlavon::polyline_length(bend), 4.0f);
  const struct {
    float t, arc;
  } arcs[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.75f, 2.5f}, {1.0f, 4.0f}, {-1.0f, 0.0f}, {3.0f, 4.0f}};
  // At t = 0.75 the first segment is complete and the second half done: 1 + 0.5 * 3 = 2.5.
  // Parameters beyond either end are clamped to 0 or to the full length.
  for (const auto& a : arcs) EXPECT_TRUE(same_bits(curlavon::polyline_arc_length_to(bend, a.t), a.arc)) << a.t;
  EXPECT_TRUE(std::isnan(curlavon::polyline_arc_length_to(bend, nan)));
  const struct {
    float s, t;
  } inverse[] = {{1.0f, 0.5f}, {2.5f, 0.75f}, {-1.0f, 0.0f}, {100.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.25f}};
  // The inverse of the table above: distance 2.5 leaves 1.5 of the second segment's 3, so t = (1 +
  // 0.5) / 2 = 0.75.
  for (const auto& c : inverse) EXPECT_TRUE(same_bits(*curlavon::polyline_t_at_distance(bend, c.s), c.t)) << c.s;
  EXPECT_TRUE(same_bits(*curlavon::polyline_point_at_distance(bend, 2.5f), {1, 1.5f, 0}));
  // A NaN distance on a measurable polyline gives an optional that holds NaN, not an empty one.
  EXPECT_TRUE(std::isnan(*curlavon::polyline_t_at_distance(bend, nan)));

  // Empty and single-point polylines: length -0.0, arc length +0.0, parameter 0.
  const std::vector<Vec3f> none, one{{1, 2, 3}};
  for (const auto* pts : {&none, &one}) {
    // The sign of the zero is part of the result, and EXPECT_EQ would accept either one.
    EXPECT_TRUE(same_bits(curlavon::polyline_length(*pts), -0.0f));
    EXPECT_TRUE(same_bits(curlavon::polyline_arc_length_to(*pts, 0.5f), 0.0f));
    EXPECT_TRUE(same_bits(*curlavon::polyline_t_at_distance(*pts, 1.0f), 0.0f));
  }
  EXPECT_TRUE(same_bits(curlavon::polyline_point(none, 0.5f), zero));
  EXPECT_TRUE(same_bits(curlavon::polyline_point(one, 0.5f), one[0]));
  EXPECT_TRUE(same_bits(curlavon::polyline_velocity(one, 0.5f), zero));

  // Zero-length segments: a distance that ends on a vertex takes the segment ending there.
  const Vec3f a{0, 0, 0}, b{2, 0, 0};
  const std::vector<Vec3f> aab{a, a, b}, abb{a, b, b};
  EXPECT_EQ(*curlavon::polyline_t_at_distance(aab, 0.0f), 0.0f);
  EXPECT_EQ(*curlavon::polyline_t_at_distance(aab, 2.0f), 1.0f);
  // In abb the first segment already reaches distance 2, so t stops at 0.5 and does not run on
  // through the zero-length second segment to 1.
  EXPECT_EQ(*curlavon::polyline_t_at_distance(abb, 2.0f), 0.5f);
}

TEST(Polyline, DistanceOnANaNLengthIsRefused) {
  const struct {
    std::vector<Vec3f> pts;
  } cases[] = {{{{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}}}, {{{inf, 0, 0}, {inf, 0, 0}}}};
  // The first length is NaN from a coordinate, the second from inf - inf between two equal points.
  for (const auto& c : cases) {
    EXPECT_TRUE(std::isnan(curlavon::polyline_length(c.pts)));
    EXPECT_FALSE(curlavon::polyline_t_at_distance(c.pts, 1.0f).has_value());
    EXPECT_FALSE(curlavon::polyline_point_at_distance(c.pts, 1.0f).has_value());
  }
  // An infinite length is measurable.
  const std::vector<Vec3f> far{{0, 0, 0}, {inf, 0, 0}};
  EXPECT_TRUE(curlavon::polyline_t_at_distance(far, 1.0f).has_value());
}

TEST(Polyline, NearestKeepsTheEarliestOfEqualSegments) {
  const struct {
    std::vector<Vec3f> pts;
    Vec3f query;
    Nearest want;
  } cases[] = {
      {bend, {0.5f, -1.0f, 0.0f}, {0.25f, {0.5f, 0, 0}, 1.0f}},
      {bend, {3.0f, 1.5f, 0.0f}, {0.75f, {1, 1.5f, 0}, 4.0f}},
      // Equidistant from both segments: the earlier one's parameter.
      {bend, {0.5f, 0.5f, 0.0f}, {0.25f, {0.5f, 0, 0}, 0.25f}},
      // Past the last segment's end: its end point at t = 1.
      {bend, {1.0f, 5.0f, 0.0f}, {1.0f, {1, 3, 0}, 4.0f}},
      // The zero-length first segment reaches A first.
      {{{0, 0, 0}, {0, 0, 0}, {2, 0, 0}}, {-1.0f, 1.0f, 0.0f}, {0.0f, {0, 0, 0}, 2.0f}},
      {{}, {1, 1, 1}, {0.0f, {0, 0, 0}, inf}},
      {{{1, 2, 3}}, {1, 2, 5}, {0.0f, {1, 2, 3}, 4.0f}},
      // Every distance NaN: the start with an infinite distance.
      {{{1, 2, 3}, {nan, 0, 0}}, {0, 0, 0}, {0.0f, {1, 2, 3}, inf}},
  };
  // For the query (3, 1.5, 0) the foot lies halfway up the second segment, so t = (1 + 0.5) / 2 =
  // 0.75 and the squared distance is 2 * 2 = 4. In the zero-length case the second segment also
  // offers A at squared distance 2, but with t = 0.5; a later candidate that is only equal must
  // not replace the first.
  for (const auto& c : cases) {
    const Nearest got = curlavon::polyline_nearest(c.pts, c.query);
    EXPECT_TRUE(same_bits(got.t, c.want.t)) << c.query.x << " " << c.query.y;
    EXPECT_TRUE(same_bits(got.point, c.want.point)) << c.query.x << " " << c.query.y;
    EXPECT_TRUE(same_bits(got.dist_sq, c.want.dist_sq)) << c.query.x << " " << c.query.y;
  }
}

TEST(Polyline, SubcurvesAndSegments) {
  const struct {
    float t0, t1;
    std::vector<Vec3f> want;
  } cases[] = {
      {0.0f, 0.5f, {{0, 0, 0}, {1, 0, 0}}},
      {0.5f, 1.0f, {{1, 0, 0}, {1, 3, 0}}},
      {0.25f, 0.75f, {{0.5f, 0, 0}, {1, 0, 0}, {1, 1.5f, 0}}},
      {0.75f, 0.25f, {{0.5f, 0, 0}, {1, 0, 0}, {1, 1.5f, 0}}},
      {-4.0f, 4.0f, bend},
  };
  // The cuts are ordered and clamped first, so swapped bounds give the same points and (-4, 4)
  // gives the whole bend. A cut that falls on the vertex at 0.5 yields it once, not twice.
  for (const auto& c : cases) {
    const std::vector<Vec3f> got = curlavon::polyline_subcurve(bend, c.t0, c.t1);
    // ASSERT leaves the test on a size mismatch, which keeps the loop below from indexing past the
    // shorter vector.
    ASSERT_EQ(got.size(), c.want.size()) << c.t0 << " " << c.t1;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same_bits(got[i], c.want[i])) << c.t0 << " " << c.t1;
  }
  const std::vector<Vec3f> one{{1, 2, 3}};
  EXPECT_EQ(curlavon::polyline_subcurve(one, 0.2f, 0.7f), one);

  const std::vector<vrell::LineSegment> segs = curlavon::polyline_segments(bend);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_TRUE(same_bits(segs[0].start, bend[0]) && same_bits(segs[0].end, bend[1]));
  EXPECT_TRUE(same_bits(segs[1].start, bend[1]) && same_bits(segs[1].end, bend[2]));
  EXPECT_TRUE(curlavon::polyline_segments(one).empty());
  EXPECT_TRUE(curlavon::polyline_segments({}).empty());
}

}  // namespace
