// Every convex-set operation on empty vertex sets, polygons without corners and polytopes with
// planes but no vertices: each gives its answer without reading any point (the empty lists
// have no storage at all, so a read faults).
#include <gtest/gtest.h>

#include <limits>
#include <variant>
#include <vector>

#include "convex_polytope/box_fit.h"
#include "convex_polytope/plane_tests.h"
#include "convex_polytope/projections.h"
#include "stretch/polytope_stretch.h"
#include "differential.h"
#include "gjk/gjk.h"
#include "plane/convex.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "stretch/polygon_stretch.h"

namespace {

using lanewright::IsaLevel;
using vrell::ConvexPolygon;
using vrell::ConvexPolytope;
using vrell::Plane;
using vrell::Vec3f;

// Serves both as an unbounded line parameter and as a plane offset that excludes no finite point.
constexpr float inf = std::numeric_limits<float>::infinity();

// The frame is a valid one in the plane z = 0, so the results below come from the missing corners
// and not from a bad normal or axis.
ConvexPolygon no_corners() { return vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {}); }
// The ordinary partner for the empty shapes: a unit square in the same plane with a corner at the
// origin.
ConvexPolygon square() {
  return vrell::convex_polygon_with_axes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}
// Planes around the origin and no vertices (its box: the origin, no extent).
ConvexPolytope hollow() { return vrell::convex_polytope_new({{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, inf}}, {}); }
// Contains the origin, so an empty set wrongly treated as a point there would be reported as a
// hit.
const vrell::Cuboid unit_box{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};

TEST(EmptySets, GjkAndTheCallersThatBuildItsPointSets) {
  const ConvexPolygon none = no_corners();
  const ConvexPolytope h = hollow();
  // The rest of the test relies on null storage: with an allocated buffer, a stray read could go
  // unnoticed. ASSERT stops the test if this does not hold.
  ASSERT_EQ(none.vertices_3d.data(), nullptr);
  ASSERT_EQ(h.vertices.data(), nullptr);
  // Radius 5 and z from -1 to 1 enclose the origin and the whole unit square, so only the lack of
  // points can make the answer false.
  const vrell::GjkShape cylinder = vrell::gjk_cylinder({0, 0, -1}, {0, 0, 1}, 5);
  EXPECT_FALSE(vrell::gjk_intersects(cylinder, vrell::gjk_point_set(none.vertices_3d.data(), 0, 0)));  // polygon vs cylinder
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_point_set(h.vertices.data(), 0, 0), vrell::gjk_box(unit_box)));
  EXPECT_FALSE(vrell::gjk_intersects(vrell::gjk_point_set(h.vertices.data(), 0, 0), vrell::gjk_point({0, 0, 0}, inf)));
  const vrell::ConvexPolygonRef sq = vrell::polygon_ref(square()), empty = vrell::polygon_ref(none);
  EXPECT_FALSE(vrell::polygon_vs_polytope(sq, h.planes.data(), h.planes.size(), nullptr, 0, h.obb));
  EXPECT_FALSE(vrell::polygon_vs_polytope(empty, h.planes.data(), h.planes.size(), nullptr, 0, h.obb));
  // The plane at infinity rejects nothing and the one vertex lies at the origin, inside the
  // polygon's plane, which leaves the empty polygon as the only reason for false.
  const ConvexPolytope open = vrell::convex_polytope_new({{{1, 0, 0}, inf}}, {{0, 0, 0}});
  EXPECT_FALSE(vrell::polygon_vs_polytope(empty, open.planes.data(), 1, open.vertices.data(), 1, open.obb));
}

TEST(EmptySets, PolygonTestsWithoutCorners) {
  const ConvexPolygon none = no_corners();
  const vrell::ConvexPolygonRef g = vrell::polygon_ref(none), sq = vrell::polygon_ref(square());
  // The expected value is the largest finite float, not infinity, so callers comparing against the
  // result must not test for inf.
  EXPECT_EQ(vrell::polygon_edge_dist_sq(nullptr, 0, {0, 0}), 3.4028235e38f);
  // No corners enclose no area: no point is inside, and there is no edge to be near.
  EXPECT_EQ(vrell::polygon_segment_dist_sq(g, {5, 5, 2}, {0, 0, 1}), 3.4028235e38f);
  // An unbounded line gives the same value as the segment above, so the infinite range does not
  // turn it into inf or NaN.
  EXPECT_EQ(vrell::polygon_line_dist_sq(g, {5, 5, 2}, {1, 0, 0}, -inf, inf), 3.4028235e38f);
  EXPECT_FALSE(vrell::polygon_vs_cuboid(g, unit_box));
  EXPECT_FALSE(vrell::polygon_vs_polygon(sq, g));
  EXPECT_FALSE(vrell::polygon_vs_polygon(g, g));  // the empty interval lies beyond either plane
}

TEST(EmptySets, FamiliesAtEveryLevel) {
  const ConvexPolygon none = no_corners();
  const ConvexPolytope h = hollow();
  const vrell::ConvexPolygonRef g = vrell::polygon_ref(none), sq = vrell::polygon_ref(square());
  // The instances are listed from scalar up to avx512 and picked by level through at(), so the
  // order in each of these lists matters.
  const kelvanor_test::LevelInstances<vrell::PolygonsSeparate> polygons = {
      vrell::polygons_separate_scalar, vrell::polygons_separate_sse41, vrell::polygons_separate_avx,
      vrell::polygons_separate_avx2, vrell::polygons_separate_avx512};
  const kelvanor_test::LevelInstances<vrell::PolygonPolytopeSeparate> polygon_polytope = {
      vrell::polygon_polytope_separate_scalar, vrell::polygon_polytope_separate_sse41,
      vrell::polygon_polytope_separate_avx, vrell::polygon_polytope_separate_avx2,
      vrell::polygon_polytope_separate_avx512};
  const kelvanor_test::LevelInstances<vrell::PolytopeFacesSeparate> faces = {
      vrell::polytope_faces_separate_scalar, vrell::polytope_faces_separate_sse41, vrell::polytope_faces_separate_avx,
      vrell::polytope_faces_separate_avx2, vrell::polytope_faces_separate_avx512};
  const kelvanor_test::LevelInstances<vrell::SweptPlanes> swept = {
      vrell::swept_planes_scalar, vrell::swept_planes_sse41, vrell::swept_planes_avx, vrell::swept_planes_avx2,
      vrell::swept_planes_avx512};
  std::vector<IsaLevel> levels = {IsaLevel::scalar};
  // Levels the machine lacks are left out, because calling their instances would execute
  // unsupported instructions.
  for (IsaLevel l : kelvanor_test::simd_levels())
    if (kelvanor_test::level_supported(l)) levels.push_back(l);
  for (IsaLevel l : levels) {
    const char* name = kelvanor_test::level_name(l);
    // These functions answer whether the shapes are separate, so true here agrees with the false
    // of the intersection tests above.
    EXPECT_TRUE(polygons.at(l)(sq, g)) << name;  // the empty interval is beyond A's plane
    EXPECT_TRUE(polygon_polytope.at(l)(sq, h.planes.data(), h.planes.size(), nullptr, 0)) << name;
    EXPECT_TRUE(polygon_polytope.at(l)(g, h.planes.data(), h.planes.size(), nullptr, 0)) << name;
    EXPECT_TRUE(faces.at(l)(h.planes.data(), h.planes.size(), nullptr, 0, nullptr, 0, nullptr, 0)) << name;
    // Without planes there is nothing to separate by, so the answer is false, whereas planes with
    // no vertices give true in the line before.
    EXPECT_FALSE(faces.at(l)(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)) << name;
    // Declared inside the loop so that each level starts from an empty list and the count below
    // belongs to that level alone.
    std::vector<Plane> planes;
    const Vec3f normal{1, 0, 0};
    swept.at(l)(nullptr, 0, &normal, 1, planes);
    // One normal yields two planes even without points. ASSERT is needed because planes[0] is read
    // next.
    ASSERT_EQ(planes.size(), 2u) << name;
    // The extent of no points along the normal is -inf, which gives a plane that no finite point
    // satisfies.
    EXPECT_EQ(planes[0].d, -inf) << name;
  }
}

TEST(EmptySets, HalfSpacesBoxesAndSweeps) {
  const ConvexPolytope h = hollow();
  // The half-space contains the origin, where the box of h lies, so a decision taken from the box
  // alone would wrongly report contact.
  EXPECT_FALSE(vrell::plane_vs_polytope({{1, 0, 0}, 10}, nullptr, 0, h.obb));
  EXPECT_FALSE(vrell::plane_vs_polygon(nullptr, 0, {{1, 0, 0}, 10}));
  // Infinity is the neutral start of a minimum, and no vertex lowers it.
  EXPECT_EQ(vrell::project_min_dispatch(nullptr, 0, {1, 0, 0}), inf);
  // Starts at zero so that the inf expected below proves the call wrote its result even with no
  // points.
  vrell::ProjectionRange out{0, 0};
  const Vec3f axis{1, 0, 0};
  vrell::project_intervals_dispatch(nullptr, 0, &axis, 1, &out, 1);
  EXPECT_EQ(out.min, inf);
  EXPECT_TRUE(vrell::convex_polytope_new({}, {}).obb.axis_aligned);
  // Sweeping moves existing vertices and must not invent any, so the result stays without them.
  const ConvexPolytope swept = vrell::polytope_stretch(h, {1, 1, 0});
  EXPECT_TRUE(swept.vertices.empty());
  const ConvexPolygon none = no_corners();
  // A sweep within the polygon's plane returns a polygon, one along its normal a polytope.
  // std::get throws if the variant holds the other type, so each call also checks which kind came
  // back.
  EXPECT_TRUE(std::get<ConvexPolygon>(vrell::convex_polygon_stretch(none, {1, 0, 0})).vertices_2d.empty());
  const ConvexPolytope prism = std::get<ConvexPolytope>(vrell::convex_polygon_stretch(none, {0, 0, 1}));
  EXPECT_EQ(prism.planes.size(), 2u);  // the caps only
  EXPECT_TRUE(prism.vertices.empty());
}

}  // namespace
