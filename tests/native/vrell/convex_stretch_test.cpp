// Sweeps of polygons and polytopes, the ray and line bands and the sweep parallel test: the
// swept shape holds the start shape, the end shape and the path between, with the plane and
// vertex layout of each case. The comparison with SciPy's hulls is in convex_crosscheck.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "stretch/polytope_stretch.h"
#include "convex_test_util.h"
#include "differential.h"
#include "gjk/gjk.h"
#include "plane/band.h"
#include "plane/convex.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "stretch/polygon_stretch.h"
#include "stretch/parallel.h"
#include "vrell_test_util.h"

namespace {

using vrell::ConvexPolygon;
using vrell::ConvexPolytope;
using vrell::Plane;
using vrell::Vec2f;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

ConvexPolygon square(Vec3f center, float side) {
  return vrell::convex_polygon_with_axes(center, {0, 0, 1}, {1, 0, 0}, {0, 1, 0},
                                         {{0, 0}, {side, 0}, {side, side}, {0, side}});
}

// Every point of `points` satisfies every plane within tol.
::testing::AssertionResult holds(const ConvexPolytope& p, const std::vector<Vec3f>& points, float tol) {
  for (const Vec3f& q : points)
    for (std::size_t i = 0; i < p.planes.size(); ++i)
      if (!(vrell::dot(p.planes[i].normal, q) <= p.planes[i].d + tol))
        return ::testing::AssertionFailure() << "point (" << q.x << ", " << q.y << ", " << q.z << ") outside plane " << i
                                             << " by " << vrell::dot(p.planes[i].normal, q) - p.planes[i].d;
  return ::testing::AssertionSuccess();
}

// The shape's points moved by s t for s = 0, 1/8, ..., 1.
std::vector<Vec3f> along_path(const std::vector<Vec3f>& points, Vec3f t) {
  std::vector<Vec3f> out;
  for (int k = 0; k <= 8; ++k)
    for (const Vec3f& p : points) out.push_back(vrell::add(p, vrell::scale(t, float(k) / 8)));
  return out;
}

TEST(PolygonStretch, InPlaneAlongASide) {
  const ConvexPolygon sq = square({1, 2, 3}, 1);
  const auto r = vrell::convex_polygon_stretch(sq, {1, 0, 0});
  ASSERT_TRUE(std::holds_alternative<ConvexPolygon>(r));
  const ConvexPolygon& g = std::get<ConvexPolygon>(r);
  EXPECT_EQ(g.vertices_2d, (std::vector<Vec2f>{{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
  EXPECT_EQ(g.center, sq.center);
  EXPECT_EQ(g.u_axis, sq.u_axis);
  EXPECT_EQ(g.normal, sq.normal);
}

TEST(PolygonStretch, InPlaneEdgeCases) {
  const ConvexPolygon sq = square({0, 0, 0}, 1);
  // t = 0: the translates are near-duplicates, the hull is the input's.
  EXPECT_EQ(std::get<ConvexPolygon>(vrell::convex_polygon_stretch(sq, {0, 0, 0})).vertices_2d, sq.vertices_2d);
  // |n . t| = 5e-7 stays in the plane, its out-of-plane part ignored; 2e-6 makes a prism.
  const auto small = vrell::convex_polygon_stretch(sq, {0, 1, 5e-7f});
  ASSERT_TRUE(std::holds_alternative<ConvexPolygon>(small));
  EXPECT_EQ(std::get<ConvexPolygon>(small).vertices_2d, (std::vector<Vec2f>{{0, 0}, {1, 0}, {1, 2}, {0, 2}}));
  EXPECT_TRUE(std::holds_alternative<ConvexPolytope>(vrell::convex_polygon_stretch(sq, {0, 1, 2e-6f})));
  // Collinear corners along their line: two points.
  const ConvexPolygon flat = vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0},
                                                             {{0, 0}, {1, 0}, {2, 0}});
  EXPECT_EQ(std::get<ConvexPolygon>(vrell::convex_polygon_stretch(flat, {3, 0, 0})).vertices_2d,
            (std::vector<Vec2f>{{0, 0}, {5, 0}}));
  // No corners, one corner.
  const ConvexPolygon none = vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {});
  EXPECT_TRUE(std::get<ConvexPolygon>(vrell::convex_polygon_stretch(none, {1, 0, 0})).vertices_2d.empty());
  const ConvexPolygon one = vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{1, 1}});
  EXPECT_EQ(std::get<ConvexPolygon>(vrell::convex_polygon_stretch(one, {1, 0, 0})).vertices_2d,
            (std::vector<Vec2f>{{1, 1}, {2, 1}}));
}

// NaN coordinates sort after every number in one consistent order: the hull of a NaN corner
// list does not depend on where the list starts, and the sweep ends normally.
TEST(PolygonStretch, NaNCornersSortConsistently) {
  const std::vector<Vec2f> corners = {{0, 0}, {1, 0}, {nan, 0.5f}, {1, 1}, {0.5f, nan}, {0, 1}, {nan, nan}};
  std::vector<Vec2f> first;
  for (std::size_t start = 0; start < corners.size(); ++start) {
    std::vector<Vec2f> turned(corners.begin() + start, corners.end());
    turned.insert(turned.end(), corners.begin(), corners.begin() + start);
    const ConvexPolygon g = vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, turned);
    const auto r = vrell::convex_polygon_stretch(g, {0.25f, 0, 0});
    std::vector<Vec2f> got = std::get<ConvexPolygon>(r).vertices_2d;
    // The stored order may be reversed by the winding; compare as bit patterns, sorted.
    std::vector<std::uint64_t> bits;
    for (const Vec2f& p : got) bits.push_back(std::uint64_t(std::bit_cast<std::uint32_t>(p.x)) << 32 | std::bit_cast<std::uint32_t>(p.y));
    std::sort(bits.begin(), bits.end());
    std::vector<Vec2f> canonical;
    for (std::uint64_t b : bits) canonical.push_back({std::bit_cast<float>(std::uint32_t(b >> 32)), std::bit_cast<float>(std::uint32_t(b))});
    if (start == 0) first = canonical;
    ASSERT_EQ(canonical.size(), first.size()) << start;
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_TRUE(vrell_test::same_bits(canonical[i].x, first[i].x)) << start;
      EXPECT_TRUE(vrell_test::same_bits(canonical[i].y, first[i].y)) << start;
    }
  }
}

TEST(PolygonStretch, PrismCapsSidesAndLayout) {
  const ConvexPolygon sq = square({0, 0, 0}, 1);
  const Vec3f t{0.3f, 0.2f, 2};
  const ConvexPolytope p = std::get<ConvexPolytope>(vrell::convex_polygon_stretch(sq, t));
  ASSERT_EQ(p.vertices.size(), 8u);
  EXPECT_EQ(p.vertices[5], vrell::add(sq.vertices_3d[1], t));  // the corners, then their translates
  ASSERT_EQ(p.planes.size(), 6u);
  EXPECT_EQ(p.planes[0].normal, (Vec3f{0, 0, 1}));  // forward cap moved by n . t = 2
  EXPECT_EQ(p.planes[0].d, 2.0f);
  EXPECT_EQ(p.planes[1].d, 0.0f);
  const ConvexPolytope back = std::get<ConvexPolytope>(vrell::convex_polygon_stretch(sq, {0, 0, -2}));
  EXPECT_EQ(back.planes[0].d, 0.0f);
  EXPECT_EQ(back.planes[1].d, 2.0f);  // the back cap moved by |n . t|
  // An edge along t adds no side plane: t along the first edge's direction and up.
  const ConvexPolygon tri = vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0},
                                                            {{0, 0}, {0, 0}, {0, 1}});
  EXPECT_EQ(std::get<ConvexPolytope>(vrell::convex_polygon_stretch(tri, {0, 0, 1})).planes.size(), 2u + 2u);
}

// The side planes of the prism hold the polygon whatever its frame centre: here the centre is
// a corner, on the lines of two edges, and t points against the normal.
TEST(PolygonStretch, PrismSidesAreOrientedByThePolygonNotItsFrameCentre) {
  for (Vec3f t : {Vec3f{0.3f, 0.2f, -1}, Vec3f{0.3f, 0.2f, 1}, Vec3f{-2, 0.5f, -0.1f}}) {
    const ConvexPolygon sq = square({0, 0, 0}, 1);
    const ConvexPolytope p = std::get<ConvexPolytope>(vrell::convex_polygon_stretch(sq, t));
    std::vector<Vec3f> inner = {{0.5f, 0.5f, 0}, {0.1f, 0.9f, 0}};
    inner.insert(inner.end(), sq.vertices_3d.begin(), sq.vertices_3d.end());
    EXPECT_TRUE(holds(p, along_path(inner, t), 1e-5f)) << t.z;
    // And nothing far outside: a point beyond the swept square's side.
    EXPECT_FALSE(holds(p, {{-0.5f, 0.5f, 0}}, 1e-3f)) << t.z;
  }
}

// Random polygons in random frames, swept out of their plane: the prism holds the polygon at
// every step of the path.
TEST(PolygonStretch, RandomPrismsHoldThePath) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int iter = 0; iter < 200; ++iter) {
    const std::size_t k = 3 + iter % 6;
    std::vector<Vec2f> corners(k);
    const float a = 0.5f + (u(rng) + 1), b = 0.5f + (u(rng) + 1);
    for (std::size_t i = 0; i < k; ++i) {
      const float angle = 6.2831853f * (float(i) + 0.4f * (u(rng) + 1)) / float(k);
      corners[i] = {a * std::cos(angle), b * std::sin(angle)};  // on an ellipse: convex
    }
    // The frame origin anywhere, also outside the polygon.
    const Vec3f n = vrell_test::random_point(rng, 1.0f);
    const ConvexPolygon g = vrell::convex_polygon_new(vrell_test::random_point(rng, 5.0f), n, corners);
    const Vec3f t = vrell_test::random_point(rng, 3.0f);
    if (std::fabs(vrell::dot(n, t)) < 1e-3f) continue;
    const ConvexPolytope p = std::get<ConvexPolytope>(vrell::convex_polygon_stretch(g, t));
    Vec3f centroid{0, 0, 0};
    for (const Vec3f& c : g.vertices_3d) centroid = vrell::add(centroid, vrell::scale(c, 1.0f / float(k)));
    std::vector<Vec3f> points = g.vertices_3d;
    points.push_back(centroid);
    EXPECT_TRUE(holds(p, along_path(points, t), 1e-4f)) << iter;
  }
}

// The box [c - h, c + h] with its faces.
ConvexPolytope box_polytope(Vec3f c, Vec3f h) {
  std::vector<Vec3f> corners;
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) corners.push_back({c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z});
  return vrell::convex_polytope_new({{{1, 0, 0}, c.x + h.x},
                                     {{-1, 0, 0}, h.x - c.x},
                                     {{0, 1, 0}, c.y + h.y},
                                     {{0, -1, 0}, h.y - c.y},
                                     {{0, 0, 1}, c.z + h.z},
                                     {{0, 0, -1}, h.z - c.z}},
                                    corners);
}

TEST(PolytopeStretch, ACubeAlongADiagonal) {
  const ConvexPolytope cube = box_polytope({0, 0, 0}, {1, 1, 1});
  const Vec3f t{1, 1, 0};
  const ConvexPolytope p = vrell::polytope_stretch(cube, t);
  ASSERT_EQ(p.vertices.size(), 16u);
  EXPECT_EQ(p.vertices[1], vrell::add(cube.vertices[0], t));  // interleaved
  ASSERT_EQ(p.planes.size(), 8u);
  const float d[6] = {2, 1, 2, 1, 1, 1};  // d + max(n . t, 0)
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.planes[i].d, d[i]) << i;
  // The one new direction, (1, -1, 0) / sqrt 2, both ways; the pair (x-, y+) gives it again.
  const float r = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(p.planes[6].normal.x, r, 1e-6f);
  EXPECT_NEAR(p.planes[6].normal.y, -r, 1e-6f);
  EXPECT_NEAR(p.planes[6].d, 2 * r, 1e-6f);
  EXPECT_NEAR(p.planes[7].normal.x, -r, 1e-6f);
  EXPECT_NEAR(p.planes[7].d, 2 * r, 1e-6f);
  EXPECT_EQ(p.obb.center, (Vec3f{0.5f, 0.5f, 0}));
  EXPECT_EQ(p.obb.half_extents, (Vec3f{1.5f, 1.5f, 1}));
  EXPECT_TRUE(holds(p, along_path(cube.vertices, t), 1e-6f));
}

TEST(PolytopeStretch, NoTranslationAndNoVertices) {
  const ConvexPolytope cube = box_polytope({1, 2, 3}, {1, 2, 3});
  const ConvexPolytope same = vrell::polytope_stretch(cube, {0, 0, 0});
  ASSERT_EQ(same.planes.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(same.planes[i].d, cube.planes[i].d);
  EXPECT_EQ(same.vertices.size(), 16u);
  EXPECT_TRUE(vrell_test::same_bits(same.obb.center, cube.obb.center));
  EXPECT_TRUE(vrell_test::same_bits(same.obb.half_extents, cube.obb.half_extents));
  // Planes without vertices: the empty interval's span is infinite, so each candidate adds
  // (m, -inf) and (-m, -inf).
  const ConvexPolytope hollow = vrell::convex_polytope_new({{{1, 0, 0}, 1}, {{0, -1, 0}, 1}}, {});
  const ConvexPolytope swept = vrell::polytope_stretch(hollow, {1, 1, 0});
  ASSERT_EQ(swept.planes.size(), 4u);
  EXPECT_EQ(swept.planes[2].d, -inf);
  EXPECT_EQ(swept.planes[3].d, -inf);
  EXPECT_TRUE(swept.vertices.empty());
}

// Random turned boxes and tetrahedra: the sweep holds the path of every vertex.
TEST(PolytopeStretch, RandomSweepsHoldThePath) {
  std::mt19937 rng(23);
  for (int iter = 0; iter < 200; ++iter) {
    const Vec3f q = vrell_test::random_point(rng, 1.0f);
    const vrell::Quatf rot{q.x, q.y, q.z, 0.5f};
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + 0.25f);
    const vrell::Quatf unit_rot{rot.x / norm, rot.y / norm, rot.z / norm, rot.w / norm};
    const Vec3f c = vrell_test::random_point(rng, 10.0f);
    std::vector<Vec3f> corners;
    std::vector<Plane> planes;
    const Vec3f h{0.5f + std::fabs(q.x), 0.5f + std::fabs(q.y), 0.2f + std::fabs(q.z)};
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
          corners.push_back(vrell::add(c, vrell::rotate(unit_rot, {sx * h.x, sy * h.y, sz * h.z})));
    const float half[3] = {h.x, h.y, h.z};
    for (int k = 0; k < 3; ++k) {
      Vec3f e{0, 0, 0};
      (&e.x)[k] = 1;
      const Vec3f a = vrell::rotate(unit_rot, e);
      planes.push_back({a, vrell::dot(a, c) + half[k]});
      planes.push_back({vrell::neg(a), half[k] - vrell::dot(a, c)});
    }
    const ConvexPolytope p = vrell::convex_polytope_new(planes, corners);
    const Vec3f t = vrell_test::random_point(rng, 4.0f);
    EXPECT_TRUE(holds(vrell::polytope_stretch(p, t), along_path(corners, t), 2e-5f)) << iter;
  }
}

const kelvanor_test::LevelInstances<vrell::SweptPlanes> swept_instances = {
    vrell::swept_planes_scalar, vrell::swept_planes_sse41, vrell::swept_planes_avx, vrell::swept_planes_avx2,
    vrell::swept_planes_avx512};

class SweptPlanes : public kelvanor_test::LevelTest {};

TEST_P(SweptPlanes, MatchScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::FloatSource src(1100 + unsigned(level()));
  struct Case {
    std::string what;
    std::vector<Vec3f> vertices, normals;
    std::vector<Plane> planes;
  };
  std::vector<Case> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(kelvanor_test::lanes_of(level()))) {
    for (int kind = 0; kind < 3; ++kind) {
      Case c{"n = " + std::to_string(n) + ", kind " + std::to_string(kind), convex_test::points(src, n, 3.0f, kind == 2),
             convex_test::points(src, 1 + n % 11, 1.0f, kind == 2), {}};
      for (Vec3f& m : c.normals) m = vrell::scale(m, 1.0f / std::sqrt(vrell::length_squared(m)));
      if (kind == 1) c.normals.push_back(c.normals[0]);  // a repeated candidate
      c.planes.push_back({{1, 0, 0}, 1});
      cases.push_back(c);
    }
  }
  kelvanor_test::expect_matches_scalar(
      level(), swept_instances, cases,
      [](vrell::SweptPlanes f, const Case& c) {
        std::vector<Plane> planes = c.planes;
        f(c.vertices.data(), c.vertices.size(), c.normals.data(), c.normals.size(), planes);
        std::vector<std::uint32_t> flat;
        for (const Plane& p : planes)
          for (float x : {p.normal.x, p.normal.y, p.normal.z, p.d}) flat.push_back(convex_test::canonical_bits(x));
        return flat;
      },
      [](const Case& c) { return c.what; });
}

KELVANOR_INSTANTIATE_LEVELS(SweptPlanes);

// A point lies on the polygon when its squared distance is at most tol^2.
float distance_sq(const ConvexPolygon& g, Vec3f p) {
  return vrell::polygon_segment_dist_sq(vrell::polygon_ref(g), p, {0, 0, 0});
}

// Rays and lines in general directions (no axis-aligned coordinates) swept sideways: the
// origin, origin + t and origin + t/2 lie on the band, a point along the path far out does
// too, and the points half a sweep outside it do not.
TEST(Bands, RaysAndLinesInGeneralDirectionsHoldTheirPath) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int iter = 0; iter < 400; ++iter) {
    const Vec3f o = vrell_test::random_point(rng, 20.0f);
    const Vec3f d = vrell::scale(vrell_test::random_point(rng, 1.0f), 0.1f + 4 * (u(rng) + 1));
    const Vec3f t = vrell::scale(vrell_test::random_point(rng, 1.0f), 0.05f + 2 * (u(rng) + 1));
    if (vrell::parallel_to_sweep(d, t)) continue;
    const float dd = std::sqrt(vrell::length_squared(d));
    const Vec3f unit_d = vrell::scale(d, 1.0f / dd);
    // The band's half width: half the part of t across the direction.
    const Vec3f across = vrell::sub(t, vrell::scale(unit_d, vrell::dot(t, unit_d)));
    const float half_width = 0.5f * std::sqrt(vrell::length_squared(across));
    const float tol = 1e-5f * (1 + std::sqrt(vrell::length_squared(o)));
    for (bool line : {false, true}) {
      const ConvexPolygon g = line ? vrell::line_band_polygon(o, d, t) : vrell::ray_band_polygon(o, d, t);
      const std::string what = std::string(line ? "line " : "ray ") + std::to_string(iter);
      const Vec3f mid = vrell::add(o, vrell::scale(t, 0.5f));
      EXPECT_LE(distance_sq(g, o), tol * tol) << what;
      EXPECT_LE(distance_sq(g, vrell::add(o, t)), tol * tol) << what;
      EXPECT_LE(distance_sq(g, mid), tol * tol) << what;
      EXPECT_LE(distance_sq(g, vrell::add(mid, vrell::scale(unit_d, 1000))), 1e-4f) << what;
      // The world corners hold the path too: GJK sees the middle of the sweep on the band.
      EXPECT_TRUE(vrell::gjk_intersects(vrell::gjk_point(mid, 0), vrell::gjk_point_set(g.vertices_3d.data(), g.vertices_3d.size(), 0)))
          << what;
      // Half a sweep to either side of the band, beside its long sides, lies half its width
      // away (the distance to a long edge keeps its precision near the origin).
      const Vec3f ahead = vrell::add(o, vrell::scale(unit_d, 20));
      const float outside = distance_sq(g, vrell::sub(ahead, vrell::scale(t, 0.5f)));
      EXPECT_NEAR(std::sqrt(outside), half_width, 1e-4f * (1 + half_width)) << what;
      const float beyond = distance_sq(g, vrell::add(ahead, vrell::scale(t, 1.5f)));
      EXPECT_NEAR(std::sqrt(beyond), half_width, 1e-4f * (1 + half_width)) << what;
      if (!line) {
        // Behind the origin the nearest part of a ray's band is the edge from origin to
        // origin + t (point-segment distance in f64).
        const Vec3f q = vrell::sub(mid, unit_d);
        double best = 1e300;
        for (int k = 0; k <= 1000; ++k) {
          const double s = k / 1000.0;
          const double dx = q.x - (o.x + s * t.x), dy = q.y - (o.y + s * t.y), dz = q.z - (o.z + s * t.z);
          best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
        EXPECT_NEAR(std::sqrt(distance_sq(g, q)), std::sqrt(best), 2e-3 * (1 + std::sqrt(best))) << what;
      }
    }
  }
}

TEST(Bands, TheFarEdgeLiesAtTheCutOff) {
  const ConvexPolygon ray = vrell::ray_band_polygon({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const ConvexPolygon line = vrell::line_band_polygon({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
  float ray_max = -inf, line_min = inf, line_max = -inf;
  for (const Vec2f& p : ray.vertices_2d) ray_max = std::max(ray_max, p.x);
  for (const Vec2f& p : line.vertices_2d) line_min = std::min(line_min, p.x), line_max = std::max(line_max, p.x);
  EXPECT_EQ(ray_max, 1e12f);
  EXPECT_EQ(line_min, -1e12f);
  EXPECT_EQ(line_max, 1e12f);
  // The ray: origin and origin + t, with 1, 64, ..., 64^6 and the cut-off along both sides.
  EXPECT_EQ(ray.vertices_2d.size(), 2u + 2 * 8);
  EXPECT_EQ(line.vertices_2d.size(), 2u + 4 * 8);
}

TEST(SweepParallel, AbsoluteThresholdAndZeroAxes) {
  EXPECT_TRUE(vrell::parallel_to_sweep({0.001f, 0, 0}, {0, 0.001f, 0}));  // |d x t|^2 = 1e-12
  EXPECT_FALSE(vrell::parallel_to_sweep({1, 0, 0}, {0, 1e-4f, 0}));
  EXPECT_TRUE(vrell::parallel_to_sweep({1, 0, 0}, {-3, 0, 0}));
  EXPECT_FALSE(vrell::parallel_to_sweep({1, 0, 0}, {nan, 0, 0}));
  // A zero box axis is parallel to everything, but does not count as a box axis along t.
  EXPECT_TRUE(vrell::parallel_to_sweep({0, 0, 0}, {1, 2, 3}));
  EXPECT_FALSE(vrell::box_axis_parallel_to_sweep({0, 0, 0}, {1, 2, 3}));
  EXPECT_FALSE(vrell::box_axis_parallel_to_sweep({1e-30f, 0, 0}, {1, 2, 3}));  // its square is 0 in f32
  EXPECT_TRUE(vrell::box_axis_parallel_to_sweep({0, 1, 0}, {0, 2, 0}));
  EXPECT_FALSE(vrell::box_axis_parallel_to_sweep({nan, 1, 0}, {0, 2, 0}));
}

}  // namespace
