// Adding members to a collider and merging colliders: the sets, the kind mask, and the bounding
// sphere, which must enclose every bounded member.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "collider/adds.h"
#include "pointcloud/bounds.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;
using vrell_test::same_bits;

// Compares through same_bits with no tolerance, so an expected value has to be the very float that
// the growth arithmetic yields. The expected spheres in this file therefore use numbers that are
// easy to derive by hand, such as 5.5 or 3.
void expect_sphere(const Collider& c, Vec3f center, float radius) {
  EXPECT_TRUE(same_bits(c.bounding_sphere.center, center))
      << c.bounding_sphere.center.x << " " << c.bounding_sphere.center.y << " " << c.bounding_sphere.center.z;
  EXPECT_TRUE(same_bits(c.bounding_sphere.radius, radius)) << c.bounding_sphere.radius;
}

// Relies on the rule that the first bounded member of an empty collider becomes its sphere as it
// stands, so callers can start from a known centre and radius.
Collider with_sphere(Vec3f center, float radius) {
  Collider c;
  collider_add_sphere(c, {center, radius});
  return c;
}

// A collider that holds a plane: its radius is infinite, its centre kept.
void add_plane(Collider& c) {
  // A plane gets no bounds row. The infinite radius is what tells a screen on the whole collider
  // that it cannot reject, so the item, the radius and the mask bit have to change together.
  c.planes.push_back({{0, 0, 1}, 0});
  c.bounding_sphere.radius = inf;
  c.mask |= kMaskPlanes;
}

// Turns the column layout back into records. Row i has x at i, y at stride + i, z at 2 * stride +
// i and the radius at 3 * stride + i: with a stride of 8, row 2 is read from slots 2, 10, 18 and
// 26. The columns are a stride apart, not count apart, so unused slots may lie between them.
std::vector<Sphere> rows(const SphereSoa& s) {
  std::vector<Sphere> out;
  for (std::uint64_t i = 0; i < s.count; ++i)
    out.push_back({{s.buffer[i], s.buffer[s.stride + i], s.buffer[2 * s.stride + i]}, s.buffer[3 * s.stride + i]});
  return out;
}

// The item spheres of every bounded member.
std::vector<Sphere> member_spheres(const Collider& c) {
  std::vector<Sphere> all;
  // The spheres set is listed directly because a sphere is its own bound. Planes, lines and rays
  // are absent: they have no finite sphere to enclose.
  for (const SphereSoa* s : {&c.capsules.bounds, &c.cuboids.bounds, &c.cylinders.bounds, &c.polygons.bounds,
                             &c.polytopes.bounds, &c.points.bounds, &c.spheres, &c.segments.bounds,
                             &c.pointclouds.bounds}) {
    const std::vector<Sphere> r = rows(*s);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

TEST(ColliderAdds, GrowthOfTheBoundingSphere) {
  Collider c = with_sphere({1, 2, 3}, 4);
  expect_sphere(c, {1, 2, 3}, 4);
  EXPECT_EQ(c.mask, kMaskSpheres);

  // Each case adds item to a collider that holds start. For the first, the centres are d = 10
  // apart, the far side of the item lies at s = 10 + 1 = 11, the new radius is (11 + 1) / 2 = 6,
  // and the centre moves by (6 - 1) / 10 = 0.5 of the way, to x = 5. In the last, the start radius
  // is 0, so the radius is 11 / 2 = 5.5 and the centre moves to x = 5.5.
  const struct {
    Sphere start, item, want;
  } cases[] = {
      {{{0, 0, 0}, 1}, {{10, 0, 0}, 1}, {{5, 0, 0}, 6}},      // s = 11, R' = 6, k = 0.5
      {{{0, 0, 0}, 5}, {{1, 1, 0}, 1}, {{0, 0, 0}, 5}},       // inside: unchanged
      {{{0, 0, 0}, 5}, {{5, 0, 0}, 0}, {{0, 0, 0}, 5}},       // on the surface: unchanged
      {{{2, 2, 2}, 1}, {{2, 2, 2}, 3}, {{2, 2, 2}, 3}},       // same centre, larger radius
      {{{0, 0, 0}, 1}, {{1, 0, 0}, 5}, {{1, 0, 0}, 5}},       // the item encloses the sphere
      {{{0, 0, 0}, 0}, {{10, 0, 0}, 1}, {{5.5f, 0, 0}, 5.5f}},// a zero sphere at the origin is a member
  };
  for (const auto& t : cases) {
    Collider k = with_sphere(t.start.center, t.start.radius);
    collider_add_sphere(k, t.item);
    expect_sphere(k, t.want.center, t.want.radius);
  }
}

TEST(ColliderAdds, EachKindPushesItsBoundAndItemAndSetsItsBit) {
  // The axis runs from z = 0 to z = 2, so the bound is centred at its midpoint (0, 0, 1) with
  // radius 1 + 1 = 2, half the length plus the capsule radius.
  const Capsule cap = derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 2}, 1);
  // The cylinder uses the same rule as the capsule: half of length 4 plus radius 1 gives 3,
  // although the rim is only sqrt(5) from the midpoint.
  const Cylinder cyl = derive_capsule_fields<CylinderKind>({1, 0, 0}, {1, 4, 0}, 1);
  // The bound's radius is the length of the half extents: sqrt(9 + 16 + 0) = 5.
  const Cuboid box{{0, 5, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {3, 4, 0}, true};
  // Vertices and planes stay empty, since the expected bound comes from the oriented box alone:
  // centre (0, 0, 9), radius 1.
  ConvexPolytope tope;
  tope.obb.center = {0, 0, 9};
  tope.obb.half_extents = {0, 0, 1};
  // The bound is centred on the polygon's own centre, not on the middle of its vertices, and
  // reaches the farthest vertex, 2 away.
  const ConvexPolygon gon = convex_polygon_new({3, 3, 3}, {0, 0, 1}, {{0, 0}, {2, 0}, {0, 2}});
  const LineSegment seg{{1, 1, 1}, {3, 1, 1}};
  using Bounds = const SphereSoa& (*)(const Collider&);
  using Count = std::size_t (*)(const Collider&);
  const struct {
    // The adders capture the shapes above and so need std::function. The two readers capture
    // nothing and convert to plain function pointers.
    std::function<void(Collider&)> add;
    Bounds bounds;
    Count items;
    ShapeKindMask bit;
    Sphere bound;
  } cases[] = {
      {[&](Collider& c) { collider_add_capsule(c, cap); },
       [](const Collider& c) -> const SphereSoa& { return c.capsules.bounds; },
       [](const Collider& c) { return std::size_t(c.capsules.items.count); }, kMaskCapsules, {{0, 0, 1}, 2}},
      {[&](Collider& c) { collider_add_cylinder(c, cyl); },
       [](const Collider& c) -> const SphereSoa& { return c.cylinders.bounds; },
       [](const Collider& c) { return std::size_t(c.cylinders.items.count); }, kMaskCylinders, {{1, 2, 0}, 3}},
      {[&](Collider& c) { collider_add_cuboid(c, box); },
       [](const Collider& c) -> const SphereSoa& { return c.cuboids.bounds; },
       [](const Collider& c) { return std::size_t(c.cuboids.items.count); }, kMaskCuboids, {{0, 5, 0}, 5}},
      {[&](Collider& c) { collider_add_polytope(c, tope); },
       [](const Collider& c) -> const SphereSoa& { return c.polytopes.bounds; },
       [](const Collider& c) { return c.polytopes.items.size(); }, kMaskPolytopes, {{0, 0, 9}, 1}},
      {[&](Collider& c) { collider_add_polygon(c, gon); },
       [](const Collider& c) -> const SphereSoa& { return c.polygons.bounds; },
       [](const Collider& c) { return c.polygons.items.size(); }, kMaskPolygons, {{3, 3, 3}, 2}},
      {[&](Collider& c) { collider_add_segment(c, seg); },
       [](const Collider& c) -> const SphereSoa& { return c.segments.bounds; },
       [](const Collider& c) { return c.segments.items.size(); }, kMaskSegments, {{2, 1, 1}, 1}},
      {[&](Collider& c) { collider_add_sphere(c, {{7, 7, 7}, 2}); },
       [](const Collider& c) -> const SphereSoa& { return c.spheres; },
       [](const Collider& c) { return std::size_t(c.spheres.count); }, kMaskSpheres, {{7, 7, 7}, 2}},
  };
  for (const auto& t : cases) {
    Collider c;
    t.add(c);
    // The second add of the same item must append another row, as duplicates are not merged, while
    // the collider's sphere stays put because it already encloses the item.
    t.add(c);
    EXPECT_EQ(c.mask, t.bit);
    EXPECT_EQ(t.items(c), 2u);
    const std::vector<Sphere> b = rows(t.bounds(c));
    ASSERT_EQ(b.size(), 2u);
    for (const Sphere& s : b) {
      EXPECT_TRUE(same_bits(s.center, t.bound.center)) << t.bit;
      EXPECT_TRUE(same_bits(s.radius, t.bound.radius)) << t.bit;
    }
    expect_sphere(c, t.bound.center, t.bound.radius);
  }
}

TEST(ColliderAdds, AnInfiniteRadiusStaysAndKeepsTheCentre) {
  Collider c = with_sphere({1, 0, 0}, 1);
  add_plane(c);
  collider_add_sphere(c, {{100, 0, 0}, 1});
  collider_add_capsule(c, derive_capsule_fields<CapsuleKind>({-50, 0, 0}, {50, 0, 0}, 1));
  expect_sphere(c, {1, 0, 0}, inf);
  // This collider has a member but no bounded one. The sphere added next must not be taken as a
  // first member, which would give centre (3, 3, 3) and radius 1 and let a screen reject queries
  // that touch the plane.
  Collider planes_only;
  add_plane(planes_only);
  collider_add_sphere(planes_only, {{3, 3, 3}, 1});
  expect_sphere(planes_only, {0, 0, 0}, inf);
}

TEST(ColliderAdds, ANonFiniteItemMakesTheSphereUnbounded) {
  // A NaN, an infinity, or a growth whose arithmetic overflows: the radius becomes +infinity
  // with a finite centre, so a sphere-against-sphere screen passes every query.
  const Sphere bad_items[] = {{{0, 0, 0}, nan}, {{nan, 0, 0}, 1}, {{0, inf, 0}, 1}, {{0, 0, 0}, inf},
                              {{3e19f, 0, 0}, 1}};
  for (const Sphere& bad : bad_items) {
    // Each bad item is tried as the first member, which skips the growth arithmetic, and as a
    // second one, which goes through it.
    for (const bool first : {true, false}) {
      // The square of 3e19 is 9e38, above the largest f32 of about 3.4e38, so this item does harm
      // only when a distance to another sphere is computed. The comparison is false for the NaN
      // centre, which is therefore not skipped.
      if (first && bad.center.x == 3e19f) continue;  // a finite first item is taken as it is
      Collider c;
      if (!first) collider_add_sphere(c, {{-3e19f, 1, 2}, 1});
      collider_add_sphere(c, bad);
      EXPECT_EQ(c.bounding_sphere.radius, inf) << bad.center.x << " " << bad.radius << " first " << first;
      // An ordinary member added later must not bring back a finite radius.
      collider_add_sphere(c, {{5, 5, 5}, 1});
      EXPECT_EQ(c.bounding_sphere.radius, inf);
      const Vec3f centre = c.bounding_sphere.center;
      EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
      // The screen of two whole colliders: (R_a + R_b)^2 >= |C_a - C_b|^2.
      const Sphere q{{1e3f, -2e3f, 0}, 0.5f};
      const Vec3f d = sub(centre, q.center);
      const float s = c.bounding_sphere.radius + q.radius;
      // With an infinite radius the left side is infinite, and the test holds unless the right
      // side is NaN, which is why the centre has to stay finite. If the squared distance itself
      // overflows, infinity >= infinity still passes.
      EXPECT_TRUE(s * s >= length_squared(d));
    }
  }
}

TEST(ColliderMerge, BoundingSpheresAndMasks) {
  {
    Collider a = with_sphere({0, 0, 0}, 1);
    Collider b;
    // The bound of b is centred at (4, 0, 0) with radius 1. Merged with the unit sphere at the
    // origin, the far side is at 5, the radius becomes (5 + 1) / 2 = 3 and the centre moves to x =
    // 2.
    collider_add_capsule(b, derive_capsule_fields<CapsuleKind>({4, 0, -1}, {4, 0, 1}, 0));
    collider_merge(a, std::move(b));
    expect_sphere(a, {2, 0, 0}, 3);
    EXPECT_EQ(a.mask, kMaskSpheres | kMaskCapsules);
  }
  {
    // An empty collider changes nothing, in either role of the merge.
    Collider a = with_sphere({10, 0, 0}, 1);
    collider_merge(a, Collider{});
    expect_sphere(a, {10, 0, 0}, 1);
    EXPECT_EQ(a.mask, kMaskSpheres);
    Collider empty;
    // An empty receiver takes the other sphere whole. Counted as a zero sphere at the origin, it
    // would instead end with centre x = 5.5 and radius 5.5.
    collider_merge(empty, with_sphere({10, 0, 0}, 1));
    expect_sphere(empty, {10, 0, 0}, 1);
  }
  {
    // An infinite radius on either side wins and the receiver's centre stays.
    Collider a = with_sphere({1, 1, 1}, 1), b = with_sphere({9, 9, 9}, 1);
    add_plane(b);
    collider_merge(a, std::move(b));
    expect_sphere(a, {1, 1, 1}, inf);
    EXPECT_EQ(a.mask, kMaskSpheres | kMaskPlanes);
    EXPECT_EQ(a.planes.size(), 1u);
    collider_merge(a, with_sphere({50, 0, 0}, 1));
    expect_sphere(a, {1, 1, 1}, inf);
  }
  {
    // Only planes in the receiver: the merge keeps it unbounded.
    Collider a;
    // Unlike the empty receiver above, this one has no bounded member yet is not empty, so it must
    // not adopt the other collider's sphere.
    add_plane(a);
    collider_merge(a, with_sphere({5, 0, 0}, 1));
    expect_sphere(a, {0, 0, 0}, inf);
  }
}

// A collider with one member in every set (points and point clouds by hand, as a state would
// bring them), each member tagged by `tag` in its first coordinate.
Collider with_every_kind(float tag) {
  Collider c;
  collider_add_capsule(c, derive_capsule_fields<CapsuleKind>({tag, 0, 0}, {tag, 0, 1}, 1));
  collider_add_cuboid(c, {{tag, 1, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true});
  collider_add_cylinder(c, derive_capsule_fields<CylinderKind>({tag, 2, 0}, {tag, 2, 1}, 1));
  // The sets filled by hand here leave bounding_sphere untouched, so the result suits checks of
  // the sets and their rows, not queries that screen by the whole sphere.
  c.planes.push_back({{tag, 0, 1}, 0});
  collider_add_polygon(c, convex_polygon_new({tag, 3, 0}, {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}));
  ConvexPolytope tope;
  tope.vertices = {{tag, 4, 0}};
  tope.obb.center = {tag, 4, 0};
  collider_add_polytope(c, tope);
  c.points.items.push_back({tag, 5, 0});
  push_bounds_row(c.points, {{tag, 5, 0}, 0});
  collider_add_sphere(c, {{tag, 6, 0}, 1});
  c.lines.push_back({{tag, 7, 0}, {1, 0, 0}});
  c.rays.push_back({{tag, 8, 0}, {1, 0, 0}});
  collider_add_segment(c, {{tag, 9, 0}, {tag, 9, 1}});
  Pointcloud cloud;
  sphere_soa_push(cloud.spheres, {{tag, 10, 0}, 0.1f});
  cloud.point_radius = 0.1f;
  c.pointclouds.items.push_back(std::move(cloud));
  sphere_soa_push(c.pointclouds.bounds, {{tag, 10, 0}, 0.1f});
  // The cloud was moved into the set above, so the slack is computed from the stored item. It has
  // to come after that push_back.
  add_row_slack(c.pointclouds.slack, c.pointclouds.items.back(), {{tag, 10, 0}, 0.1f});
  // Twelve bits for the twelve sets. Members pushed by hand did not set their own.
  c.mask = 0xFFF;
  return c;
}

TEST(ColliderMerge, MovesEverySetInOrderWithItsBounds) {
  Collider a = with_every_kind(1), b = with_every_kind(2);
  // A second capsule in b makes the merge append more than one row, and its longer axis gives it a
  // different bound: 1 + 1 = 2 against 0.5 + 1 = 1.5 for the others.
  collider_add_capsule(b, derive_capsule_fields<CapsuleKind>({3, 0, 0}, {3, 0, 2}, 1));
  collider_merge(a, std::move(b));
  EXPECT_EQ(a.mask, 0xFFF);
  const auto first_x = [](const SphereSoa& s) {
    std::vector<float> x;
    for (const Sphere& r : rows(s)) x.push_back(r.center.x);
    return x;
  };
  const std::vector<float> tags{1, 2};
  EXPECT_EQ(first_x(a.capsules.bounds), (std::vector<float>{1, 2, 3}));
  for (std::uint64_t i = 0; i < 3; ++i) {
    const Capsule cap = capsule_soa_get<CapsuleKind>(a.capsules.items, i);
    EXPECT_EQ(cap.p1.x, float(i + 1));
    EXPECT_TRUE(cap.z_aligned);
    // Recomputing the bound from the item shows that row i of the bounds still belongs to item i
    // after the merge.
    EXPECT_TRUE(same_bits(item_bounding_sphere(cap).radius, rows(a.capsules.bounds)[i].radius));
  }
  for (const SphereSoa* s : {&a.cuboids.bounds, &a.cylinders.bounds, &a.polygons.bounds, &a.polytopes.bounds,
                             &a.points.bounds, &a.spheres, &a.segments.bounds, &a.pointclouds.bounds})
    EXPECT_EQ(first_x(*s), tags);
  // These size checks are fatal because the loops below index the sets.
  ASSERT_EQ(a.cuboids.items.count, 2u);
  ASSERT_EQ(a.cylinders.items.count, 2u);
  for (std::uint64_t i = 0; i < 2; ++i) {
    EXPECT_EQ(cuboid_soa_get(a.cuboids.items, i).center.x, tags[i]);
    EXPECT_TRUE(cuboid_soa_get(a.cuboids.items, i).axis_aligned);
    EXPECT_EQ(capsule_soa_get<CylinderKind>(a.cylinders.items, i).p1.x, tags[i]);
  }
  ASSERT_EQ(a.polygons.items.size(), 2u);
  ASSERT_EQ(a.polytopes.items.size(), 2u);
  ASSERT_EQ(a.points.items.size(), 2u);
  ASSERT_EQ(a.segments.items.size(), 2u);
  ASSERT_EQ(a.pointclouds.items.size(), 2u);
  ASSERT_EQ(a.planes.size(), 2u);
  ASSERT_EQ(a.lines.size(), 2u);
  ASSERT_EQ(a.rays.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a.polygons.items[i].center.x, tags[i]);
    EXPECT_EQ(a.polytopes.items[i].vertices[0].x, tags[i]);
    EXPECT_EQ(a.points.items[i].x, tags[i]);
    EXPECT_EQ(a.segments.items[i].start.x, tags[i]);
    EXPECT_EQ(a.pointclouds.items[i].spheres.buffer[0], tags[i]);
    EXPECT_EQ(a.planes[i].normal.x, tags[i]);
    EXPECT_EQ(a.lines[i].origin.x, tags[i]);
    EXPECT_EQ(a.rays[i].origin.x, tags[i]);
  }
  // Reading b after std::move is intended: collider_merge has to leave it with a zero mask and no
  // bounded member.
  EXPECT_EQ(b.mask, 0);  // what remains of b is released
  EXPECT_FALSE(collider_has_bounded_member(b));
}

// Every bounded member's item sphere lies inside the collider's sphere, up to f32 rounding.
void expect_encloses_members(const Collider& c, int step) {
  const Sphere& bound = c.bounding_sphere;
  for (const Sphere& m : member_spheres(c)) {
    // Distances are taken in double so that the rounding of the check does not blend with that of
    // the f32 sphere under test.
    const double dx = double(m.center.x) - bound.center.x, dy = double(m.center.y) - bound.center.y,
                 dz = double(m.center.z) - bound.center.z;
    const double reach = std::sqrt(dx * dx + dy * dy + dz * dz) + m.radius;
    // The tolerance grows with the centre's distance from the origin as well as the radius, since
    // f32 coordinates are coarser far out. A sphere of radius 1 at distance 1000 is allowed 4e-6 *
    // 1001, about 0.004.
    const double size = std::fabs(double(bound.radius)) + std::sqrt(double(length_squared(bound.center)));
    ASSERT_LE(reach, bound.radius + 4e-6 * size) << "step " << step << " member (" << m.center.x << ", "
                                                  << m.center.y << ", " << m.center.z << ") r " << m.radius;
  }
}

TEST(ColliderGrowth, RandomAddsAndMergesKeepEveryMemberEnclosed) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // Spreads values evenly by exponent from 0.001 to 1000, so tiny members far away and huge ones
  // nearby both occur.
  const auto magnitude = [&] { return std::pow(10.0f, -3.0f + 6.0f * u(rng)); };
  // One random bounded member of a random kind, sometimes a zero sphere at the origin.
  const auto add_random = [&](Collider& c) {
    const float where = magnitude(), size = magnitude();
    const Vec3f p = vrell_test::random_point(rng, where), q = add(p, vrell_test::random_point(rng, size));
    switch (rng() % 8) {
      case 0: collider_add_sphere(c, {p, size * u(rng)}); break;
      case 1: collider_add_capsule(c, derive_capsule_fields<CapsuleKind>(p, q, size * u(rng))); break;
      case 2: collider_add_cylinder(c, derive_capsule_fields<CylinderKind>(p, {p.x, p.y, q.z}, size * u(rng))); break;
      case 3:
        collider_add_cuboid(c, {p, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, vrell_test::random_point(rng, size), true});
        break;
      case 4: collider_add_segment(c, {p, q}); break;
      case 5: collider_add_polygon(c, convex_polygon_new(p, {0, 0, 1}, {{0, 0}, {size, 0}, {0, size}})); break;
      case 6: {
        ConvexPolytope tope;
        tope.obb.center = p;
        tope.obb.half_extents = {size, size * u(rng), 0};
        collider_add_polytope(c, tope);
        break;
      }
      // This member looks like an empty sphere but must count: a later member elsewhere may not
      // replace it, and the collider has to keep reaching the origin.
      default: collider_add_sphere(c, {{0, 0, 0}, 0}); break;
    }
  };
  for (int run = 0; run < 200; ++run) {
    Collider c;
    for (int step = 0; step < 60; ++step) {
      // About one step in four merges a small collider of up to three members instead of adding
      // one.
      if (rng() % 4 == 0) {
        Collider other;
        const int n = int(rng() % 4);  // 0: merging an empty collider
        for (int k = 0; k < n; ++k) add_random(other);
        collider_merge(c, std::move(other));
      } else {
        add_random(c);
      }
      expect_encloses_members(c, step);
      // A fatal assertion returns only from the helper that holds it, so the loop has to stop
      // itself here.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
