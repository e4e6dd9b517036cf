// The table of pair tests asked in every ordered pair of the eleven kinds: a pair asked either
// way round reaches the same test with each record in its own place, so a(b) == b(a) on shapes
// that overlap, that lie near contact, that lie far apart, that are degenerate and that hold a
// NaN; shapes that overlap touch and shapes far apart do not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pairs/collides.h"
#include "convex_polytope/box_fit.h"
#include "plane/convex.h"
#include "pointcloud_test_util.h"
#include "shapes/any_shape.h"
#include "shapes/derive.h"

namespace {

using namespace vrell;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::size_t kKinds = std::variant_size_v<AnyShape>;

Cuboid box(Vec3f c, Vec3f h) {
  const float k = 0.70710678f;  // turned by 45 degrees about z
  Cuboid b{c, {{k, k, 0}, {-k, k, 0}, {0, 0, 1}}, h, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

ConvexPolytope cube(Vec3f c, float h) {
  std::vector<Plane> planes;
  const Vec3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Vec3f& a : axes) {
    planes.push_back({a, dot(a, c) + h});
    planes.push_back({neg(a), h - dot(a, c)});
  }
  std::vector<Vec3f> corners;
  for (int i = 0; i < 8; ++i) corners.push_back(add(c, {i & 4 ? h : -h, i & 2 ? h : -h, i & 1 ? h : -h}));
  return convex_polytope_new(std::move(planes), std::move(corners));
}

// One shape of each kind, in the kind order, every one of them holding `o` (the cloud, which
// holds no NaN, `cloud_at`). The paths run along (0, 1, 1) and the plane is the half-space
// x <= o.x + 5 (facing +1) or x >= o.x - 5 (facing -1), so that two sets far apart along x stay
// apart.
std::vector<AnyShape> shapes_at(Vec3f o, float facing, float size = 1.0f, Vec3f cloud_at = {kNaN, 0, 0}) {
  if (std::isnan(cloud_at.x)) cloud_at = o;
  const Vec3f along = {0, 0.5f * size, 0.5f * size};
  std::vector<AnyShape> s;
  s.emplace_back(Sphere{o, size});
  s.emplace_back(derive_capsule_fields<CapsuleKind>(sub(o, along), add(o, along), 0.25f * size));
  s.emplace_back(box(o, {0.5f * size, 0.5f * size, 0.5f * size}));
  s.emplace_back(derive_capsule_fields<CylinderKind>(sub(o, {0, 0, 0.5f * size}), add(o, {0, 0, 0.5f * size}),
                                                    0.5f * size));
  s.emplace_back(cube(o, 0.5f * size));
  const float h = 0.5f * size;
  s.emplace_back(convex_polygon_new(o, {0, 0, 1}, {{-h, -h}, {h, -h}, {h, h}, {-h, h}}));
  s.emplace_back(Line{o, along});
  s.emplace_back(Ray{o, along});
  s.emplace_back(LineSegment{sub(o, along), add(o, along)});
  s.emplace_back(Plane{{facing, 0, 0}, facing * o.x + 5});
  s.emplace_back(vrell_test::make_cloud({cloud_at, add(cloud_at, {0.1f * size, 0, 0})}, 0.0f, vrell_test::inf, 0.01f));
  for (std::size_t k = 0; k < kKinds; ++k) EXPECT_EQ(s[k].index(), k);
  return s;
}

// The same kinds with nothing to them: a ball, axis, box and cylinder of size 0, a polytope of
// neither planes nor vertices, a polygon whose corners lie on one line, paths of direction 0, a
// plane of normal 0.
std::vector<AnyShape> degenerate_at(Vec3f o) {
  std::vector<AnyShape> s;
  s.emplace_back(Sphere{o, 0});
  s.emplace_back(derive_capsule_fields<CapsuleKind>(o, o, 0.0f));
  s.emplace_back(box(o, {0, 0, 0}));
  s.emplace_back(derive_capsule_fields<CylinderKind>(o, o, 0.0f));
  s.emplace_back(convex_polytope_new({}, {}));
  s.emplace_back(convex_polygon_new(o, {0, 0, 1}, {{-1, 0}, {0, 0}, {1, 0}}));
  s.emplace_back(Line{o, {0, 0, 0}});
  s.emplace_back(Ray{o, {0, 0, 0}});
  s.emplace_back(LineSegment{o, o});
  s.emplace_back(Plane{{0, 0, 0}, 0});
  s.emplace_back(vrell_test::make_cloud({o}, 0.0f, vrell_test::inf, 0.0f));
  return s;
}

bool is_path(std::size_t kind) {
  const auto k = static_cast<ShapeKind>(kind);
  return k == ShapeKind::line || k == ShapeKind::ray || k == ShapeKind::line_segment;
}

const char* kind_name(std::size_t kind) {
  static const char* const names[] = {"sphere", "capsule", "cuboid", "cylinder", "polytope",  "polygon",
                                      "line",   "ray",     "segment", "plane",   "pointcloud"};
  return names[kind];
}

// Every ordered pair of one shape of `as` and one of `bs` asked both ways round: the same
// answer, and `expect(i, j)` where it is given.
template <class Expect>
void every_pair_both_ways(const std::vector<AnyShape>& as, const std::vector<AnyShape>& bs, const char* what,
                          Expect expect) {
  for (std::size_t i = 0; i < as.size(); ++i)
    for (std::size_t j = 0; j < bs.size(); ++j) {
      const AnyShapeRef a = view_of(as[i]), b = view_of(bs[j]);
      const bool ab = collides(a, b), ba = collides(b, a);
      EXPECT_EQ(ab, ba) << what << ": " << kind_name(i) << " and " << kind_name(j);
      if (const int want = expect(i, j); want >= 0)
        EXPECT_EQ(ab, want == 1) << what << ": " << kind_name(i) << " and " << kind_name(j);
    }
}

constexpr auto kNoExpectation = [](std::size_t, std::size_t) { return -1; };

TEST(PairTable, OverlappingShapesTouchAndFarOnesDoNot) {
  const std::vector<AnyShape> here = shapes_at({0, 0, 0}, 1), there = shapes_at({100, 0, 0}, -1);
  // Lines, rays and segments never touch one another, even through one point.
  every_pair_both_ways(here, here, "overlapping", [](std::size_t i, std::size_t j) {
    return is_path(i) && is_path(j) ? 0 : 1;
  });
  every_pair_both_ways(here, there, "far apart", [](std::size_t, std::size_t) { return 0; });
}

// Near contact: the second set moved along x and y through the distances at which the pairs'
// bounding-sphere screens, their exact tests and GJK take over from one another.
TEST(PairTable, NearContactAnswersAlikeBothWays) {
  const std::vector<AnyShape> here = shapes_at({0, 0, 0}, 1);
  for (float x : {0.5f, 0.75f, 0.95f, 1.0f, 1.05f, 1.25f, 1.5f, 2.0f, 2.02f})
    for (float y : {0.0f, 0.3f, 0.7f}) {
      const std::vector<AnyShape> there = shapes_at({x, y, 0.1f}, -1, 0.8f);
      every_pair_both_ways(here, there, "near contact", kNoExpectation);
    }
}

TEST(PairTable, DegenerateAndNaNShapesAnswerAlikeBothWays) {
  const std::vector<AnyShape> here = shapes_at({0, 0, 0}, 1);
  const std::vector<AnyShape> point = degenerate_at({0.2f, 0.1f, 0});
  every_pair_both_ways(here, point, "degenerate beside ordinary", kNoExpectation);
  every_pair_both_ways(point, point, "degenerate beside degenerate", kNoExpectation);
  const std::vector<AnyShape> nan = shapes_at({kNaN, 0, 0}, 1, 1.0f, {0.3f, 0, 0});
  every_pair_both_ways(here, nan, "NaN beside ordinary", kNoExpectation);
  every_pair_both_ways(nan, nan, "NaN beside NaN", kNoExpectation);
}

}  // namespace
