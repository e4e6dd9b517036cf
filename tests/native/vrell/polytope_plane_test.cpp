// Half-space tests of polytopes and point lists, and the face-plane separation of two
// polytopes: the box reject, exact contact on the plane, empty sets, infinities and NaN, and
// every level of the face test against the scalar instance.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "convex_polytope/plane_tests.h"
#include "convex_test_util.h"
#include "differential.h"

namespace {

using convex_test::GuardedPlanes;
using convex_test::GuardedPoints;
using kelvanor_test::LevelInstances;
using vrell::ConvexPolytope;
using vrell::Cuboid;
using vrell::Plane;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The box [c - h, c + h] as a polytope: six face planes, eight corners, its own box.
ConvexPolytope box_polytope(Vec3f c, Vec3f h) {
  std::vector<Vec3f> corners;
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) corners.push_back({c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z});
  return vrell::convex_polytope_new({{{1, 0, 0}, c.x + h.x},
                                     {{-1, 0, 0}, -(c.x - h.x)},
                                     {{0, 1, 0}, c.y + h.y},
                                     {{0, -1, 0}, -(c.y - h.y)},
                                     {{0, 0, 1}, c.z + h.z},
                                     {{0, 0, -1}, -(c.z - h.z)}},
                                    corners);
}

TEST(PlaneVsPolytope, ContactOnThePlaneCountsAndTheBoxDecidesFirst) {
  const ConvexPolytope p = box_polytope({0, 0, 0}, {1, 1, 1});
  const Vec3f* v = p.vertices.data();
  EXPECT_TRUE(vrell::plane_vs_polytope({{1, 0, 0}, -1}, v, 8, p.obb));    // least projection = d
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, -1.0001f}, v, 8, p.obb));
  EXPECT_TRUE(vrell::plane_vs_polytope({{0, 0, -2}, 3}, v, 8, p.obb));    // normals used unscaled
  EXPECT_FALSE(vrell::plane_vs_polytope({{0, 0, -2}, -2.5f}, v, 8, p.obb));
  // A box that does not enclose the vertices: its bound above d rejects without reading any
  // vertex (none is readable here).
  const Cuboid far{{10, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, 5}, nullptr, 8, far));
  // The box reaches the half-space, every vertex lies outside.
  const Cuboid big{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {5, 5, 5}, true};
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, -2}, v, 8, big));
}

TEST(PlaneVsPolytope, EmptySetsInfinitiesAndNaN) {
  const ConvexPolytope p = box_polytope({0, 0, 0}, {1, 1, 1});
  const ConvexPolytope empty = vrell::convex_polytope_new({{{1, 0, 0}, 0}}, {});
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, 5}, nullptr, 0, empty.obb));
  EXPECT_TRUE(vrell::plane_vs_polytope({{1, 0, 0}, inf}, nullptr, 0, empty.obb));
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, nan}, p.vertices.data(), 8, p.obb));
  EXPECT_FALSE(vrell::plane_vs_polytope({{nan, 0, 0}, 5}, p.vertices.data(), 8, p.obb));
  Cuboid nan_box = p.obb;
  nan_box.center.x = nan;
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, inf}, p.vertices.data(), 8, nan_box));
}

TEST(PlaneVsPolygon, LeastProjectionAgainstTheOffset) {
  const std::vector<Vec3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  EXPECT_TRUE(vrell::plane_vs_polygon(v.data(), 3, {{0, 1, 0}, 0}));  // on the plane
  EXPECT_FALSE(vrell::plane_vs_polygon(v.data(), 3, {{0, 1, 0}, -1e-6f}));
  EXPECT_TRUE(vrell::plane_vs_polygon(v.data(), 3, {{-1, -1, 0}, -2}));
  EXPECT_FALSE(vrell::plane_vs_polygon(nullptr, 0, {{0, 1, 0}, 1e30f}));
  EXPECT_TRUE(vrell::plane_vs_polygon(nullptr, 0, {{0, 1, 0}, inf}));
  EXPECT_FALSE(vrell::plane_vs_polygon(v.data(), 3, {{0, 1, 0}, nan}));
}

const LevelInstances<vrell::PolytopeFacesSeparate> faces_instances = {
    vrell::polytope_faces_separate_scalar, vrell::polytope_faces_separate_sse41, vrell::polytope_faces_separate_avx,
    vrell::polytope_faces_separate_avx2, vrell::polytope_faces_separate_avx512};

bool separate(const vrell::PolytopeFacesSeparate f, const ConvexPolytope& a, const ConvexPolytope& b) {
  return f(a.planes.data(), a.planes.size(), a.vertices.data(), a.vertices.size(), b.planes.data(), b.planes.size(),
           b.vertices.data(), b.vertices.size());
}

TEST(PolytopeFacesSeparate, FacesOfEitherPolytopeInOrder) {
  const ConvexPolytope a = box_polytope({0, 0, 0}, {1, 1, 1});
  const ConvexPolytope touching = box_polytope({2, 0, 0}, {1, 1, 1});  // a shared face: not strictly outside
  const ConvexPolytope apart = box_polytope({2.001f, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(separate(vrell::polytope_faces_separate_dispatch, a, touching));
  EXPECT_TRUE(separate(vrell::polytope_faces_separate_dispatch, a, apart));
  // A has no planes: only a plane of B can separate, and does.
  const ConvexPolytope a_without_planes = vrell::convex_polytope_new({}, a.vertices);
  EXPECT_TRUE(separate(vrell::polytope_faces_separate_dispatch, a_without_planes, apart));
  // B without vertices is strictly beyond A's first plane of finite offset; without planes on
  // either side nothing separates.
  const ConvexPolytope no_vertices = vrell::convex_polytope_new({{{1, 0, 0}, 1}}, {});
  EXPECT_TRUE(separate(vrell::polytope_faces_separate_dispatch, a, no_vertices));
  EXPECT_FALSE(separate(vrell::polytope_faces_separate_dispatch, vrell::convex_polytope_new({}, a.vertices),
                        vrell::convex_polytope_new({}, apart.vertices)));
  // A NaN or infinite offset never separates.
  ConvexPolytope nan_faces = a;
  for (Plane& p : nan_faces.planes) p.d = nan;
  EXPECT_FALSE(separate(vrell::polytope_faces_separate_dispatch, nan_faces, vrell::convex_polytope_new({}, apart.vertices)));
  ConvexPolytope open = a;
  for (Plane& p : open.planes) p.d = inf;
  EXPECT_TRUE(separate(vrell::polytope_faces_separate_dispatch, open, apart));  // B's planes still count
}

// Random box pairs near contact (and special values), held in guarded arrays.
class FacesSeparate : public kelvanor_test::LevelTest {};

TEST_P(FacesSeparate, MatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::FloatSource src(900 + unsigned(level()));
  struct Pair {
    std::string what;
    std::shared_ptr<GuardedPlanes> pa, pb;
    std::shared_ptr<GuardedPoints> va, vb;
  };
  std::vector<Pair> cases;
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (std::size_t na : kelvanor_test::edge_sizes(L)) {
    for (int kind = 0; kind < 4; ++kind) {
      const bool special = kind == 3;
      std::vector<Plane> planes_a(na % 13), planes_b((na + kind) % 7);
      for (Plane& p : planes_a) p = {convex_test::point(src, 1.0f, special), special ? src.next() : src.ordinary(-1.0f, 3.0f)};
      for (Plane& p : planes_b) p = {convex_test::point(src, 1.0f, special), special ? src.next() : src.ordinary(-1.0f, 3.0f)};
      const std::vector<Vec3f> va = convex_test::points(src, na, 2.0f, special);
      const std::vector<Vec3f> vb = convex_test::points(src, (na * 7 + kind) % (3 * L + 2), 2.0f, special);
      cases.push_back({"n_a = " + std::to_string(na) + ", kind " + std::to_string(kind),
                       std::make_shared<GuardedPlanes>(planes_a), std::make_shared<GuardedPlanes>(planes_b),
                       std::make_shared<GuardedPoints>(va), std::make_shared<GuardedPoints>(vb)});
    }
  }
  kelvanor_test::expect_matches_scalar(
      level(), faces_instances, cases,
      [](vrell::PolytopeFacesSeparate f, const Pair& c) {
        return f(c.pa->data(), c.pa->size(), c.va->data(), c.va->size(), c.pb->data(), c.pb->size(), c.vb->data(),
                 c.vb->size());
      },
      [](const Pair& c) { return c.what; });
}

KELVANOR_INSTANTIATE_LEVELS(FacesSeparate);

}  // namespace
