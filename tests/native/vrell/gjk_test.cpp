// The GJK intersection test: the tolerance near contact, margins, the support points of each
// kind, empty point sets (never read) and non-finite input. The wide comparison with
// independent geometry is in convex_crosscheck.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gjk/gjk.h"
#include "varying/fault.h"

namespace {

using vrell::GjkShape;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

vrell::Cuboid unit_box(Vec3f c) { return {c, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true}; }

TEST(Gjk, PointsWithinTheTolerance) {
  EXPECT_TRUE(vrell::gjk_intersects(vrell::gjk_point({1, 2, 3}, 0), vrell::gjk_point({1, 2, 3}, 0)));
  EXPECT_TRUE(vrell::gjk_intersects(vrell::gjk_point({0, 0, 0}, 0), vrell::gjk_point({5e-6f, 0, 0}, 0)));
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_point({0, 0, 0}, 0), vrell::gjk_point({2e-5f, 0, 0}, 0)));
}

TEST(Gjk, TheToleranceFollowsTheCentreDistance) {
  // Facing sides 1.5e-5 apart, centres 2 apart: eps = 2e-5.
  EXPECT_TRUE(vrell::gjk_intersects(vrell::gjk_box(unit_box({0, 0, 0})), vrell::gjk_box(unit_box({2.000015f, 0, 0}))));
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_box(unit_box({0, 0, 0})), vrell::gjk_box(unit_box({2.00005f, 0, 0}))));
  // Near x = 100 the tolerance is that of the centre distance, not of the position.
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_box(unit_box({100, 0, 0})), vrell::gjk_box(unit_box({102.0005f, 0, 0}))));
}

TEST(Gjk, MarginsInflateTheCores) {
  EXPECT_TRUE(vrell::gjk_intersects(vrell::gjk_point({0, 0, 0}, 1.0f), vrell::gjk_point({1.5f, 0, 0}, 0.6f)));
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_point({0, 0, 0}, 1.0f), vrell::gjk_point({1.7f, 0, 0}, 0.6f)));
  // Capsules crossing at right angles 1 apart, radii 0.5 and 0.49 / 0.51.
  const GjkShape a = vrell::gjk_segment({-2, 0, 0}, {2, 0, 0}, 0.5f);
  EXPECT_FALSE(vrell::gjk_intersects(a, vrell::gjk_segment({0, -2, 1}, {0, 2, 1}, 0.49f)));
  EXPECT_TRUE(vrell::gjk_intersects(a, vrell::gjk_segment({0, -2, 1}, {0, 2, 1}, 0.51f)));
}

TEST(Gjk, CylindersStackedCapToCap) {
  const GjkShape lower = vrell::gjk_cylinder({0, 0, 0}, {0, 0, 1}, 1);
  EXPECT_TRUE(vrell::gjk_intersects(lower, vrell::gjk_cylinder({0, 0, 1}, {0, 0, 2}, 1)));
  EXPECT_FALSE(vrell::gjk_intersects(lower, vrell::gjk_cylinder({0, 0, 1.001f}, {0, 0, 2}, 1)));
  // Side by side: touching rims, then a gap.
  EXPECT_TRUE(vrell::gjk_intersects(lower, vrell::gjk_cylinder({2, 0, 0}, {2, 0, 1}, 1)));
  EXPECT_FALSE(vrell::gjk_intersects(lower, vrell::gjk_cylinder({2.01f, 0, 0}, {2.01f, 0, 1}, 1)));
}

// Overlapping cylinders that GJK read as apart: two of a walking robot's leg overlapping by
// 1.1e-5 (a ball of 5.2e-6 lies in both), where the iteration ends on a thin face 6.5e-7 from
// the origin whose foot the triangle's own coordinates placed 6.4e-5 away, so that a farther
// face was kept and the search cycled to its last iteration; the same scaled by 10 about the
// origin; and a pair overlapping by 1.8e-4 whose search direction runs 8.1e-4 off the second
// cylinder's axis, where a support of the cap's centre fell short by radius * 8.1e-4.
TEST(Gjk, OverlappingCylindersAreFound) {
  struct Pair {
    const char* what;
    Vec3f a1, a2;
    float ra;
    Vec3f b1, b2;
    float rb;
  };
  const Vec3f leg_a1{-0.09678437560796738f, 0.41581982374191284f, 0.150706484913826f};
  const Vec3f leg_a2{-0.01715388335287571f, 0.28233012557029724f, -0.08519179373979568f};
  const Vec3f leg_b1{-0.0919530987739563f, 0.15978780388832092f, -0.091197170317173f};
  const Vec3f leg_b2{-0.0919530987739563f, 0.2987182140350342f, -0.07392465323209763f};
  const auto ten = [](Vec3f v) { return Vec3f{v.x * 10, v.y * 10, v.z * 10}; };
  const Pair pairs[] = {
      {"leg cylinders, a thin last face", leg_a1, leg_a2, 0.0175f, leg_b1, leg_b2, 0.05f},
      {"leg cylinders scaled by 10", ten(leg_a1), ten(leg_a2), 0.175f, ten(leg_b1), ten(leg_b2), 0.5f},
      {"a search direction 8.1e-4 off an axis",
       {0.39450976252555847f, -0.025782771408557892f, 0.1989016979932785f},
       {-0.39450976252555847f, 0.025782771408557892f, -0.1989016979932785f},
       0.2273763120174408f,
       {1.1019388437271118f, -0.4336077570915222f, 0.054596059024333954f},
       {0.5845630168914795f, -0.07497218251228333f, 0.211725115776062f},
       0.2788046598434448f},
  };
  for (const Pair& p : pairs) {
    const GjkShape a = vrell::gjk_cylinder(p.a1, p.a2, p.ra), b = vrell::gjk_cylinder(p.b1, p.b2, p.rb);
    EXPECT_TRUE(vrell::gjk_intersects(a, b)) << p.what;
    EXPECT_TRUE(vrell::gjk_intersects(b, a)) << p.what;
  }
}

TEST(Gjk, APointAgainstATetrahedron) {
  const std::vector<Vec3f> tetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const GjkShape t = vrell::gjk_point_set(tetra.data(), 4, 0);
  EXPECT_TRUE(vrell::gjk_intersects(vrell::gjk_point({0.1f, 0.1f, 0.1f}, 0), t));
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_point({0.6f, 0.6f, 0.6f}, 0), t));
  // (0.6, 0.6, 0.6) lies 0.8 / sqrt(3) = 0.4619 from the face x + y + z = 1.
  EXPECT_TRUE(vrell::gjk_intersects(t, vrell::gjk_point({0.6f, 0.6f, 0.6f}, 0.47f)));
  EXPECT_FALSE(vrell::gjk_intersects(t, vrell::gjk_point({0.6f, 0.6f, 0.6f}, 0.45f)));
}

TEST(Gjk, SupportPoints) {
  const Vec3f s = vrell::gjk_support(vrell::gjk_cylinder({0, 0, 0}, {0, 0, 2}, 1), {1, 1, 1});
  EXPECT_NEAR(s.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(s.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(s.z, 2.0f);
  // Along the axis: the cap's centre; a tie on the segment keeps a.
  EXPECT_EQ(vrell::gjk_support(vrell::gjk_cylinder({0, 0, 0}, {0, 0, 2}, 1), {0, 0, -1}), (Vec3f{0, 0, 0}));
  EXPECT_EQ(vrell::gjk_support(vrell::gjk_segment({1, 0, 0}, {1, 5, 0}, 0), {1, 0, 0}), (Vec3f{1, 0, 0}));
  // Box corners follow the sign bit of the axis products: +0 picks the positive side, -0
  // (every product -0) the negative one.
  const vrell::Cuboid box = unit_box({0, 0, 0});
  EXPECT_EQ(vrell::gjk_support(vrell::gjk_box(box), {0.0f, 0.0f, 0.0f}), (Vec3f{1, 1, 1}));
  EXPECT_EQ(vrell::gjk_support(vrell::gjk_box(box), {-0.0f, -0.0f, -0.0f}), (Vec3f{-1, -1, -1}));
  // A point set keeps the first of equal points and ignores a NaN product.
  const std::vector<Vec3f> v = {{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 1, 0}};
  EXPECT_EQ(vrell::gjk_support(vrell::gjk_point_set(v.data(), 4, 0), {1, 0, 0}), (Vec3f{1, 0, 0}));
  EXPECT_THROW(vrell::gjk_support(vrell::gjk_point_set(nullptr, 0, 0), {1, 0, 0}), lanewright::InternalFault);
}

// An empty point set answers false against every kind, in both orders, before anything is
// read (the points pointer is not even valid here).
TEST(Gjk, AnEmptyPointSetTouchesNothing) {
  const Vec3f* invalid = reinterpret_cast<const Vec3f*>(alignof(Vec3f));
  const std::vector<Vec3f> one = {{0, 0, 0}};
  const GjkShape empties[] = {vrell::gjk_point_set(nullptr, 0, 0), vrell::gjk_point_set(invalid, 0, 1e30f)};
  const GjkShape others[] = {vrell::gjk_point({0, 0, 0}, inf),
                             vrell::gjk_segment({0, 0, 0}, {1, 0, 0}, 1e30f),
                             vrell::gjk_box(unit_box({0, 0, 0})),
                             vrell::gjk_cylinder({0, 0, 0}, {0, 0, 1}, 5),
                             vrell::gjk_point_set(one.data(), 1, 1e30f),
                             vrell::gjk_point_set(nullptr, 0, 0)};
  for (const GjkShape& e : empties) {
    for (const GjkShape& o : others) {
      EXPECT_FALSE(vrell::gjk_intersects(e, o)) << int(o.kind);
      EXPECT_FALSE(vrell::gjk_intersects(o, e)) << int(o.kind);
    }
  }
}

TEST(Gjk, NonFiniteInputEndsInFalse) {
  const std::vector<Vec3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const GjkShape tetra = vrell::gjk_point_set(v.data(), 4, 0);
  EXPECT_FALSE(vrell::gjk_intersects(tetra, vrell::gjk_point({nan, 0, 0}, 0)));
  EXPECT_FALSE(vrell::gjk_intersects(tetra, vrell::gjk_point({0.1f, 0.1f, 0.1f}, nan)));
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_box(unit_box({nan, 0, 0})), vrell::gjk_box(unit_box({0, 0, 0}))));
  const std::vector<Vec3f> with_nan = {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}};
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_point_set(with_nan.data(), 3, 0), vrell::gjk_point({5, 5, 5}, 0)));
  // An infinite margin reaches everything finite.
  EXPECT_TRUE(vrell::gjk_intersects(tetra, vrell::gjk_point({1e30f, 0, 0}, inf)));
}

}  // namespace
