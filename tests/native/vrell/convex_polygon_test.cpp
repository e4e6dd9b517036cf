// Construction of convex polygon records: frame, winding, edge data, world corners and radius,
// against plain f64 geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "plane/convex.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::nan;

// The input square is clockwise: its corner products x_i * y_(i+1) - x_(i+1) * y_i sum to -2. The
// constructor therefore stores the list back to front, starting from the last input corner.
TEST(ConvexPolygon, ClockwiseCornersAreReversed) {
  const ConvexPolygon p = convex_polygon_new({0, 0, 0}, {0, 0, 1}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  EXPECT_EQ(p.vertices_2d, (std::vector<Vec2f>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  ASSERT_EQ(p.edge_normals_2d.size(), 4u);
  // Edge i runs from vertex i to vertex i + 1 of the stored order, not the input order. Edge 0 is
  // (1, 0) to (1, 1), so its outward normal is (1, 0) at offset 1; edge 2, from (0, 1) to (0, 0),
  // faces (-1, 0) at offset 0.
  EXPECT_EQ(p.edge_normals_2d[0], (Vec2f{1, 0}));
  EXPECT_EQ(p.edge_offsets_2d[0], 1.0f);
  EXPECT_EQ(p.edge_normals_2d[2], (Vec2f{-1, 0}));
  EXPECT_EQ(p.edge_offsets_2d[2], 0.0f);
}

// A winding sum of zero keeps the input order, just as a positive one does. The triangle sums to 1
// and the pair (2, 0), (0, 3) to 6 - 6 = 0; a single corner and three equal corners also give 0.
TEST(ConvexPolygon, OrderKeptForCounterClockwiseAndFewCorners) {
  const std::vector<std::vector<Vec2f>> kept = {
      {{0, 0}, {1, 0}, {0, 1}}, {{2, 0}, {0, 3}}, {{3, 4}}, {{1, 1}, {1, 1}, {1, 1}}};
  for (const auto& corners : kept)
    EXPECT_EQ(convex_polygon_new({0, 0, 0}, {0, 0, 1}, corners).vertices_2d, corners) << corners.size();
}

TEST(ConvexPolygon, NoCornersAndOneCorner) {
  const ConvexPolygon none = convex_polygon_new({1, 2, 3}, {0, 0, 1}, {});
  EXPECT_TRUE(none.vertices_3d.empty() && none.edge_normals_2d.empty() && none.edge_offsets_2d.empty());
  EXPECT_EQ(none.bounding_radius, 0.0f);

  // A lone corner is its own successor, so its one edge has length zero and normalising it gives
  // NaN. The radius stays finite: hypot(3, 4) = 5, measured from the frame centre and not from the
  // world origin.
  const ConvexPolygon one = convex_polygon_new({1, 2, 3}, {0, 0, 1}, {{3, 4}});
  ASSERT_EQ(one.edge_normals_2d.size(), 1u);
  EXPECT_TRUE(std::isnan(one.edge_normals_2d[0].x) && std::isnan(one.edge_normals_2d[0].y));
  EXPECT_TRUE(std::isnan(one.edge_offsets_2d[0]));
  ASSERT_EQ(one.vertices_3d.size(), 1u);
  EXPECT_EQ(one.vertices_3d[0], (Vec3f{-2, 6, 3}));  // u = (-1, 0, 0), v = (0, 1, 0)
  EXPECT_EQ(one.bounding_radius, 5.0f);
}

TEST(ConvexPolygon, FrameFromTheNormal) {
  // Each row agrees with u = unit(normal x reference axis) and v = u x normal. Only u is
  // normalised, so (0, 0, 2) gives v = (-1, 0, 0) x (0, 0, 2) = (0, 2, 0).
  const struct {
    Vec3f normal, u, v;
  } cases[] = {
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
      {{0, 0, 2}, {-1, 0, 0}, {0, 2, 0}},  // v has the normal's length
  };
  for (const auto& c : cases) {
    const ConvexPolygon p = convex_polygon_new({0, 0, 0}, c.normal, {{0, 1}});
    EXPECT_NEAR(p.u_axis.x, c.u.x, 1e-6f) << c.normal.y;
    EXPECT_NEAR(p.u_axis.y, c.u.y, 1e-6f) << c.normal.y;
    EXPECT_NEAR(p.u_axis.z, c.u.z, 1e-6f) << c.normal.y;
    EXPECT_EQ(p.v_axis, c.v);
    EXPECT_EQ(p.vertices_3d[0], c.v);  // the corner (0, 1) lands at center + v
  }
  // |normal.y| = 0.9 takes the reference axis (1, 0, 0): u = unit(0, 0.5, -0.9).
  const ConvexPolygon at = convex_polygon_new({0, 0, 0}, {0, -0.9f, 0.5f}, {});
  // For this normal the cross product with (1, 0, 0) is (0, 0.5, 0.9), of length sqrt(0.25 + 0.81)
  // = sqrt(1.06).
  EXPECT_EQ(at.u_axis.x, 0.0f);
  EXPECT_NEAR(at.u_axis.y, 0.5 / std::sqrt(1.06), 1e-6);
  EXPECT_NEAR(at.u_axis.z, 0.9 / std::sqrt(1.06), 1e-6);
  // Just below 0.9 the reference axis is (0, 1, 0): u = unit(n x y) has no y part.
  const ConvexPolygon below = convex_polygon_new({0, 0, 0}, {0.5f, std::nextafter(0.9f, 0.0f), 0}, {});
  EXPECT_EQ(below.u_axis.x, 0.0f);
  EXPECT_EQ(below.u_axis.y, 0.0f);
}

struct D3 {
  double x, y, z;
};
double dot3(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross3(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Widening a float to double is exact, so the expected values start from the very inputs the
// polygon code saw.
D3 wide(Vec3f v) { return {v.x, v.y, v.z}; }

TEST(ConvexPolygon, RandomPolygonsAgainstF64Geometry) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Even rounds pass the corners counter-clockwise and odd rounds clockwise, so both the keeping
  // and the reversing path run.
  for (int n = 0; n < 300; ++n) {
    // Corners on an ellipse at increasing angles, listed either way round.
    const int k = 3 + int(rng() % 10);
    std::vector<double> angles;
    for (int i = 0; i < k; ++i) angles.push_back(2 * std::numbers::pi * u(rng));
    // Points of an ellipse taken by rising angle form a convex, counter-clockwise polygon. Without
    // the sort the edges could cross and the inner-side check below would not hold.
    std::sort(angles.begin(), angles.end());
    const double rx = 0.1 + 5 * u(rng), ry = 0.1 + 5 * u(rng), ox = u(rng) - 0.5, oy = u(rng) - 0.5;
    std::vector<Vec2f> corners;
    for (double a : angles) corners.push_back({float(ox + rx * std::cos(a)), float(oy + ry * std::sin(a))});
    const bool clockwise = n % 2 == 1;
    if (clockwise) std::reverse(corners.begin(), corners.end());
    Vec3f normal = vrell_test::random_point(rng, 1);
    // The normal has to be of length 1, because v takes over its length and the frame checks
    // expect |v| = 1. A draw too short to give a good direction skips the round.
    if (length(normal) < 0.1f) continue;
    normal = scale(normal, 1.0f / length(normal));
    const Vec3f center = vrell_test::random_point(rng, 10);
    const ConvexPolygon p = convex_polygon_new(center, normal, corners);

    // Counter-clockwise, with the same corners in the same cyclic order.
    if (clockwise) std::reverse(corners.begin(), corners.end());
    // Exact equality holds because the constructor only reorders corners. Reversing a clockwise
    // list restores the original order, including which corner comes first.
    ASSERT_EQ(p.vertices_2d, corners);
    double area = 0;
    for (int i = 0; i < k; ++i) {
      const Vec2f a = p.vertices_2d[i], b = p.vertices_2d[(i + 1) % k];
      // The sum is twice the signed area, positive for counter-clockwise corners.
      area += double(a.x) * b.y - double(b.x) * a.y;
    }
    EXPECT_GT(area, 0);
    // An orthonormal frame with u x v = -normal.
    const D3 nu = wide(p.u_axis), nv = wide(p.v_axis), nn = wide(normal);
    EXPECT_NEAR(dot3(nu, nu), 1, 1e-6);
    EXPECT_NEAR(dot3(nv, nv), 1, 1e-6);
    EXPECT_NEAR(dot3(nu, nv), 0, 1e-6);
    EXPECT_NEAR(dot3(nu, nn), 0, 1e-6);
    const D3 uv = cross3(nu, nv);
    EXPECT_NEAR(uv.x, -nn.x, 1e-6);
    EXPECT_NEAR(uv.y, -nn.y, 1e-6);
    EXPECT_NEAR(uv.z, -nn.z, 1e-6);
    double radius = 0;
    for (int i = 0; i < k; ++i) {
      const Vec2f a = p.vertices_2d[i], b = p.vertices_2d[(i + 1) % k];
      // The outward unit normal of the edge a -> b, and every corner on its inner side.
      const Vec2f en = p.edge_normals_2d[i];
      EXPECT_NEAR(double(en.x) * en.x + double(en.y) * en.y, 1, 1e-6);
      EXPECT_NEAR(double(en.x) * (double(b.x) - a.x) + double(en.y) * (double(b.y) - a.y), 0, 1e-5);
      // Every point of an edge has the same product with its normal, up to rounding, so taking b
      // here instead of a does not change the expected offset.
      EXPECT_NEAR(p.edge_offsets_2d[i], double(en.x) * b.x + double(en.y) * b.y, 1e-5);
      for (const Vec2f c : p.vertices_2d)
        EXPECT_LE(double(en.x) * c.x + double(en.y) * c.y, p.edge_offsets_2d[i] + 1e-5);
      // The world corner.
      const D3 w{center.x + a.x * nu.x + a.y * nv.x, center.y + a.x * nu.y + a.y * nv.y,
                 center.z + a.x * nu.z + a.y * nv.z};
      EXPECT_NEAR(p.vertices_3d[i].x, w.x, 1e-5);
      EXPECT_NEAR(p.vertices_3d[i].y, w.y, 1e-5);
      EXPECT_NEAR(p.vertices_3d[i].z, w.z, 1e-5);
      // The radius is taken about the frame centre, which the shift (ox, oy) moves away from the
      // middle of the ellipse.
      radius = std::max(radius, std::hypot(double(a.x), double(a.y)));
    }
    EXPECT_NEAR(p.bounding_radius, radius, 1e-6 * radius);
  }
}

TEST(ConvexPolygon, NaNCornersAreStoredWithoutReordering) {
  const std::vector<Vec2f> corners{{0, 0}, {nan, 1}, {1, 1}, {1, 0}};
  // These are the clockwise corners of the first test with one coordinate made NaN. A sum that is
  // NaN fails the comparison with zero, so the list stays as given.
  const ConvexPolygon p = convex_polygon_new({0, 0, 0}, {0, 0, 1}, corners);
  ASSERT_EQ(p.vertices_2d.size(), 4u);
  EXPECT_EQ(p.vertices_2d[0], corners[0]);  // a NaN winding sum never reverses
  EXPECT_EQ(p.vertices_2d[2], corners[2]);
  EXPECT_EQ(p.edge_normals_2d.size(), 4u);
  EXPECT_EQ(p.vertices_3d.size(), 4u);
  EXPECT_EQ(p.bounding_radius, std::sqrt(2.0f));  // the NaN distance is ignored
  // A zero normal gives NaN axes and corners, and nothing else goes wrong.
  const ConvexPolygon flat = convex_polygon_new({0, 0, 0}, {0, 0, 0}, {{0, 0}, {1, 0}, {0, 1}});
  EXPECT_TRUE(std::isnan(flat.u_axis.x));
  EXPECT_TRUE(std::isnan(flat.vertices_3d[1].x));
  // The radius comes from the 2-D corners, so NaN axes leave it intact.
  EXPECT_EQ(flat.bounding_radius, 1.0f);
}

TEST(ConvexPolygon, UpdatesAfterScalingTheCorners) {
  ConvexPolygon p = convex_polygon_new({0, 0, 0}, {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}});
  for (Vec2f& c : p.vertices_2d) c = {c.x * 2, c.y * 2};
  // Writing vertices_2d directly leaves the derived fields stale. The two updates recompute them
  // from the new corners (0, 0), (2, 0), (0, 2).
  convex_polygon_update_edges(p);
  convex_polygon_update_vertices_3d(p);
  // Edge 1 starts at (2, 0), so its offset is normal.x * 2.
  EXPECT_EQ(p.edge_offsets_2d[1], p.edge_normals_2d[1].x * 2);
  EXPECT_EQ(p.vertices_3d[1], (Vec3f{-2, 0, 0}));
  EXPECT_EQ(p.bounding_radius, 2.0f);
  // The updates replace the old edge entries; appending would leave six.
  ASSERT_EQ(p.edge_normals_2d.size(), 3u);
}

}  // namespace
