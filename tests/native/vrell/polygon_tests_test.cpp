// The closed-form polygon tests (distances, box contact) and the polygon pair tests on the
// unit square and small fixtures; every level of the separation families against the scalar
// instance. The wide comparison with independent geometry is in convex_crosscheck.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "convex_test_util.h"
#include "differential.h"
#include "plane/convex.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "varying/fault.h"

namespace {

using kelvanor_test::LevelInstances;
using vrell::ConvexPolygon;
using vrell::ConvexPolygonRef;
using vrell::ConvexPolytope;
using vrell::Cuboid;
using vrell::Plane;
using vrell::Vec2f;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float farthest = 3.4028235e38f;

ConvexPolygon unit_square() {
  return vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

Cuboid axis_box(Vec3f c, Vec3f h) { return {c, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, h, true}; }

TEST(PolygonEdgeDistance, CornersEdgesAndDegenerateLists) {
  const ConvexPolygon sq = unit_square();
  EXPECT_FLOAT_EQ(vrell::polygon_edge_dist_sq(sq.vertices_2d.data(), 4, {0.5f, 0.5f}), 0.25f);
  EXPECT_FLOAT_EQ(vrell::polygon_edge_dist_sq(sq.vertices_2d.data(), 4, {2, 0.5f}), 1.0f);
  EXPECT_FLOAT_EQ(vrell::polygon_edge_dist_sq(sq.vertices_2d.data(), 4, {-3, -4}), 25.0f);  // a corner
  EXPECT_EQ(vrell::polygon_edge_dist_sq(nullptr, 0, {0, 0}), farthest);
  const Vec2f one{3, 4};
  EXPECT_EQ(vrell::polygon_edge_dist_sq(&one, 1, {0, 0}), 25.0f);
  // The closing edge counts: (0, 1) -> (0, 0) is 0.5 from (-0.5, 0.5).
  EXPECT_FLOAT_EQ(vrell::polygon_edge_dist_sq(sq.vertices_2d.data(), 4, {-0.5f, 0.5f}), 0.25f);
}

TEST(PolygonSegmentDistance, PiercingAboveAndInPlane) {
  const ConvexPolygonRef sq = vrell::polygon_ref(unit_square());
  const ConvexPolygon owner = unit_square();
  const ConvexPolygonRef g = vrell::polygon_ref(owner);
  EXPECT_EQ(vrell::polygon_segment_dist_sq(g, {0.5f, 0.5f, 1}, {0, 0, -2}), 0.0f);
  EXPECT_FLOAT_EQ(vrell::polygon_segment_dist_sq(g, {0.5f, 0.5f, 2}, {0.2f, 0, 0}), 4.0f);
  EXPECT_FLOAT_EQ(vrell::polygon_segment_dist_sq(g, {2, 0.5f, 0}, {1, 0, 0}), 1.0f);
  // Up to 1e-6 beyond an edge in the plane counts as inside.
  EXPECT_EQ(vrell::polygon_segment_dist_sq(g, {1 + 1e-6f, 0.5f, 0}, {0, 0, 0}), 0.0f);
  // Passing beside the square, closest to its corner (1, 1): an edge-edge distance.
  EXPECT_NEAR(vrell::polygon_segment_dist_sq(g, {2, 0, 0.5f}, {0, 2, 0}), 1.25f, 1e-6f);
  (void)sq;
}

TEST(PolygonLineDistance, LinesRaysAndSegments) {
  const ConvexPolygon owner = unit_square();
  const ConvexPolygonRef g = vrell::polygon_ref(owner);
  EXPECT_EQ(vrell::polygon_line_dist_sq(g, {0.5f, 0.5f, 3}, {0, 0, 1}, -inf, inf), 0.0f);
  EXPECT_FLOAT_EQ(vrell::polygon_line_dist_sq(g, {0.5f, 0.5f, 3}, {0, 0, 1}, 0, inf), 9.0f);  // crossing at s = -3
  EXPECT_FLOAT_EQ(vrell::polygon_line_dist_sq(g, {0.5f, 0.5f, 3}, {0, 0, -1}, 0, 1), 4.0f);
  // A line parallel to the plane at height 2 above the square: 4.
  EXPECT_FLOAT_EQ(vrell::polygon_line_dist_sq(g, {-5, 0.5f, 2}, {1, 0, 0}, -inf, inf), 4.0f);
  // A line in the plane beside the square: its edge distance (1 from x = 2).
  EXPECT_FLOAT_EQ(vrell::polygon_line_dist_sq(g, {2, -5, 0}, {0, 1, 0}, -inf, inf), 1.0f);
}

TEST(PolygonVsCuboid, FacesNearTheNormal) {
  const ConvexPolygon owner = unit_square();
  const ConvexPolygonRef g = vrell::polygon_ref(owner);
  EXPECT_FALSE(vrell::polygon_vs_cuboid(g, axis_box({0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 0.5f})));
  EXPECT_TRUE(vrell::polygon_vs_cuboid(g, axis_box({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f})));
  EXPECT_TRUE(vrell::polygon_vs_cuboid(g, axis_box({0.5f, 0.5f, 0.5000005f}, {0.5f, 0.5f, 0.5f})));
  EXPECT_FALSE(vrell::polygon_vs_cuboid(g, axis_box({0.5f, 0.5f, 0.50001f}, {0.5f, 0.5f, 0.5f})));
  // Beside the square, in its plane; and a box turned 45 degrees whose edge reaches past the
  // square's corner only by an edge-axis product.
  EXPECT_FALSE(vrell::polygon_vs_cuboid(g, axis_box({2.1f, 0.5f, 0}, {1, 1, 1})));
  const float r = std::sqrt(0.5f);
  const Cuboid turned{{1.5f + r + 0.01f, 1.5f, 0}, {{r, r, 0}, {-r, r, 0}, {0, 0, 1}}, {1, 1, 1}, false};
  EXPECT_FALSE(vrell::polygon_vs_cuboid(g, turned));
}

TEST(PolygonRef, ShortEdgeArraysAreAnInternalFault) {
  ConvexPolygon p = unit_square();
  p.edge_offsets_2d.pop_back();
  EXPECT_THROW(vrell::polygon_ref(p), lanewright::InternalFault);
  p = unit_square();
  p.edge_normals_2d.clear();
  EXPECT_THROW(vrell::polygon_ref(p), lanewright::InternalFault);
}

// A square of side 1 at height z over [x0, x0 + 1] x [0, 1], normal (0, 0, 1).
ConvexPolygon square_at(float x0, float z) {
  return vrell::convex_polygon_with_axes({x0, 0, z}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

bool touch(const ConvexPolygon& a, const ConvexPolygon& b) {
  return vrell::polygon_vs_polygon(vrell::polygon_ref(a), vrell::polygon_ref(b));
}

TEST(PolygonVsPolygon, CopiesSharedEdgesAndGaps) {
  EXPECT_TRUE(touch(unit_square(), unit_square()));
  EXPECT_TRUE(touch(unit_square(), square_at(1, 0)));           // a shared edge
  EXPECT_TRUE(touch(unit_square(), square_at(1 + 5e-7f, 0)));   // a gap below 1e-6
  EXPECT_FALSE(touch(unit_square(), square_at(1.0001f, 0)));
  EXPECT_TRUE(touch(unit_square(), square_at(0.25f, 1e-6f)));   // parallel, planes 1e-6 apart
  EXPECT_FALSE(touch(unit_square(), square_at(0.25f, 1e-4f)));
  // Crossing at right angles through the middle; then moved off the edge.
  const ConvexPolygon upright = vrell::convex_polygon_with_axes({0.5f, -0.5f, -0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                                {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  EXPECT_TRUE(touch(unit_square(), upright));
  const ConvexPolygon beside = vrell::convex_polygon_with_axes({1.2f, -0.5f, -0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                               {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  EXPECT_FALSE(touch(unit_square(), beside));
  // An empty polygon against one with a finite plane value is separated.
  EXPECT_FALSE(touch(unit_square(), vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {})));
}

// The box [c - h, c + h] as a polytope record with its face planes.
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

// A box of half extents (0.5, 0.05, 0.05) turned by the unit quaternion q about its centre.
ConvexPolytope rod_polytope(Vec3f c, vrell::Quatf q) {
  const Vec3f h{0.5f, 0.05f, 0.05f};
  std::vector<Vec3f> corners;
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) corners.push_back(vrell::add(c, vrell::rotate(q, {sx * h.x, sy * h.y, sz * h.z})));
  std::vector<Plane> planes;
  const Vec3f axes[3] = {vrell::rotate(q, {1, 0, 0}), vrell::rotate(q, {0, 1, 0}), vrell::rotate(q, {0, 0, 1})};
  const float half[3] = {h.x, h.y, h.z};
  for (int k = 0; k < 3; ++k) {
    planes.push_back({axes[k], vrell::dot(axes[k], c) + half[k]});
    planes.push_back({vrell::neg(axes[k]), half[k] - vrell::dot(axes[k], c)});
  }
  return vrell::convex_polytope_new(planes, corners);
}

bool touch(const ConvexPolygon& a, const ConvexPolytope& p) {
  return vrell::polygon_vs_polytope(vrell::polygon_ref(a), p.planes.data(), p.planes.size(), p.vertices.data(),
                                    p.vertices.size(), p.obb);
}

TEST(PolygonVsPolytope, AxesCentroidAndGjk) {
  EXPECT_TRUE(touch(unit_square(), box_polytope({0.5f, 0.5f, 0}, {0.1f, 0.1f, 0.1f})));  // centroid inside
  EXPECT_TRUE(touch(unit_square(), box_polytope({0.5f, 0.5f, 1}, {1, 1, 1})));           // a vertex on the plane
  EXPECT_FALSE(touch(unit_square(), box_polytope({0.5f, 0.5f, 1.0001f}, {1, 1, 1})));   // no tolerance
  // The square's corner (1, 1) pokes into a box beside it; the centroid is outside, GJK decides.
  EXPECT_TRUE(touch(unit_square(), box_polytope({1.5f, 1.5f, 0}, {0.6f, 0.6f, 0.6f})));
  EXPECT_FALSE(touch(unit_square(), box_polytope({1.7f, 1.7f, 0}, {0.6f, 0.6f, 0.6f})));
  // A thin rod crossing the plane near the corner (1, 1), turned so that neither the square's
  // axes nor the rod's faces separate them, 0.08 apart in every coordinate: GJK finds the gap.
  EXPECT_FALSE(touch(unit_square(), rod_polytope({0.64633457f, 1.19842634f, -0.06240642f},
                                                 {0.48483543f, 0.64078571f, -0.28100194f, 0.52475345f})));
  // An empty plane list that the polygon's own axes leave open: contact without GJK.
  EXPECT_TRUE(touch(unit_square(), vrell::convex_polytope_new({}, {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}})));
}

TEST(PolygonVsPolytope, EmptyVertexSetsNeverReachGjk) {
  const ConvexPolygon empty = vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {});
  // Planes that let the NaN centroid fail and an offset of +inf or NaN that defeats the axes.
  const ConvexPolytope open = vrell::convex_polytope_new({{{1, 0, 0}, inf}, {{0, 1, 0}, nan}}, {{0, 0, 0}});
  EXPECT_FALSE(touch(empty, open));
  // A polytope with planes and no vertices.
  const ConvexPolytope hollow = vrell::convex_polytope_new({{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}}, {});
  EXPECT_FALSE(touch(unit_square(), hollow));
  EXPECT_FALSE(touch(empty, hollow));
}

const LevelInstances<vrell::PolygonsSeparate> polygons_instances = {
    vrell::polygons_separate_scalar, vrell::polygons_separate_sse41, vrell::polygons_separate_avx,
    vrell::polygons_separate_avx2, vrell::polygons_separate_avx512};
const LevelInstances<vrell::PolygonPolytopeSeparate> polytope_instances = {
    vrell::polygon_polytope_separate_scalar, vrell::polygon_polytope_separate_sse41,
    vrell::polygon_polytope_separate_avx, vrell::polygon_polytope_separate_avx2,
    vrell::polygon_polytope_separate_avx512};

// A random convex polygon: k corners on an ellipse, in a random frame near the origin.
ConvexPolygon random_polygon(kelvanor_test::FloatSource& src, std::size_t k, bool special) {
  std::vector<Vec2f> corners(k);
  const float a = src.ordinary(0.2f, 2.0f), b = src.ordinary(0.2f, 2.0f);
  for (std::size_t i = 0; i < k; ++i) {
    const float angle = 6.2831853f * (float(i) + src.ordinary(0.0f, 0.5f)) / float(k);
    corners[i] = {a * std::cos(angle), b * std::sin(angle)};
  }
  if (special && k > 0) corners[src.bits() % k].x = src.next();
  const Vec3f normal = convex_test::point(src, 1.0f, special);
  return vrell::convex_polygon_new(convex_test::point(src, 1.5f, special), normal, corners);
}

class PolygonFamilies : public kelvanor_test::LevelTest {};

TEST_P(PolygonFamilies, MatchScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::FloatSource src(700 + unsigned(level()));
  struct Case {
    std::string what;
    std::shared_ptr<ConvexPolygon> a, b;
    std::shared_ptr<ConvexPolytope> p;
  };
  std::vector<Case> cases;
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (std::size_t k : kelvanor_test::edge_sizes(L)) {
    if (k > 3 * L + 2) continue;  // the edge pairs cost k^3
    for (int kind = 0; kind < 6; ++kind) {
      const bool special = kind == 5;
      auto a = std::make_shared<ConvexPolygon>(random_polygon(src, k, special));
      auto b = std::make_shared<ConvexPolygon>(random_polygon(src, (k * 5 + kind) % (2 * L + 3), special));
      std::vector<Vec3f> v = convex_test::points(src, (k * 3 + kind) % (3 * L + 1), 1.5f, special);
      std::vector<Plane> planes((k + kind) % 9);
      for (Plane& pl : planes) pl = {convex_test::point(src, 1.0f, special), src.ordinary(-0.5f, 2.0f)};
      auto p = std::make_shared<ConvexPolytope>(vrell::convex_polytope_new(planes, v));
      cases.push_back({"k = " + std::to_string(k) + ", kind " + std::to_string(kind), a, b, p});
    }
  }
  const auto what = [](const Case& c) { return c.what; };
  kelvanor_test::expect_matches_scalar(
      level(), polygons_instances, cases,
      [](vrell::PolygonsSeparate f, const Case& c) { return f(vrell::polygon_ref(*c.a), vrell::polygon_ref(*c.b)); },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), polytope_instances, cases,
      [](vrell::PolygonPolytopeSeparate f, const Case& c) {
        return f(vrell::polygon_ref(*c.a), c.p->planes.data(), c.p->planes.size(), c.p->vertices.data(),
                 c.p->vertices.size());
      },
      what);
}

KELVANOR_INSTANTIATE_LEVELS(PolygonFamilies);

}  // namespace
