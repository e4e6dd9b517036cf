// The world and oriented boxes of the primitive records: each contains dense samples of its
// shape's surface (checked in f64 in the box's own frame), the oriented frames are orthonormal,
// and the degenerate and NaN cases take their stated branches.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "shapes/bounds.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::nan;
using vrell_test::random_point;

using D3 = std::array<double, 3>;
D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }
double dot3(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 axpy(const D3& p, double s, const D3& d) { return {p[0] + s * d[0], p[1] + s * d[1], p[2] + s * d[2]}; }
D3 unit3(const D3& v) {
  const double n = std::sqrt(dot3(v, v));
  return {v[0] / n, v[1] / n, v[2] / n};
}
// Two unit vectors across d.
std::array<D3, 2> across(const D3& d) {
  const D3 u = unit3(d);
  const D3 h = std::fabs(u[0]) < 0.5 ? D3{1, 0, 0} : D3{0, 1, 0};
  const D3 a = unit3({u[1] * h[2] - u[2] * h[1], u[2] * h[0] - u[0] * h[2], u[0] * h[1] - u[1] * h[0]});
  return {a, {u[1] * a[2] - u[2] * a[1], u[2] * a[0] - u[0] * a[2], u[0] * a[1] - u[1] * a[0]}};
}

// Inside the box up to a relative slack, measured along its (unit) axes.
bool box_holds(const Cuboid& b, const D3& p, double slack) {
  const D3 c = wide(b.center);
  const D3 w{p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  for (int k = 0; k < 3; ++k)
    if (std::fabs(dot3(unit3(wide(b.axes[k])), w)) > h[k] + slack) return false;
  return true;
}

// Points of the capsule's surface (rounded caps) or the cylinder's (side and cap discs).
std::vector<D3> capsule_surface(const D3& p, const D3& d, double r, bool flat_caps) {
  std::vector<D3> out;
  const auto [a, b] = across(d);
  const D3 u = unit3(d);
  for (int i = 0; i <= 24; ++i) {
    const double th = 2 * M_PI * i / 24;
    const D3 ring{std::cos(th) * a[0] + std::sin(th) * b[0], std::cos(th) * a[1] + std::sin(th) * b[1],
                  std::cos(th) * a[2] + std::sin(th) * b[2]};
    for (int j = 0; j <= 12; ++j) out.push_back(axpy(axpy(p, j / 12.0, d), r, ring));
    for (int j = 0; j <= 6; ++j) {
      const double phi = M_PI / 2 * j / 6;
      const double s = flat_caps ? 1.0 - j / 6.0 : std::cos(phi), lift = flat_caps ? 0.0 : std::sin(phi);
      out.push_back(axpy(axpy(axpy(p, 1, d), r * s, ring), r * lift, u));
      out.push_back(axpy(axpy(p, r * s, ring), -r * lift, u));
    }
  }
  return out;
}

void expect_orthonormal(const Cuboid& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(dot3(wide(b.axes[i]), wide(b.axes[j])), i == j ? 1.0 : 0.0, 1e-6) << i << j;
}

TEST(ShapeBounds, BoxesHoldTheSurfaces) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> radius(0.01f, 2.0f);
  for (int n = 0; n < 300; ++n) {
    const Vec3f p1 = random_point(rng, 10), p2 = add(p1, random_point(rng, n % 3 ? 5.0f : 1e-3f));
    const float r = radius(rng);
    const Capsule cap = derive_capsule_fields<CapsuleKind>(p1, p2, r);
    const Cylinder cyl = derive_capsule_fields<CylinderKind>(p1, p2, r);
    const D3 p = wide(p1), d = wide(cap.dir);
    const double slack = 1e-5 * (10 + r);
    for (const D3& q : capsule_surface(p, d, r, false)) {
      EXPECT_TRUE(box_holds(aabb_of(cap), q, slack)) << n;
      EXPECT_TRUE(box_holds(obb_of(cap), q, slack)) << n;
    }
    for (const D3& q : capsule_surface(p, d, r, true)) {
      EXPECT_TRUE(box_holds(aabb_of(cyl), q, slack)) << n;
      EXPECT_TRUE(box_holds(obb_of(cyl), q, slack)) << n;
    }
    const LineSegment seg{p1, p2};
    for (int j = 0; j <= 32; ++j) {
      const D3 q = axpy(p, j / 32.0, d);
      EXPECT_TRUE(box_holds(aabb_of(seg), q, slack)) << n;
      EXPECT_TRUE(box_holds(obb_of(seg), q, slack)) << n;
    }
    if (length(cap.dir) > 1e-3f) {
      expect_orthonormal(obb_of(cap));
      expect_orthonormal(obb_of(seg));
      // The cylinder's box ends at the cap planes, the capsule's a radius beyond.
      EXPECT_NEAR(obb_of(cyl).half_extents.x, length(cap.dir) / 2, 1e-5 * length(cap.dir));
      EXPECT_EQ(obb_of(cap).half_extents.x, obb_of(cyl).half_extents.x + r);
    }
  }
}

TEST(ShapeBounds, RotatedCuboidWorldBoxHoldsTheCorners) {
  std::mt19937 rng(9);
  for (int n = 0; n < 200; ++n) {
    const D3 a = unit3(wide(random_point(rng, 1)));
    const std::array<D3, 3> ax{a, across(a)[0], across(a)[1]};
    Cuboid b{random_point(rng, 5), {}, {0.5f, 1.5f, 3.0f}, false};
    for (int k = 0; k < 3; ++k) b.axes[k] = {float(ax[k][0]), float(ax[k][1]), float(ax[k][2])};
    b.axis_aligned = derive_axis_aligned(b.axes);
    const Cuboid w = aabb_of(b);
    EXPECT_TRUE(w.axis_aligned);
    const double h[3] = {0.5, 1.5, 3.0};
    const D3 c = wide(b.center);
    double reach[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
      D3 q = c;
      for (int k = 0; k < 3; ++k) q = axpy(q, (i >> k) & 1 ? h[k] : -h[k], wide(b.axes[k]));
      EXPECT_TRUE(box_holds(w, q, 1e-5)) << n;
      for (int k = 0; k < 3; ++k) reach[k] = std::max(reach[k], std::fabs(q[k] - c[k]));
    }
    // Tight: the box touches the farthest corner on every world axis.
    EXPECT_NEAR(w.half_extents.x, reach[0], 1e-5);
    EXPECT_NEAR(w.half_extents.y, reach[1], 1e-5);
    EXPECT_NEAR(w.half_extents.z, reach[2], 1e-5);
  }
}

TEST(ShapeBounds, StatedCases) {
  // Capsule along z: axes (0, 0, 1), (0, 1, 0), (-1, 0, 0), not axis_aligned.
  const Cuboid o = obb_of(derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 2}, 1));
  EXPECT_EQ(o.center, (Vec3f{0, 0, 1}));
  EXPECT_EQ(o.axes[0], (Vec3f{0, 0, 1}));
  EXPECT_EQ(o.axes[1], (Vec3f{0, 1, 0}));
  EXPECT_EQ(o.axes[2], (Vec3f{-1, 0, 0}));
  EXPECT_EQ(o.half_extents, (Vec3f{2, 1, 1}));
  EXPECT_FALSE(o.axis_aligned);
  // A point-like capsule: both boxes are the cube of its radius.
  const Capsule dot = derive_capsule_fields<CapsuleKind>({1, 2, 3}, {1, 2, 3}, 0.5f);
  for (const Cuboid& b : {obb_of(dot), aabb_of(dot)}) {
    EXPECT_EQ(b.center, (Vec3f{1, 2, 3}));
    EXPECT_EQ(b.half_extents, (Vec3f{0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(b.axis_aligned);
  }
  // Segment along x: the reference vector (0, 1, 0) because |u.x| = 1.
  const Cuboid s = obb_of(LineSegment{{0, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(s.axes[1], (Vec3f{0, 0, 1}));
  EXPECT_EQ(s.axes[2], (Vec3f{0, -1, 0}));
  EXPECT_EQ(s.half_extents, (Vec3f{1, 0, 0}));
  EXPECT_FALSE(s.axis_aligned);
  const Cuboid empty = obb_of(LineSegment{{1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(empty.center, (Vec3f{1, 1, 1}));
  EXPECT_EQ(empty.half_extents, (Vec3f{0, 0, 0}));
  // The world box of a segment with a NaN start takes the end's components.
  const Cuboid w = aabb_of(LineSegment{{nan, 0, 0}, {2, 4, 0}});
  EXPECT_EQ(w.center.x, 2.0f);
  EXPECT_EQ(w.half_extents.x, 0.0f);
  EXPECT_EQ(w.center.y, 2.0f);
  // An axis-aligned cuboid's world box is the record itself, flipped axes included.
  const Cuboid flipped{{1, 2, 3}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
  EXPECT_EQ(aabb_of(flipped).axes[0], (Vec3f{-1, 0, 0}));
  // 45 degrees about z: half extents (sqrt 2, sqrt 2, 1).
  const float c = std::sqrt(0.5f);
  const Cuboid turned = aabb_of(Cuboid{{0, 0, 0}, {{c, c, 0}, {-c, c, 0}, {0, 0, 1}}, {1, 1, 1}, false});
  EXPECT_FLOAT_EQ(turned.half_extents.x, std::sqrt(2.0f));
  EXPECT_EQ(turned.half_extents.z, 1.0f);
  // An infinite axis component in another coordinate makes that extent NaN (inf * 0).
  const Cuboid inf_axis = aabb_of(Cuboid{{0, 0, 0}, {{vrell_test::inf, 1, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, false});
  EXPECT_TRUE(std::isnan(inf_axis.half_extents.y));
}

}  // namespace
