// The Bezier kernels on the curves whose answers are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bezier/bezier.h"
#include "curve_test_util.h"

namespace {

using curlavon::Bezier;
using curlavon::Nearest;
using curlavon_test::near;
using curlavon_test::same_bits;
using vrell::Vec3f;

// Used as a coordinate, a parameter and a distance. NaN compares unequal to itself, so results
// expected to be NaN are checked with isnan.
const float nan = std::numeric_limits<float>::quiet_NaN();
constexpr Vec3f zero{0.0f, 0.0f, 0.0f};

// Here B(t) = (2t, 4t(1 - t), 0), symmetric about t = 0.5, with velocity (2, 4 - 8t, 0) and
// constant acceleration (0, -8, 0). The expected values below follow from these.
const Bezier<3> arch{{{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}}};
// Evenly spaced control points make the parameter proportional to distance: B(t) = (2t, 0, 0),
// with no acceleration. The cubic below is likewise (3t, 0, 0).
const Bezier<3> straight2{{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}};
const Bezier<4> straight3{{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}}};
const Bezier<4> hump{{{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}};

TEST(Bezier, ArchPointsDerivativesAndFrame) {
  EXPECT_TRUE(same_bits(curlavon::quadratic_point(arch, 0.5f), {1, 1, 0}));
  // The parameter is not clamped: at t = 2 the height is 4 * 2 * (1 - 2) = -8.
  EXPECT_TRUE(same_bits(curlavon::quadratic_point(arch, 2.0f), {4, -8, 0}));
  EXPECT_TRUE(same_bits(curlavon::quadratic_point(straight2, 2.0f), {4, 0, 0}));
  EXPECT_TRUE(same_bits(curlavon::quadratic_point(straight2, -1.0f), {-2, 0, 0}));
  EXPECT_TRUE(same_bits(curlavon::quadratic_velocity(arch, 0.0f), {2, 4, 0}));
  EXPECT_TRUE(same_bits(curlavon::quadratic_velocity(arch, 1.0f), {2, -4, 0}));
  for (float t : {-1.0f, 0.0f, 0.3f, 5.0f})
    EXPECT_TRUE(same_bits(curlavon::quadratic_acceleration(arch, t), {0, -8, 0})) << t;
  EXPECT_TRUE(same_bits(curlavon::quadratic_tangent(arch, 0.5f), {1, 0, 0}));
  // At the top the velocity is (2, 0, 0) and the acceleration (0, -8, 0), so the normal points
  // down, tangent cross normal gives (0, 0, -1), and the curvature is |v x a| / |v|^3 = 16 / 8 =
  // 2.
  EXPECT_TRUE(same_bits(curlavon::quadratic_normal(arch, 0.5f), {0, -1, 0}));
  EXPECT_TRUE(same_bits(curlavon::quadratic_binormal(arch, 0.5f), {0, 0, -1}));
  EXPECT_EQ(curlavon::quadratic_curvature(arch, 0.5f), 2.0f);
  // No acceleration: no normal, no curvature.
  for (float t : {0.0f, 0.4f, 1.0f}) {
    EXPECT_TRUE(same_bits(curlavon::quadratic_normal(straight2, t), zero)) << t;
    EXPECT_EQ(curlavon::quadratic_curvature(straight2, t), 0.0f) << t;
  }
  // Zero velocity at the start of a cubic with P0 = P1: the normal is the unit acceleration.
  const Bezier<4> cusp{{{{0, 0, 0}, {0, 0, 0}, {0, 3, 0}, {4, 3, 0}}}};
  // Where the speed is zero the tangent is the zero vector and the curvature 0, not the NaN a
  // division by the speed would give. The acceleration here is 6(P2 - 2P1 + P0) = (0, 18, 0).
  EXPECT_TRUE(same_bits(curlavon::cubic_tangent(cusp, 0.0f), zero));
  EXPECT_TRUE(same_bits(curlavon::cubic_normal(cusp, 0.0f), {0, 1, 0}));
  EXPECT_EQ(curlavon::cubic_curvature(cusp, 0.0f), 0.0f);
}

// The nonzero lengths expected in the table lie exactly one float step above the true ones, for
// example 2 + 2^-22 for 2, so a change in how the length is summed can fail this test even if it
// is as accurate. An end parameter of 2 is not clamped, while a negative one gives length 0.
TEST(Bezier, ArcLengthsOfStraightCurves) {
  const struct {
    const char* what;
    float got, want;
  } cases[] = {
      {"quadratic [0, 1]", curlavon::quadratic_arc_length(straight2, 1.0f), 2.0f + std::ldexp(1.0f, -22)},
      {"quadratic [0, 0.5]", curlavon::quadratic_arc_length(straight2, 0.5f), 1.0f + std::ldexp(1.0f, -23)},
      {"quadratic [0, 2]", curlavon::quadratic_arc_length(straight2, 2.0f), 4.0f + std::ldexp(1.0f, -21)},
      {"cubic [0, 1]", curlavon::cubic_arc_length(straight3, 1.0f), 3.0f + std::ldexp(1.0f, -22)},
      {"quadratic [0, 0]", curlavon::quadratic_arc_length(straight2, 0.0f), 0.0f},
      {"quadratic [0, -1]", curlavon::quadratic_arc_length(straight2, -1.0f), 0.0f},
  };
  for (const auto& c : cases) EXPECT_TRUE(same_bits(c.got, c.want)) << c.what;
  EXPECT_TRUE(std::isnan(curlavon::cubic_arc_length(straight3, nan)));
  // The closed form for the arch is sqrt(5) + asinh(2) / 2, about 2.9578857.
  EXPECT_NEAR(curlavon::quadratic_arc_length(arch, 1.0f), 2.9578857f, 1e-5f);
}

TEST(Bezier, ParameterAtDistance) {
  const struct {
    float s, t;
  } cases[] = {{1.0f, 0.5f - std::ldexp(1.0f, -24)}, {5.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}};
  // Distances outside the curve clamp to parameter 0 or 1. For distance 1, the length measured
  // above gives 1 / (2 + 2^-22), about 0.5 - 2^-24, which is the expected parameter.
  for (const auto& c : cases) EXPECT_TRUE(same_bits(*curlavon::quadratic_t_at_distance(straight2, c.s), c.t)) << c.s;
  // By the arch's symmetry, half its length is reached at t = 0.5.
  const float half = curlavon::quadratic_arc_length(arch, 1.0f) / 2.0f;
  EXPECT_NEAR(*curlavon::quadratic_t_at_distance(arch, half), 0.5f, 1e-6f);
  // A NaN distance still returns a value, which is NaN; only a NaN length, tested below, returns
  // no value at all.
  EXPECT_TRUE(std::isnan(*curlavon::cubic_t_at_distance(hump, nan)));
  // Coincident control points: length 0, parameter 0 for every distance.
  const Bezier<4> dot{{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}};
  for (float s : {-1.0f, 0.0f, 2.0f}) EXPECT_TRUE(same_bits(*curlavon::cubic_t_at_distance(dot, s), 0.0f)) << s;
  // A NaN length is refused.
  const Bezier<3> broken{{{{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}}}};
  EXPECT_FALSE(curlavon::quadratic_t_at_distance(broken, 0.5f).has_value());
  EXPECT_FALSE(curlavon::quadratic_point_at_distance(broken, 0.5f).has_value());
  // The control polygon is 3 long and bounds the arc length, so distance 100 is past the end and
  // gives the last point.
  EXPECT_TRUE(same_bits(*curlavon::cubic_point_at_distance(hump, 100.0f), curlavon::cubic_point(hump, 1.0f)));
}

TEST(Bezier, NearestOnTheStraightQuadratic) {
  // The far end is found exactly, with t = 1 and distance 0, unlike the start tested next.
  const Nearest end = curlavon::quadratic_nearest(straight2, {2, 0, 0});
  EXPECT_TRUE(same_bits(end.t, 1.0f));
  EXPECT_TRUE(same_bits(end.dist_sq, 0.0f));
  // The bracket [0, 1/24] shrinks towards 0 without reaching it.
  const Nearest start = curlavon::quadratic_nearest(straight2, {0, 0, 0});
  EXPECT_GT(start.t, 0.0f);
  EXPECT_NEAR(start.t, 1.88e-9f, 0.05e-9f);
  // Equal f32 distances near the minimum move the lower end up.
  const Nearest above = curlavon::quadratic_nearest(straight2, {1, 1, 0});
  // At this t the point is 2^-12 away from x = 1. The square, 2^-24, is half a float step at 1, so
  // 1 + 2^-24 rounds back to 1 and the distance cannot be told from the minimum.
  EXPECT_TRUE(same_bits(above.t, 0.5f + std::ldexp(1.0f, -13)));
  EXPECT_TRUE(same_bits(above.dist_sq, 1.0f));
}

TEST(Bezier, SplitOfTheHump) {
  // Repeated midpoints give the halves: (0, 0.5), (0.5, 1), (1, 0.5), then (0.25, 0.75), (0.75,
  // 0.75), then (0.5, 0.75), where they meet. All are exact in binary, so no tolerance is needed.
  const curlavon::BezierHalves<4> h = curlavon::cubic_split(hump, 0.5f);
  const Vec3f left[] = {{0, 0, 0}, {0, 0.5f, 0}, {0.25f, 0.75f, 0}, {0.5f, 0.75f, 0}};
  const Vec3f right[] = {{0.5f, 0.75f, 0}, {0.75f, 0.75f, 0}, {1, 0.5f, 0}, {1, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(same_bits(h.left.points[i], left[i])) << i;
    EXPECT_TRUE(same_bits(h.right.points[i], right[i])) << i;
  }
  // Extrapolated: the halves meet at B(1.5).
  const curlavon::BezierHalves<4> far = curlavon::cubic_split(hump, 1.5f);
  EXPECT_TRUE(same_bits(far.left.points[3], curlavon::cubic_point(hump, 1.5f)));
  EXPECT_TRUE(same_bits(far.right.points[0], curlavon::cubic_point(hump, 1.5f)));
  EXPECT_TRUE(same_bits(far.left.points[0], hump.points[0]));
  EXPECT_TRUE(same_bits(far.right.points[3], hump.points[3]));
}

// Stops at the first differing control point and adds its index to the failure text.
template <std::size_t N>
::testing::AssertionResult same_curve(const Bezier<N>& a, const Bezier<N>& b) {
  for (std::size_t i = 0; i < N; ++i) {
    ::testing::AssertionResult r = same_bits(a.points[i], b.points[i]);
    if (!r) return r << " at point " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(Bezier, SubcurvesAgreeWithTheSplit) {
  // Finite coordinates without -0: the sub-curves over [0, s] and [s, 1] are the split's halves.
  for (float s : {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 0.999f, 1.0f}) {
    const curlavon::BezierHalves<4> h = curlavon::cubic_split(hump, s);
    EXPECT_TRUE(same_curve(curlavon::cubic_subcurve(hump, 0.0f, s), h.left)) << s;
    EXPECT_TRUE(same_curve(curlavon::cubic_subcurve(hump, s, 1.0f), h.right)) << s;
    const curlavon::BezierHalves<3> q = curlavon::quadratic_split(arch, s);
    EXPECT_TRUE(same_curve(curlavon::quadratic_subcurve(arch, 0.0f, s), q.left)) << s;
    EXPECT_TRUE(same_curve(curlavon::quadratic_subcurve(arch, s, 1.0f), q.right)) << s;
  }
  // Within 2^-23 of 1 the sub-curve collapses to B(s).
  for (float s : {1.0f - std::ldexp(1.0f, -23), 1.0f - std::ldexp(1.0f, -24)}) {
    const Vec3f at = curlavon::cubic_point(hump, s);
    const Bezier<4> sub = curlavon::cubic_subcurve(hump, s, 1.0f);
    for (const Vec3f& p : sub.points) EXPECT_TRUE(same_bits(p, at)) << s;
  }
  // The bounds may come in either order and are clamped to [0, 1]: (0.7, 0.2) equals (0.2, 0.7),
  // and (-2, 1.5) gives back the whole curve unchanged.
  EXPECT_TRUE(same_curve(curlavon::cubic_subcurve(hump, 0.0f, 1.0f), hump));
  EXPECT_TRUE(same_curve(curlavon::cubic_subcurve(hump, 0.7f, 0.2f), curlavon::cubic_subcurve(hump, 0.2f, 0.7f)));
  EXPECT_TRUE(same_curve(curlavon::cubic_subcurve(hump, -2.0f, 1.5f), hump));
  // Equal bounds after clamping put all four control points on one curve point. A single NaN bound
  // takes the value of the other one, whichever side it is on; two NaN bounds give NaN points.
  const struct {
    float t0, t1;
    Vec3f every;
  } collapsed[] = {{1.0f, 1.0f, hump.points[3]},
                   {1.5f, 1.0f, hump.points[3]},
                   {nan, 0.5f, curlavon::cubic_point(hump, 0.5f)},
                   {0.5f, nan, curlavon::cubic_point(hump, 0.5f)}};
  for (const auto& c : collapsed)
    for (const Vec3f& p : curlavon::cubic_subcurve(hump, c.t0, c.t1).points)
      EXPECT_TRUE(same_bits(p, c.every)) << c.t0 << " " << c.t1;
  for (const Vec3f& p : curlavon::cubic_subcurve(hump, nan, nan).points) EXPECT_TRUE(std::isnan(p.x));
}

TEST(Bezier, EndpointsAndWidenedControlPoints) {
  EXPECT_TRUE(same_bits(curlavon::cubic_point(hump, 0.0f), hump.points[0]));
  EXPECT_TRUE(same_bits(curlavon::cubic_point(hump, 1.0f), hump.points[3]));
  // Holds a negative zero, a value near the float maximum and a subnormal one; each must widen to
  // double without any change.
  const Bezier<3> odd{{{{0.1f, -0.0f, 3e38f}, {1e-40f, 2, 0}, {-7, 0.3f, 1}}}};
  const std::vector<vmath::Vec3> wide = curlavon::quadratic_control_points_f64(odd);
  ASSERT_EQ(wide.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(wide[i].x, double(odd.points[i].x));
    EXPECT_EQ(wide[i].y, double(odd.points[i].y));
    EXPECT_EQ(wide[i].z, double(odd.points[i].z));
  }
  // Negative and positive zero compare equal, so the loop above would miss a lost sign.
  EXPECT_TRUE(std::signbit(wide[0].y));
  EXPECT_EQ(curlavon::cubic_control_points_f64(hump).size(), 4u);
}

}  // namespace
