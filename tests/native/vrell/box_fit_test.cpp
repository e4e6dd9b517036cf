// The box fit of polytope records: the principal-axis cases whose answer is known in closed
// form, the degenerate and NaN inputs, the member choice, and a box that holds every vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "dispatch_state.h"
#include "differential.h"
#include "vrell_test_util.h"

namespace {

using vrell::ConvexPolytope;
using vrell::Cuboid;
using vrell::Plane;
using vrell::Vec3f;
using vrell_test::nan;

// The tolerance is absolute and applies to each component on its own. An axis of opposite sign
// describes the same box but fails here, so callers fix the sign of each axis as well as its line.
void expect_near(Vec3f got, Vec3f want, float tol, const char* what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Builds c ± h.x u ± h.y v ± h.z w, so u, v and w must be orthonormal for h to be the half
// extents. With c = h = (2, 0.5, 1) and the world axes the corners run from (0, 0, 0) to (4, 1,
// 2).
std::vector<Vec3f> box_corners(Vec3f c, Vec3f u, Vec3f v, Vec3f w, Vec3f h) {
  std::vector<Vec3f> corners;
  for (float s0 : {-1.0f, 1.0f})
    for (float s1 : {-1.0f, 1.0f})
      for (float s2 : {-1.0f, 1.0f})
        corners.push_back(vrell::add(vrell::add(vrell::add(c, vrell::scale(u, s0 * h.x)), vrell::scale(v, s1 * h.y)),
                                     vrell::scale(w, s2 * h.z)));
  return corners;
}

// Compares exactly, without a tolerance: with no spread in the input the axes must be the world
// axes themselves, not a rounded rotation.
void expect_identity_box(const Cuboid& box, Vec3f center) {
  EXPECT_EQ(box.center, center);
  EXPECT_EQ(box.axes[0], (Vec3f{1, 0, 0}));
  EXPECT_EQ(box.axes[1], (Vec3f{0, 1, 0}));
  EXPECT_EQ(box.axes[2], (Vec3f{0, 0, 1}));
  EXPECT_EQ(box.half_extents, (Vec3f{0, 0, 0}));
  EXPECT_TRUE(box.axis_aligned);
}

TEST(BoxFit, NoVerticesGivesTheIdentityBoxAndKeepsThePlanes) {
  const std::vector<Plane> planes = {{{0, 0, 2}, 1}, {{nan, 0, 0}, 3}};
  const ConvexPolytope p = vrell::convex_polytope_new(planes, {});
  expect_identity_box(p.obb, {0, 0, 0});
  // Fatal on a mismatch, because the next lines index both planes.
  ASSERT_EQ(p.planes.size(), 2u);
  EXPECT_EQ(p.planes[0].normal, (Vec3f{0, 0, 2}));  // not normalised
  // NaN compares unequal to itself, so an equality check could not show that the plane was kept.
  EXPECT_TRUE(std::isnan(p.planes[1].normal.x));
}

TEST(BoxFit, OneOrRepeatedVerticesGiveAPointBox) {
  for (std::size_t n : {1, 3}) {
    const ConvexPolytope p = vrell::convex_polytope_new({}, std::vector<Vec3f>(n, Vec3f{1.5f, -2, 4}));
    expect_identity_box(p.obb, {1.5f, -2, 4});
  }
}

TEST(BoxFit, AnAxisParallelBoxKeepsItsAxesUnsorted) {
  // The squared spreads of these corners along x, y and z are 4, 0.25 and 1. Ordering the axes by
  // spread would give x, z, y; the checks want x, y, z.
  const ConvexPolytope p = vrell::convex_polytope_new({}, box_corners({2, 0.5f, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0.5f, 1}));
  EXPECT_EQ(p.obb.axes[0], (Vec3f{1, 0, 0}));
  EXPECT_EQ(p.obb.axes[1], (Vec3f{0, 1, 0}));
  EXPECT_EQ(p.obb.axes[2], (Vec3f{0, 0, 1}));
  EXPECT_EQ(p.obb.center, (Vec3f{2, 0.5f, 1}));
  EXPECT_EQ(p.obb.half_extents, (Vec3f{2, 0.5f, 1}));
  EXPECT_TRUE(p.obb.axis_aligned);
}

TEST(BoxFit, ATurnedBoxIsFoundByTheFirstRotation) {
  const float c = std::cos(std::numbers::pi_v<float> / 6), s = std::sin(std::numbers::pi_v<float> / 6);
  // Only x and y are correlated here, so one turn in the xy plane finds the axes. The z axis takes
  // no part in it and is compared exactly below, while the other two get a tolerance.
  const ConvexPolytope p = vrell::convex_polytope_new({}, box_corners({10, -2, 1}, {c, s, 0}, {-s, c, 0}, {0, 0, 1}, {3, 1, 0.5f}));
  expect_near(p.obb.axes[0], {c, s, 0}, 1e-5f, "axis 0");
  expect_near(p.obb.axes[1], {-s, c, 0}, 1e-5f, "axis 1");
  EXPECT_EQ(p.obb.axes[2], (Vec3f{0, 0, 1}));
  expect_near(p.obb.half_extents, {3, 1, 0.5f}, 1e-5f, "half extents");
  expect_near(p.obb.center, {10, -2, 1}, 1e-5f, "center");
  EXPECT_FALSE(p.obb.axis_aligned);
}

TEST(BoxFit, TwoPointsOnADiagonal) {
  // The spreads in x and y are equal, so the turn is exactly 45 degrees. The points lie sqrt(2)
  // apart along axis 0, which gives the half extent sqrt(0.5), and both project to 0 on axis 1.
  const ConvexPolytope p = vrell::convex_polytope_new({}, {{0, 0, 0}, {1, 1, 0}});
  const float r = std::sqrt(0.5f);
  expect_near(p.obb.axes[0], {r, r, 0}, 1e-6f, "axis 0");
  expect_near(p.obb.axes[1], {-r, r, 0}, 1e-6f, "axis 1");
  EXPECT_EQ(p.obb.axes[2], (Vec3f{0, 0, 1}));
  expect_near(p.obb.half_extents, {r, 0, 0}, 1e-6f, "half extents");
  expect_near(p.obb.center, {0.5f, 0.5f, 0}, 1e-6f, "center");
  EXPECT_FALSE(p.obb.axis_aligned);
}

TEST(BoxFit, ANaNVertexZeroesTwoAxesAndDropsOutOfTheExtents) {
  // NaN times 0 is NaN, so the third vertex has no usable projection even on (0, 0, 1). The z
  // range is then 1 to 3, centre 2 and half extent 1; counting its z = 0 would give 1.5 for both.
  const ConvexPolytope p = vrell::convex_polytope_new({}, {{0, 0, 1}, {1, 0, 3}, {nan, 1, 0}});
  EXPECT_EQ(p.obb.axes[0], (Vec3f{0, 0, 0}));
  EXPECT_EQ(p.obb.axes[1], (Vec3f{0, 0, 0}));
  EXPECT_EQ(p.obb.axes[2], (Vec3f{0, 0, 1}));
  EXPECT_EQ(p.obb.center, (Vec3f{0, 0, 2}));
  EXPECT_EQ(p.obb.half_extents, (Vec3f{0, 0, 1}));
  EXPECT_TRUE(p.obb.axis_aligned);
}

// Orthonormal axes, and every vertex inside the box (up to rounding), for random clouds
// stretched along random directions.
TEST(BoxFit, TheBoxHoldsEveryVertex) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int iter = 0; iter < 300; ++iter) {
    // Runs through 2 to 41 vertices, so clouds too small to span a volume must also give three
    // orthonormal axes.
    const std::size_t n = 2 + iter % 40;
    const Vec3f stretch{u(rng) * 10, u(rng) * 3, u(rng)};
    const Vec3f offset = vrell_test::random_point(rng, 50.0f);
    std::vector<Vec3f> v(n);
    for (Vec3f& q : v) {
      const Vec3f r = vrell_test::random_point(rng, 1.0f);
      // Each coordinate mixes in a second component of r, which correlates the coordinates and
      // tilts the cloud away from the world axes.
      q = vrell::add(offset, {r.x * stretch.x + r.y, r.y * stretch.y - r.z, r.z * stretch.z + r.x});
    }
    const ConvexPolytope p = vrell::convex_polytope_new({}, v);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(vrell::dot(p.obb.axes[a], p.obb.axes[b]), a == b ? 1.0f : 0.0f, 1e-5f) << iter;
    for (const Vec3f& q : v) {
      const Vec3f d = vrell::sub(q, p.obb.center);
      for (int k = 0; k < 3; ++k)
        EXPECT_LE(std::fabs(vrell::dot(d, p.obb.axes[k])), (&p.obb.half_extents.x)[k] + 1e-4f) << iter;
    }
  }
}

// The fit probes the level and calibrates on first use, and every level fits the same box.
TEST(BoxFit, EveryLevelFitsTheSameBox) {
  lanewright_test::DispatchState saved;
  std::mt19937 rng(5);
  // 37 is no multiple of 4, 8 or 16, so a vector loop of any of these widths has vertices left
  // over.
  std::vector<Vec3f> v(37);
  for (Vec3f& q : v) q = vrell_test::random_point(rng, 3.0f);
  saved.set(lanewright::IsaLevel::scalar, 0);
  const Cuboid want = vrell::convex_polytope_new({}, v).obb;
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);  // the scalar level reads no count
  for (std::uint8_t value : {0, 2, 3, 4, 5, 9}) {
    const auto level = lanewright::IsaLevel(value);
    // Running instructions the CPU lacks would fault, so levels 2 to 5 are skipped where
    // unsupported; 0 and 9 go to the fit on every machine.
    if (value >= 2 && value <= 5 && !kelvanor_test::level_supported(level)) continue;
    // Zeroing the count before each fit makes the last check speak for this level, not for an
    // earlier calibration.
    saved.set(level, 0);
    const Cuboid got = vrell::convex_polytope_new({}, v).obb;
    EXPECT_TRUE(vrell_test::same_bits(got.center, want.center)) << int(value);
    EXPECT_TRUE(vrell_test::same_bits(got.half_extents, want.half_extents)) << int(value);
    EXPECT_NE(lanewright::cached_isa_level.load(), lanewright::IsaLevel::unprobed);
    // Read after the fit, since the level it leaves in the cache may differ from the value set
    // above. The count must be nonzero exactly when that level is a SIMD one.
    const lanewright::IsaLevel used = lanewright::cached_isa_level.load();
    const bool simd = used >= lanewright::IsaLevel::sse41 && used <= lanewright::IsaLevel::avx512;
    EXPECT_EQ(lanewright::accumulator_count.load() != 0, simd) << int(value);
  }
}

}  // namespace
