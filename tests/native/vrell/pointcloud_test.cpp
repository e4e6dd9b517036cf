// The point cloud record and its sphere query: the sphere store's layout, failures that make no
// record, the tree or the every-point test by the cloud's range (falling back below r_min as
// above r_max), and the inverse transform.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <variant>
#include <vector>

#include "pointcloud/pointcloud.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "pointcloud_test_util.h"
#include "vrell_test_util.h"

namespace {

using vrell::CaptError;
using vrell::CaptFailure;
using vrell::Pointcloud;
using vrell::Sphere;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::nan;

using vrell_test::make_cloud;

// The exact answer in f32: some point within radius + point_radius of the centre.
bool brute(const std::vector<Vec3f>& points, float point_radius, const Sphere& s) {
  const float reach = point_radius + s.radius;
  for (const Vec3f& p : points) {
    const float dx = s.center.x - p.x, dy = s.center.y - p.y, dz = s.center.z - p.z;
    if ((dx * dx + dy * dy) + dz * dz <= reach * reach) return true;
  }
  return false;
}

TEST(PointcloudNew, StoresThePointsAsSpheresInRowsOf32) {
  for (std::size_t n : {0, 1, 32, 33, 70}) {
    std::vector<Vec3f> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({float(i), -float(i), 0.5f * float(i)});
    const Pointcloud c = make_cloud(points, 0.25f, 3.0f, -0.5f);
    const std::uint64_t stride = (n + 31) / 32 * 32;
    ASSERT_EQ(c.spheres.stride, stride) << n;
    ASSERT_EQ(c.spheres.count, n);
    ASSERT_EQ(c.spheres.buffer.size(), 4 * stride);
    for (std::size_t i = 0; i < stride; ++i) {
      const bool row = i < n;
      EXPECT_EQ(c.spheres.buffer[i], row ? points[i].x : 0.0f);
      EXPECT_EQ(c.spheres.buffer[stride + i], row ? points[i].y : 0.0f);
      EXPECT_EQ(c.spheres.buffer[2 * stride + i], row ? points[i].z : 0.0f);
      EXPECT_EQ(c.spheres.buffer[3 * stride + i], row ? -0.5f : 0.0f);
    }
    EXPECT_EQ(c.point_radius, -0.5f);
    EXPECT_EQ(c.tree.r_point, -0.5f);
    EXPECT_EQ(c.r_range.min, 0.25f);
    EXPECT_EQ(c.r_range.max, 3.0f);
    EXPECT_FALSE(c.inverse_transform.has_value());
  }
}

TEST(PointcloudNew, ANonFinitePointMakesNoRecord) {
  std::vector<Vec3f> points(40, Vec3f{1, 2, 3});
  points.back().z = nan;
  const auto made = vrell::pointcloud_new(points, 0.0f, inf, 0.0f);
  ASSERT_TRUE(std::holds_alternative<CaptFailure>(made));
  EXPECT_EQ(std::get<CaptFailure>(made).error, CaptError::NonFinite);
}

TEST(PointcloudVsSphere, AnEmptyCloudTouchesNothing) {
  const Pointcloud empty = make_cloud({});
  for (float r_max : {inf, 0.5f}) {
    Pointcloud c = make_cloud({}, 0.0f, r_max);
    EXPECT_FALSE(vrell::pointcloud_vs_sphere(c, {{0, 0, 0}, inf}));
    EXPECT_FALSE(vrell::pointcloud_vs_sphere(c, {{0, 0, 0}, 1.0f}));
  }
  EXPECT_FALSE(vrell::pointcloud_vs_sphere(Pointcloud{}, {{0, 0, 0}, 1.0f}));  // an all-zero record
}

TEST(PointcloudVsSphere, TouchingCountsOnBothPaths) {
  for (float r_max : {inf, 0.5f}) {  // the tree, then the every-point test
    const Pointcloud c = make_cloud({{0, 0, 0}}, 0.0f, r_max);
    EXPECT_TRUE(vrell::pointcloud_vs_sphere(c, {{0, 0, 1}, 1.0f})) << r_max;
    EXPECT_FALSE(vrell::pointcloud_vs_sphere(c, {{0, 0, 1.5f}, 1.0f})) << r_max;
  }
  const Pointcloud radius = make_cloud({{0, 0, 0}}, 0.0f, 0.5f, 0.25f);
  EXPECT_TRUE(vrell::pointcloud_vs_sphere(radius, {{0, 0, 1.25f}, 1.0f}));
  EXPECT_FALSE(vrell::pointcloud_vs_sphere(radius, {{0, 0, 1.3f}, 1.0f}));
  const Pointcloud nan_radius = make_cloud({{0, 0, 0}}, 0.0f, inf, nan);
  EXPECT_FALSE(vrell::pointcloud_vs_sphere(nan_radius, {{0, 0, 0}, 1.0f}));
}

// A tree built for reaches from r_min keeps a leaf's own point alone where it covers the whole
// cell, and drops the lists of small cells, so a smaller reach can miss through the tree; the
// query then tests every point. Reaches above r_max fall back the same way. The answers are the
// exact ones wherever the reach lies; the test also requires that the tree alone would have
// missed some of those below r_min.
TEST(PointcloudVsSphere, ReachesOutsideTheRangeTestEveryPoint) {
  std::mt19937 rng(117);
  std::vector<Vec3f> points;
  for (int i = 0; i < 3000; ++i) points.push_back(vrell_test::random_point(rng, 1.0f));
  const float r_min = 0.15f, r_max = 0.3f;
  const Pointcloud c = make_cloud(points, r_min, r_max, 0.01f);
  std::uniform_real_distribution<float> reach(0.0f, 0.5f);
  int tree_misses_below = 0;
  for (int i = 0; i < 20000; ++i) {
    const Sphere s{vrell_test::random_point(rng, 1.1f), reach(rng)};
    const bool want = brute(points, 0.01f, s);
    ASSERT_EQ(vrell::pointcloud_vs_sphere(c, s), want) << i;
    if (want && !vrell::capt_query_sphere(c.tree, s.center, s.radius)) {
      const float g = s.radius + 0.01f;
      ASSERT_TRUE(g < r_min || g > r_max) << "the tree missed inside its range, reach " << g;
      if (g < r_min) ++tree_misses_below;
    }
  }
  EXPECT_GT(tree_misses_below, 0);
}

TEST(PointcloudVsSphere, ATranslationMovesTheQueryNotThePoints) {
  std::mt19937 rng(1117);
  std::vector<Vec3f> points, moved;
  const Vec3f t{3.0f, -2.0f, 0.5f};
  for (int i = 0; i < 200; ++i) {
    const Vec3f p{float(int(rng() % 64)) * 0.125f, float(int(rng() % 64)) * 0.125f, float(int(rng() % 64)) * 0.125f};
    points.push_back(p);
    moved.push_back(vrell::sub(p, t));
  }
  for (float r_max : {inf, 0.2f}) {
    Pointcloud posed = make_cloud(points, 0.0f, r_max, 0.125f);
    posed.inverse_transform = vrell::Affine3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, t};
    const Pointcloud plain = make_cloud(moved, 0.0f, r_max, 0.125f);
    for (int i = 0; i < 3000; ++i) {
      const Sphere s{{float(int(rng() % 96) - 40) * 0.0625f, float(int(rng() % 96) - 40) * 0.0625f,
                      float(int(rng() % 96) - 40) * 0.0625f},
                     float(rng() % 4) * 0.0625f};
      EXPECT_EQ(vrell::pointcloud_vs_sphere(posed, s), vrell::pointcloud_vs_sphere(plain, s)) << i;
      EXPECT_EQ(vrell::pointcloud_vs_sphere(plain, s), brute(moved, 0.125f, s)) << i;
    }
  }
}

}  // namespace
