// The point-by-point decision after a polytope plane hit: inside points, points too far from a
// plane, the grouping of the plane maximum, and a polytope without vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "differential.h"
#include "shapes/records.h"
#include "column_kernels/points/points_polytope_confirm.h"

namespace {

using vrell::Plane;
using vrell::Vec3f;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<Plane> cube_planes() {
  return {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}, {{0, 0, 1}, 1}, {{0, 0, -1}, 1}};
}

bool confirm(const std::vector<Vec3f>& points, const std::vector<Plane>& planes, const std::vector<Vec3f>& vertices,
             float radius) {
  std::vector<float> x, y, z;
  for (const Vec3f& p : points) x.push_back(p.x), y.push_back(p.y), z.push_back(p.z);
  return vrell::points_polytope_confirm(x.data(), y.data(), z.data(), points.size(), planes.data(), planes.size(),
                                        vertices.data(), vertices.size(), radius);
}

TEST(PointsPolytopeConfirm, InsidePointsHitAndFarPointsAreSkipped) {
  const auto planes = cube_planes();
  const std::vector<Vec3f> corners = {{1, 1, 1}, {-1, -1, -1}};
  // A point on a face is inside (F = 0); the hull is never asked.
  EXPECT_TRUE(confirm({{5, 5, 5}, {1, 0.5f, 0}}, planes, corners, 0.5f));
  // Every point beyond the radius of some plane: false without the hull.
  EXPECT_FALSE(confirm({{1.6f, 0, 0}, {0, -2, 0}, {0, 0, 9}}, planes, corners, 0.5f));
  // A NaN radius never admits a point that is not inside.
  EXPECT_FALSE(confirm({{1.1f, 0, 0}}, planes, corners, nan));
  EXPECT_FALSE(confirm({}, planes, corners, 1.0f));
  // No planes: F = -inf, every point is inside.
  EXPECT_TRUE(confirm({{1e30f, 0, 0}}, {}, corners, 0.0f));
}

// Near an edge or a corner of the cube [-1, 1]^3 a point can lie within the radius of every
// plane and still be farther than the radius from the body: the hull of the corners decides.
// The distance to the cube is sqrt(sum of max(|p_k| - 1, 0)^2); cases within 1e-3 of the radius
// are left out (the hull test has a tolerance of its own).
TEST(PointsPolytopeConfirm, PointsOutsideTheBodyAreDecidedByTheirDistanceToTheHull) {
  const auto planes = cube_planes();
  std::vector<Vec3f> corners;
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float z : {-1.0f, 1.0f}) corners.push_back({x, y, z});
  EXPECT_TRUE(confirm({{1.3f, 1.3f, 0}}, planes, corners, 0.5f));   // 0.42 from the edge
  EXPECT_FALSE(confirm({{1.3f, 1.3f, 0}}, planes, corners, 0.4f));  // every plane within 0.4, the edge not
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.6f, 1.6f), r(0.05f, 0.8f);
  int decided_by_hull = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3f p{u(rng), u(rng), u(rng)};
    const float radius = r(rng);
    double d2 = 0.0, largest = -1e30;
    for (float c : {p.x, p.y, p.z}) {
      const double out = std::fabs(double(c)) - 1.0;
      if (out > 0.0) d2 += out * out;
      largest = std::fmax(largest, out);
    }
    if (std::fabs(std::sqrt(d2) - radius) < 1e-3) continue;
    if (largest > 0.0 && largest <= radius) ++decided_by_hull;
    EXPECT_EQ(confirm({p}, planes, corners, radius), std::sqrt(d2) <= radius)
        << p.x << ", " << p.y << ", " << p.z << " with radius " << radius;
  }
  EXPECT_GT(decided_by_hull, 300);
}

TEST(PointsPolytopeConfirm, APolytopeWithoutVerticesHasNoHullToTouch) {
  EXPECT_FALSE(confirm({{1.2f, 0, 0}}, cube_planes(), {}, 0.5f));
  EXPECT_TRUE(confirm({{1.2f, 0, 0}, {0.2f, 0, 0}}, cube_planes(), {}, 0.5f));
}

// With a NaN radius the answer is whether some point lies inside every plane, which tests the
// plane maximum for every plane count around the groups of eight, NaN plane values included.
TEST(PointsPolytopeConfirm, TheGroupedPlaneMaximumDecidesLikeAPlainOne) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (std::size_t count = 0; count <= 20; ++count) {
    for (int rep = 0; rep < 50; ++rep) {
      std::vector<Plane> planes;
      for (std::size_t k = 0; k < count; ++k) {
        Plane p{{u(rng), u(rng), u(rng)}, u(rng) + 1.2f};
        if (rng() % 9 == 0) p.normal.y = nan;
        planes.push_back(p);
      }
      const Vec3f point{u(rng), u(rng), u(rng)};
      bool inside = true;
      for (const Plane& p : planes) {
        const float e = ((p.normal.x * point.x + p.normal.y * point.y) + p.normal.z * point.z) - p.d;
        if (e > 0.0f) inside = false;
      }
      EXPECT_EQ(confirm({point}, planes, {{0, 0, 0}}, nan), inside) << count << " planes, repetition " << rep;
    }
  }
}

}  // namespace
