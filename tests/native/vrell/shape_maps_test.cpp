// The maps of the primitive records: which derived fields each map keeps and which it derives
// again, and the images checked in f64 (points of a plane stay on the mapped plane, a segment
// scales about its start, an unnormalised quaternion scales by its squared norm).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "shapes/derive.h"
#include "shapes/transform.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::random_point;

const Mat3f kQuarterZ{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};  // x -> y, y -> -x
const Quatf kQuarterZq{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};

TEST(ShapeMaps, CapsuleDerivedFields) {
  // Along z with a stale rdv, so "kept" and "derived again" differ.
  const Capsule c{{1, 2, 3}, {0, 0, 2}, 0.5f, 7.0f, true};
  const Affine3f a{kQuarterZ, {1, 1, 1}};
  const struct {
    const char* map;
    Capsule out;
    float rdv;
    bool z_aligned;
  } cases[] = {
      {"scaled", scaled(c, 2.0f), 1.0f / 16.0f, true},
      {"translated", translated(c, {1, 0, 0}), 7.0f, true},
      {"rotated by a matrix", rotated(c, Mat3f{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}), 7.0f, false},
      {"rotated by a quaternion", rotated(c, Quatf{0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}), 7.0f, false},
      {"transformed", transformed(c, a), 0.25f, true},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.out.rdv, k.rdv) << k.map;
    EXPECT_EQ(k.out.z_aligned, k.z_aligned) << k.map;
  }
  EXPECT_EQ(scaled(c, 2.0f).radius, 1.0f);
  EXPECT_EQ(scaled(c, -1.0f).radius, -0.5f);
  EXPECT_EQ(transformed(c, Affine3f{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {}}).radius, 0.5f);  // never scaled
  EXPECT_TRUE(vrell_test::same_bits(scaled(c, 2.0f).p1, c.p1));
}

TEST(ShapeMaps, CuboidAxisAlignedFlag) {
  const Cuboid b{{1, 2, 3}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, true};
  EXPECT_FALSE(rotated(b, kQuarterZ).axis_aligned);  // a quarter turn maps axes onto other axes
  EXPECT_FALSE(rotated(b, kQuarterZq).axis_aligned);
  EXPECT_TRUE(rotated(b, Mat3f{{-1, 0, 0}, {0, 2, 0}, {0, 0, 1}}).axis_aligned);
  EXPECT_TRUE(transformed(b, Affine3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {5, 5, 5}}).axis_aligned);
  // scaled and translated keep even a flag that disagrees with the axes.
  Cuboid stale = b;
  stale.axis_aligned = false;
  EXPECT_FALSE(scaled(stale, 2.0f).axis_aligned);
  EXPECT_FALSE(translated(stale, {1, 1, 1}).axis_aligned);
  EXPECT_EQ(scaled(b, -1.0f).half_extents.y, -2.0f);
  EXPECT_TRUE(vrell_test::same_bits(scaled(b, 3.0f).center, b.center));
  EXPECT_EQ(rotated(b, kQuarterZ).half_extents.z, 3.0f);
}

TEST(ShapeMaps, UnnormalisedQuaternionScalesBySquaredNorm) {
  const Quatf q{0, 0, 0, 2};
  EXPECT_EQ(rotated(Sphere{{1, 2, 3}, 1}, q).center, (Vec3f{4, 8, 12}));
  const Cuboid b = rotated(Cuboid{{1, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true}, q);
  EXPECT_EQ(b.center, (Vec3f{4, 0, 0}));
  EXPECT_EQ(b.axes[1], (Vec3f{0, 4, 0}));
  EXPECT_EQ(b.half_extents, (Vec3f{1, 1, 1}));
  EXPECT_EQ(rotated(Plane{{1, 0, 0}, 3}, q).normal, (Vec3f{4, 0, 0}));
  const Capsule c = rotated(Capsule{{0, 0, 0}, {0, 0, 1}, 1, 1, true}, q);
  EXPECT_EQ(c.dir, (Vec3f{0, 0, 4}));
  EXPECT_EQ(c.rdv, 1.0f);
}

// For a rotation with a translation, every point of the plane lands on the mapped plane.
TEST(ShapeMaps, PlaneImagesHoldTheMappedPoints) {
  std::mt19937 rng(41);
  for (int i = 0; i < 200; ++i) {
    const Vec3f n = random_point(rng, 1.0f);
    const Plane p{n, std::uniform_real_distribution<float>(-3, 3)(rng)};
    const float angle = std::uniform_real_distribution<float>(-3, 3)(rng);
    const float c = std::cos(angle), s = std::sin(angle);
    const Affine3f a{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, random_point(rng, 5.0f)};
    const Plane q = transformed(p, a);
    const Plane moved = translated(p, a.t);
    const double nn = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
    // The point of p nearest the origin, and one moved along the plane.
    const double k = p.d / nn;
    const Vec3f in_plane = add(Vec3f{float(n.x * k), float(n.y * k), float(n.z * k)}, cross(n, {0, 0, 1}));
    const Vec3f image = apply_point(a, in_plane);
    const double on_q = double(q.normal.x) * image.x + double(q.normal.y) * image.y + double(q.normal.z) * image.z;
    EXPECT_NEAR(on_q, q.d, 1e-4 * (1 + std::fabs(q.d))) << i;
    const Vec3f shifted = add(in_plane, a.t);
    const double on_moved = double(n.x) * shifted.x + double(n.y) * shifted.y + double(n.z) * shifted.z;
    EXPECT_NEAR(on_moved, moved.d, 1e-4 * (1 + std::fabs(moved.d))) << i;
  }
  EXPECT_EQ(scaled(Plane{{0, 0, 2}, 3}, -2.0f).d, -6.0f);
  EXPECT_EQ(scaled(Plane{{0, 0, 2}, 3}, -2.0f).normal, (Vec3f{0, 0, 2}));
}

TEST(ShapeMaps, SegmentAndPathMaps) {
  const LineSegment s{{1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(scaled(s, 3.0f).end, (Vec3f{4, 0, 0}));
  EXPECT_EQ(scaled(s, 0.0f).end, s.start);
  EXPECT_EQ(scaled(s, -1.0f).end, (Vec3f{0, 0, 0}));
  const LineSegment r = rotated(s, kQuarterZ);
  EXPECT_EQ(r.start, (Vec3f{0, 1, 0}));
  EXPECT_EQ(r.end, (Vec3f{0, 2, 0}));
  const Ray ray{{1, 0, 0}, {0, 2, 0}};
  EXPECT_EQ(scaled(ray, 3.0f).origin, ray.origin);
  EXPECT_EQ(scaled(ray, 3.0f).dir, (Vec3f{0, 6, 0}));
  const Line moved = transformed(Line{{1, 0, 0}, {0, 1, 0}}, Affine3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 5}});
  EXPECT_EQ(moved.origin, (Vec3f{1, 0, 5}));
  EXPECT_EQ(moved.dir, (Vec3f{0, 1, 0}));  // a direction takes no translation
}

}  // namespace
