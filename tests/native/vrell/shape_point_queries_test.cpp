// Point queries of the capsule, cylinder and cuboid records against f64 brute force: the
// nearest axis point by dense sampling of the segment, the distance to the solid cylinder by its
// axial and radial coordinates, containment by projections on the axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "shapes/derive.h"
#include "shapes/orientation.h"
#include "shapes/point_queries.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::nan;
using vrell_test::random_point;

struct D3 {
  double x, y, z;
};
D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }
double dot3(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 sub3(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dist3(D3 a, D3 b) { return std::sqrt(dot3(sub3(a, b), sub3(a, b))); }

TEST(ShapePointQueries, CapsuleClosestPointIsTheNearestAxisSample) {
  std::mt19937 rng(3);
  for (int n = 0; n < 300; ++n) {
    const Vec3f p1 = random_point(rng, 5), p2 = add(p1, random_point(rng, 4));
    const Capsule c = derive_capsule_fields<CapsuleKind>(p1, n % 5 ? p2 : Vec3f{p1.x, p1.y, p2.z}, 1);
    const Vec3f x = random_point(rng, 8);
    const D3 got = wide(capsule_closest_point(c, x));
    double best = 1e300;
    for (int i = 0; i <= 4000; ++i) {
      const double s = i / 4000.0;
      const D3 q{c.p1.x + s * c.dir.x, c.p1.y + s * c.dir.y, c.p1.z + s * c.dir.z};
      best = std::min(best, dist3(q, wide(x)));
    }
    const double len = std::sqrt(dot3(wide(c.dir), wide(c.dir)));
    EXPECT_NEAR(dist3(got, wide(x)), best, 1e-5 * (10 + len) + len / 4000) << n;
  }
  const Capsule along_z = derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 2}, 1);
  EXPECT_EQ(capsule_closest_point(along_z, {5, 0, 1}), (Vec3f{0, 0, 1}));
  EXPECT_EQ(capsule_closest_point(along_z, {0, 0, 9}), (Vec3f{0, 0, 2}));
  const Capsule dot = derive_capsule_fields<CapsuleKind>({1, 2, 3}, {1, 2, 3}, 1);
  EXPECT_EQ(capsule_closest_point(dot, {7, -4, 2}), (Vec3f{1, 2, 3}));
  // A NaN point gives a NaN parameter, which the clamp lets through.
  EXPECT_TRUE(std::isnan(capsule_closest_point(along_z, {0, 0, nan}).z));
}

// Distance from x to the solid cylinder from its coordinates along and across the axis, and how
// deep inside it x lies (negative outside).
struct CylinderCoords {
  double distance, depth;
};
CylinderCoords cylinder_coords(const Cylinder& c, Vec3f x) {
  const D3 d = wide(c.dir), w = sub3(wide(x), wide(c.p1));
  const double len = std::sqrt(dot3(d, d));
  const double along = dot3(w, d) / len;
  const double radial = std::sqrt(std::max(0.0, dot3(w, w) - along * along));
  const double beyond = along < 0 ? -along : (along > len ? along - len : 0.0);
  const double out = std::max(0.0, radial - c.radius);
  return {std::sqrt(beyond * beyond + out * out), std::min({along, len - along, c.radius - radial})};
}

TEST(ShapePointQueries, CylinderDistanceAndContainment) {
  std::mt19937 rng(5);
  for (int n = 0; n < 2000; ++n) {
    const Vec3f p1 = random_point(rng, 3), p2 = add(p1, random_point(rng, 3));
    const Cylinder c = derive_capsule_fields<CylinderKind>(p1, p2, 0.2f + (n % 7) * 0.3f);
    const Vec3f x = random_point(rng, 6);
    const CylinderCoords want = cylinder_coords(c, x);
    EXPECT_NEAR(std::sqrt(cylinder_point_dist_sq(c, x)), want.distance, 1e-4) << n;
    if (want.depth < -1e-4) EXPECT_FALSE(cylinder_contains_point(c, x)) << n;
    if (want.depth > 1e-4) EXPECT_TRUE(cylinder_contains_point(c, x)) << n;
  }
  const Cylinder z = derive_capsule_fields<CylinderKind>({0, 0, 0}, {0, 0, 2}, 1);
  EXPECT_FALSE(cylinder_contains_point(z, {0, 0, 2.5f}));
  EXPECT_EQ(cylinder_point_dist_sq(z, {0, 0, 2.5f}), 0.25f);
  EXPECT_EQ(cylinder_point_dist_sq(z, {3, 0, 1}), 4.0f);
  EXPECT_EQ(cylinder_point_dist_sq(z, {3, 0, 3}), 5.0f);
  EXPECT_TRUE(cylinder_contains_point(z, {1, 0, 0}));  // on the rim
  EXPECT_FALSE(cylinder_contains_point(z, {nan, 0, 1}));
  // A zero axis acts as the ball of its radius.
  const Cylinder ball = derive_capsule_fields<CylinderKind>({0, 0, 0}, {0, 0, 0}, 1);
  EXPECT_TRUE(cylinder_contains_point(ball, {0.6f, 0.6f, 0}));
  EXPECT_FALSE(cylinder_contains_point(ball, {0.8f, 0.8f, 0}));
}

TEST(ShapePointQueries, CuboidContainmentUsesTheStoredAxes) {
  const float s = std::sqrt(0.5f);
  const Cuboid b{{1, 2, 3}, {{s, s, 0}, {-s, s, 0}, {0, 0, 1}}, {0.1f, 1, 1}, false};
  const auto at = [&](int k, float t) { return add(b.center, scale(b.axes[k], t)); };
  EXPECT_TRUE(cuboid_contains_point(b, at(1, 0.9f)));
  EXPECT_FALSE(cuboid_contains_point(b, at(0, 0.2f)));
  EXPECT_TRUE(cuboid_contains_point(b, {nan, 0, 0}));  // a NaN projection is never outside
  // axis_aligned does not switch to the world box.
  const Cuboid flagged{{0, 0, 0}, {{s, s, 0}, {-s, s, 0}, {0, 0, 1}}, {1, 0.1f, 1}, true};
  EXPECT_FALSE(cuboid_contains_point(flagged, {0, 0.9f, 0}));
}

TEST(ShapeOrientation, CenterOrientationCarriesYOntoTheAxis) {
  std::mt19937 rng(11);
  for (int n = 0; n < 300; ++n) {
    const Vec3f p1 = random_point(rng, 5), p2 = add(p1, random_point(rng, 3));
    const Cylinder c = derive_capsule_fields<CylinderKind>(p1, p2, 1);
    const CenterOrientation co = cylinder_center_orientation(c);
    const D3 axis = sub3(wide(add(c.p1, c.dir)), wide(c.p1));
    const double len = std::sqrt(dot3(axis, axis));
    const D3 y{co.orientation.y_axis.x, co.orientation.y_axis.y, co.orientation.y_axis.z};
    EXPECT_NEAR(dot3(y, axis) / len, 1.0, 1e-12) << n;
    const D3 cols[3] = {{co.orientation.x_axis.x, co.orientation.x_axis.y, co.orientation.x_axis.z}, y,
                        {co.orientation.z_axis.x, co.orientation.z_axis.y, co.orientation.z_axis.z}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot3(cols[i], cols[j]), i == j ? 1 : 0, 1e-12);
    EXPECT_NEAR(co.center.x, (double(p1.x) + double(add(c.p1, c.dir).x)) / 2, 1e-12);
  }
  // Along -Y: the half turn about -Z; along +Y and a point: the identity.
  const vmath::Mat3 down = cylinder_center_orientation(derive_capsule_fields<CylinderKind>({0, 0, 0}, {0, -1, 0}, 1)).orientation;
  EXPECT_EQ(down.y_axis.y, -1.0);
  EXPECT_EQ(down.x_axis.x, -1.0);
  EXPECT_EQ(down.z_axis.z, 1.0);
  for (Vec3f end : {Vec3f{0, 3, 0}, Vec3f{0, 0, 0}}) {
    const vmath::Mat3 m = cylinder_center_orientation(derive_capsule_fields<CylinderKind>({0, 0, 0}, end, 1)).orientation;
    EXPECT_EQ(m, (vmath::Mat3{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  }
  // +X: the quarter turn about -Z.
  const vmath::Mat3 x = cylinder_center_orientation(derive_capsule_fields<CylinderKind>({0, 0, 0}, {1, 0, 0}, 1)).orientation;
  EXPECT_NEAR(x.y_axis.x, 1.0, 1e-15);
  EXPECT_NEAR(x.x_axis.y, -1.0, 1e-15);
}

TEST(ShapeOrientation, FromCenterOrientationRunsAlongTheYAxis) {
  const vmath::Mat3 identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Capsule c = axis_shape_from_center_orientation<CapsuleKind>({0, 0, 0}, identity, 2, 0.5);
  EXPECT_EQ(c.p1, (Vec3f{0, -1, 0}));
  EXPECT_EQ(add(c.p1, c.dir), (Vec3f{0, 1, 0}));
  EXPECT_EQ(c.radius, 0.5f);
  EXPECT_EQ(c.rdv, 0.25f);
  // A negative length swaps the ends; a non-finite entry of another column makes the axis NaN.
  EXPECT_EQ(axis_shape_from_center_orientation<CylinderKind>({0, 0, 0}, identity, -2, 1).p1, (Vec3f{0, 1, 0}));
  const vmath::Mat3 bad{{vrell_test::inf, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_TRUE(std::isnan(axis_shape_from_center_orientation<CapsuleKind>({0, 0, 0}, bad, 2, 1).p1.x));
}

}  // namespace
