// A point cloud against the shapes other than spheres and clouds: empty clouds, the standalone
// operations (with the tree prefilter) against the collider's, an identity pose, the polytope's
// plane kernel and its confirmation, and degenerate segments. The answers against float64
// geometry are checked by pointcloud_crosscheck.py and the Python tests.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "geom/affine_inverse.h"
#include "plane/convex.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "pointcloud_test_util.h"
#include "vrell_test_util.h"

namespace {

using vrell::ConvexPolygon;
using vrell::ConvexPolytope;
using vrell::Cuboid;
using vrell::Plane;
using vrell::Pointcloud;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::random_point;

using vrell_test::make_cloud;

constexpr Vec3f kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The box as a polytope: six planes (normal, d) and eight corners, its box fitted to them.
ConvexPolytope box_polytope(Vec3f c, Vec3f h) {
  std::vector<Plane> planes;
  for (int k = 0; k < 3; ++k) {
    const float ck = k == 0 ? c.x : (k == 1 ? c.y : c.z), hk = k == 0 ? h.x : (k == 1 ? h.y : h.z);
    planes.push_back({kAxes[k], ck + hk});
    planes.push_back({vrell::neg(kAxes[k]), hk - ck});
  }
  std::vector<Vec3f> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back({c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z)});
  return vrell::convex_polytope_new(std::move(planes), std::move(corners));
}

// Every operation of a kind, the collider path first and the standalone one second (the same
// function where the kind has one operation).
struct Query {
  std::string kind;
  std::function<bool(const Pointcloud&)> path, standalone;
};

std::vector<Query> queries(std::mt19937& rng, float scale) {
  const auto pt = [&] { return random_point(rng, scale); };
  std::uniform_real_distribution<float> size(0.05f * scale, 0.6f * scale);
  const vrell::Capsule capsule = vrell::derive_capsule_fields<vrell::CapsuleKind>(pt(), pt(), size(rng) * 0.3f);
  const vrell::Cylinder cylinder = vrell::derive_capsule_fields<vrell::CylinderKind>(pt(), pt(), size(rng) * 0.3f);
  const float turn = size(rng), ct = std::cos(turn), st = std::sin(turn);
  const Cuboid cuboid{pt(), {{ct, st, 0}, {-st, ct, 0}, {0, 0, 1}}, {size(rng), size(rng), size(rng)}, false};
  const ConvexPolytope polytope = box_polytope(pt(), {size(rng), size(rng), size(rng)});
  const ConvexPolygon polygon = vrell::convex_polygon_new(
      pt(), vrell::Vec3f{0.6f, 0.0f, 0.8f},
      {{-size(rng), -size(rng)}, {size(rng), -size(rng)}, {size(rng), size(rng)}, {-size(rng), size(rng)}});
  const vrell::Line line{pt(), pt()};
  const vrell::Ray ray{pt(), pt()};
  const vrell::LineSegment segment{pt(), pt()};
  const Plane plane{vrell::scale(pt(), 1.0f / scale), size(rng) - scale};
  using C = const Pointcloud&;
  return {
      {"capsule", [=](C c) { return vrell::pointcloud_vs_capsule(c, capsule); },
       [=](C c) { return vrell::pointcloud_vs_capsule_standalone(c, capsule); }},
      {"cylinder", [=](C c) { return vrell::pointcloud_vs_cylinder(c, cylinder); },
       [=](C c) { return vrell::pointcloud_vs_cylinder_standalone(c, cylinder); }},
      {"cuboid", [=](C c) { return vrell::pointcloud_vs_cuboid(c, cuboid); },
       [=](C c) { return vrell::pointcloud_vs_cuboid_standalone(c, cuboid); }},
      {"polytope", [=](C c) { return vrell::pointcloud_vs_polytope(c, polytope); },
       [=](C c) { return vrell::pointcloud_vs_polytope_standalone(c, polytope); }},
      {"polygon", [=](C c) { return vrell::pointcloud_vs_polygon(c, polygon); },
       [=](C c) { return vrell::pointcloud_vs_polygon_standalone(c, polygon); }},
      {"line", [=](C c) { return vrell::pointcloud_vs_line(c, line); }, nullptr},
      {"ray", [=](C c) { return vrell::pointcloud_vs_ray(c, ray); }, nullptr},
      {"segment", [=](C c) { return vrell::pointcloud_vs_segment(c, segment); }, nullptr},
      {"plane", [=](C c) { return vrell::pointcloud_vs_plane(c, plane); }, nullptr},
  };
}

TEST(PointcloudQueries, EmptyCloudsTouchNothing) {
  std::mt19937 rng(6117);
  const Pointcloud zero{};  // an all-zero record
  const Pointcloud empty = make_cloud({}, 0.0f, inf, 0.5f);
  const Pointcloud posed = vrell::pointcloud_translated(empty, {1, 2, 3});
  ConvexPolytope everything;  // no planes: every point passes the plane test
  for (const Pointcloud* c : {&zero, &empty, &posed}) {
    for (const Query& q : queries(rng, 1.0f)) {
      EXPECT_FALSE(q.path(*c)) << q.kind;
      if (q.standalone) EXPECT_FALSE(q.standalone(*c)) << q.kind;
    }
    EXPECT_FALSE(vrell::pointcloud_vs_polytope(*c, everything));
    EXPECT_FALSE(vrell::pointcloud_vs_plane(*c, {{0, 0, 1}, inf}));
    EXPECT_FALSE(vrell::pointcloud_vs_line(*c, {{0, 0, 0}, {1, 0, 0}}));
  }
}

// The prefilter only rules out what the kernel would not find, whether the range lets the tree
// answer (the default range, and one whose lower end the reach may fall below) or not. The
// test requires that the tree did rule some queries out.
TEST(PointcloudQueries, TheStandaloneTestsAnswerAsTheColliderPath) {
  std::mt19937 rng(61171);
  int ruled_out = 0, hits = 0, total = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<Vec3f> points;
    const int n = 1 + int(rng() % 300);
    for (int i = 0; i < n; ++i) points.push_back(random_point(rng, 2.0f));
    for (const vrell::RadiusRange range : {vrell::RadiusRange{0.0f, inf}, {0.4f, 1.5f}, {0.0f, 0.05f}}) {
      const Pointcloud plain = make_cloud(points, range.min, range.max, 0.02f * float(rng() % 4));
      const Pointcloud posed = vrell::pointcloud_transformed(
          plain, {{{0.8f, 0.6f, 0.0f}, {-0.6f, 0.8f, 0.0f}, {0, 0, 1}}, random_point(rng, 1.0f)});
      for (const Pointcloud* c : {&plain, &posed}) {
        for (const Query& q : queries(rng, 3.0f)) {
          if (!q.standalone) continue;
          const bool want = q.path(*c);
          ASSERT_EQ(q.standalone(*c), want) << q.kind << " round " << round << " range " << range.max;
          hits += want, ++total;
        }
      }
      // The prefilter's own question for a far box: the tree answers it whenever it may.
      const Cuboid far{{9, 9, 9}, {kAxes[0], kAxes[1], kAxes[2]}, {0.5f, 0.5f, 0.5f}, true};
      const vrell::Sphere bound = vrell::item_bounding_sphere(far);
      if (vrell::capt_range_covers(range.min, range.max, bound.radius + plain.point_radius) &&
          !vrell::capt_query_sphere(plain.tree, bound.center, bound.radius))
        ++ruled_out;
      EXPECT_FALSE(vrell::pointcloud_vs_cuboid_standalone(plain, far));
    }
  }
  EXPECT_GT(ruled_out, 0);
  EXPECT_GT(hits, total / 5);
  EXPECT_LT(hits, total - total / 5);
}

TEST(PointcloudQueries, AnIdentityPoseAnswersAsNoPose) {
  std::mt19937 rng(61172);
  for (int round = 0; round < 40; ++round) {
    std::vector<Vec3f> points;
    for (int i = 0; i < 50; ++i) points.push_back(random_point(rng, 2.0f));
    const Pointcloud plain = make_cloud(points, 0.0f, inf, 0.1f);
    Pointcloud posed = plain;
    posed.inverse_transform = vrell::Affine3f{{kAxes[0], kAxes[1], kAxes[2]}, {0, 0, 0}};
    for (const Query& q : queries(rng, 3.0f)) {
      EXPECT_EQ(q.path(posed), q.path(plain)) << q.kind;
      if (q.standalone) EXPECT_EQ(q.standalone(posed), q.standalone(plain)) << q.kind;
    }
  }
}

TEST(PointcloudQueries, PolytopeCandidatesAreConfirmedAgainstTheBody) {
  const ConvexPolytope cube = box_polytope({0, 0, 0}, {1, 1, 1});
  struct Case {
    Vec3f p;
    float point_radius;
    bool want;
  };
  const Case cases[] = {
      {{1.0f, 0.3f, 0.0f}, 0.0f, true},      // on a face, radius 0: the plane test is final
      {{1.0001f, 0.0f, 0.0f}, 0.0f, false},  // just outside
      {{1.3f, 1.3f, 0.0f}, 0.5f, true},      // beyond an edge by 0.3 sqrt 2 < 0.5
      {{1.4f, 1.4f, 0.0f}, 0.5f, false},     // within 0.5 of both face planes, 0.57 from the edge
      {{1.3f, 1.3f, 1.3f}, 0.5f, false},     // 0.52 from the corner
      {{1.2f, 1.2f, 1.2f}, 0.5f, true},      // 0.35 from the corner
      {{0.2f, -0.5f, 0.9f}, 0.5f, true},     // inside
      {{1.6f, 0.0f, 0.0f}, 0.5f, false},     // beyond a face plane by more than the radius
  };
  for (const Case& c : cases) {
    const Pointcloud cloud = make_cloud({{5, 5, 5}, c.p}, 0.0f, inf, c.point_radius);
    EXPECT_EQ(vrell::pointcloud_vs_polytope(cloud, cube), c.want) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(vrell::pointcloud_vs_polytope_standalone(cloud, cube), c.want) << c.p.x << " " << c.p.y;
  }

  // No planes: every point is a candidate and lies inside; the standalone test first needs a
  // point near the box of a polytope without vertices (the origin).
  const ConvexPolytope no_planes;
  const Pointcloud far = make_cloud({{10, 0, 0}}, 0.0f, inf, 0.25f);
  EXPECT_TRUE(vrell::pointcloud_vs_polytope(far, no_planes));
  EXPECT_FALSE(vrell::pointcloud_vs_polytope_standalone(far, no_planes));
  EXPECT_TRUE(vrell::pointcloud_vs_polytope_standalone(make_cloud({{0.1f, 0, 0}}, 0.0f, inf, 0.25f), no_planes));

  // Planes without vertices: only a point inside every plane touches; a candidate outside has
  // no hull to touch.
  ConvexPolytope planes_only = cube;
  planes_only.vertices.clear();
  EXPECT_TRUE(vrell::pointcloud_vs_polytope(make_cloud({{0.5f, 0.5f, 0.5f}}, 0.0f, inf, 0.25f), planes_only));
  EXPECT_FALSE(vrell::pointcloud_vs_polytope(make_cloud({{1.1f, 0.0f, 0.0f}}, 0.0f, inf, 0.25f), planes_only));
}

TEST(PointcloudQueries, ADegenerateSegmentIsABallAroundItsStart) {
  const Pointcloud c = make_cloud({{0, 0, 0}}, 0.0f, inf, 0.5f);
  EXPECT_TRUE(vrell::pointcloud_vs_segment(c, {{0.5f, 0, 0}, {0.5f, 0, 0}}));
  EXPECT_FALSE(vrell::pointcloud_vs_segment(c, {{0.5001f, 0, 0}, {0.5001f, 0, 0}}));
  EXPECT_TRUE(vrell::pointcloud_vs_segment(c, {{0, 0.3f, 0.4f}, {0, 0.3f, 0.4f}}));
}

// The moved copy of a polytope and the moved view of a polygon leave the caller's record as it
// was; the pose is applied to the query, which then meets the stored points.
TEST(PointcloudQueries, PosedQueriesLeaveTheShapeUnchanged) {
  const Pointcloud c = vrell::pointcloud_translated(make_cloud({{0, 0, 0}}, 0.0f, inf, 0.1f), {10, 0, 0});
  const ConvexPolytope cube = box_polytope({10, 0, 0}, {0.5f, 0.5f, 0.5f});
  const ConvexPolytope copy = cube;
  EXPECT_TRUE(vrell::pointcloud_vs_polytope_standalone(c, cube));
  EXPECT_FALSE(vrell::pointcloud_vs_polytope_standalone(c, box_polytope({0, 0, 0}, {0.5f, 0.5f, 0.5f})));
  ASSERT_EQ(cube.planes.size(), copy.planes.size());
  for (std::size_t i = 0; i < cube.planes.size(); ++i) EXPECT_EQ(cube.planes[i].d, copy.planes[i].d);
  EXPECT_EQ(cube.obb.center, copy.obb.center);
  const ConvexPolygon square = vrell::convex_polygon_new({10, 0, 0.05f}, {0, 0, 1}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  const ConvexPolygon before = square;
  EXPECT_TRUE(vrell::pointcloud_vs_polygon(c, square));
  EXPECT_EQ(square.center, before.center);
  EXPECT_EQ(square.vertices_3d[0], before.vertices_3d[0]);
}

}  // namespace
