// The collider's derived parts rebuilt from its member sets (a state read back), the point-cloud
// add, and what the whole-collider transforms do to the bounds and the bounding sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "collider/adds.h"
#include "collider/member_tree.h"
#include "collider/rebuild.h"
#include "collider/transforms.h"
#include "geom/affine_inverse.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/member_sets.h"
#include "column_kernels/column_buffer.h"
#include "column_kernels/transforms/column_transforms.h"
#include "column_kernels/sphere_columns.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::inf;
using vrell_test::nan;
using vrell_test::same_bits;

Pointcloud cloud_of(std::vector<Vec3f> points, float point_radius = 0.0f) {
  auto made = pointcloud_new(points, 0.0f, 1.0f, point_radius);
  return std::move(std::get<Pointcloud>(made));
}

void expect_sphere(const Sphere& s, Vec3f center, float radius) {
  EXPECT_TRUE(same_bits(s.center, center)) << s.center.x << " " << s.center.y << " " << s.center.z;
  EXPECT_TRUE(same_bits(s.radius, radius)) << s.radius;
}

TEST(ColliderRebuild, SphereFoldsItemsInMemberOrder) {
  struct Case {
    const char* what;
    Collider c;
    Vec3f center;
    float radius;
  };
  std::vector<Case> cases;
  cases.push_back({"no member", Collider{}, {0, 0, 0}, 0.0f});
  {
    Collider c;  // the first point is a zero sphere that is grown, not replaced
    c.points = point_list_set_from_records({{0, 0, 0}, {10, 0, 0}});
    cases.push_back({"two points", std::move(c), {5, 0, 0}, 5.0f});
  }
  {
    Collider c;  // a cloud without points counts as the zero sphere at the origin
    sphere_soa_push(c.spheres, {{10, 0, 0}, 1});
    std::vector<Pointcloud> clouds;
    clouds.push_back(cloud_of({}));
    c.pointclouds = pointcloud_set_from_records(std::move(clouds));
    cases.push_back({"sphere and empty cloud", std::move(c), {5.5f, 0, 0}, 5.5f});
  }
  {
    Collider c;  // the row's z-alignment is re-derived: |dir| = 5, not |dir.z| = 4
    c.capsules = capsule_set_from_records(std::vector<Capsule>{{{0, 0, 0}, {3, 0, 4}, 1, 0.04f, true}});
    cases.push_back({"capsule flagged z-aligned", std::move(c), {1.5f, 0, 2}, 3.5f});
  }
  {
    Collider c;  // a plane decides alone
    sphere_soa_push(c.spheres, {{10, 0, 0}, 1});
    c.planes.push_back({{0, 0, 1}, 3});
    cases.push_back({"plane", std::move(c), {0, 0, 0}, inf});
  }
  {
    Collider c;  // a NaN item makes the radius infinite
    sphere_soa_push(c.spheres, {{1, 0, 0}, 1});
    sphere_soa_push(c.spheres, {{nan, 0, 0}, 1});
    cases.push_back({"NaN sphere", std::move(c), {1, 0, 0}, inf});
  }
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    collider_rebuild_bounds(k.c);
    expect_sphere(k.c.bounding_sphere, k.center, k.radius);
  }
  // The capsule's own bound row is derived from its dir too, not from the record's flag.
  EXPECT_EQ(cases[3].c.capsules.bounds.buffer[3 * 32], 3.5f);
  EXPECT_EQ(cases[1].c.mask, kMaskPoints);
  EXPECT_EQ(cases[2].c.mask, kMaskSpheres | kMaskPointclouds);
  EXPECT_EQ(cases[4].c.mask, kMaskSpheres | kMaskPlanes);
}

TEST(ColliderRebuild, PointcloudAddGrowsBySphereOfItsBox) {
  Collider c;
  collider_add_pointcloud(c, cloud_of({}));
  expect_sphere(c.bounding_sphere, {0, 0, 0}, 0.0f);
  EXPECT_EQ(c.mask, kMaskPointclouds);
  collider_add_pointcloud(c, cloud_of({{2, 0, 0}, {4, 0, 0}}, 0.5f));
  expect_sphere(c.bounding_sphere, {2.25f, 0, 0}, 2.25f);  // grown from the empty cloud's zero sphere
  ASSERT_EQ(c.pointclouds.bounds.count, 2u);
  EXPECT_EQ(c.pointclouds.bounds.buffer[1], 3.0f);
  EXPECT_EQ(c.pointclouds.bounds.buffer[3 * c.pointclouds.bounds.stride + 1], 1.5f);
  Collider any;
  collider_add_shape(any, AnyShape(Line{{1, 2, 3}, {0, 0, 1}}));
  expect_sphere(any.bounding_sphere, {0, 0, 0}, inf);
  EXPECT_EQ(any.mask, kMaskLines);
}

TEST(ColliderTransforms, BoundsFollowTheMembers) {
  Collider c;
  collider_add_segment(c, {{0, 0, 0}, {1, 0, 0}});
  collider_add_polytope(c, ConvexPolytope{{{{1, 0, 0}, 2}}, {{1, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true}});
  const Collider scaled = std::get<Collider>(collider_scaled(c, 2.0f));
  // The segment ends at (2, 0, 0); its bound is its midpoint with the radius doubled.
  const SphereSoa& sb = scaled.segments.bounds;
  EXPECT_EQ(sb.buffer[0], 1.0f);
  EXPECT_EQ(sb.buffer[3 * sb.stride], 1.0f);
  // The polytope scales about the origin: box centre and its bound's centre double.
  EXPECT_EQ(scaled.polytopes.items[0].obb.center.x, 2.0f);
  EXPECT_EQ(scaled.polytopes.bounds.buffer[0], 2.0f);
  EXPECT_EQ(scaled.polytopes.items[0].planes[0].d, 4.0f);
  // The rebuilt sphere encloses the scaled members.
  const Sphere& s = scaled.bounding_sphere;
  EXPECT_LE(std::abs(s.center.x - 2.0f) + std::sqrt(3.0f) * 2.0f, s.radius * (1 + 1e-6f));

  // An empty collider moved keeps radius 0 with the centre moved; a rotation keeps it at zero.
  const Collider moved = collider_translated(Collider{}, {1, 2, 3});
  expect_sphere(moved.bounding_sphere, {1, 2, 3}, 0.0f);
  expect_sphere(collider_rotated(Collider{}, Mat3f{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}).bounding_sphere, {0, 0, 0}, 0.0f);
  // An infinite radius stays infinite while the centre moves.
  Collider plane;
  collider_add_shape(plane, AnyShape(Plane{{0, 0, 1}, 1}));
  expect_sphere(collider_translated(plane, {1, 0, 0}).bounding_sphere, {1, 0, 0}, inf);
  EXPECT_EQ(collider_translated(plane, {0, 0, 2}).planes[0].d, 3.0f);
}

TEST(ColliderTransforms, RdvKeptByMatricesAndDerivedByTheAffineMap) {
  Collider c;
  collider_add_capsule(c, Capsule{{0, 0, 0}, {1, 0, 0}, 1, 1, false});
  const Mat3f two{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const Capsule r = capsule_soa_get<CapsuleKind>(collider_rotated(c, two).capsules.items, 0);
  EXPECT_EQ(r.rdv, 1.0f);
  EXPECT_EQ(r.radius, 1.0f);
  const Capsule t = capsule_soa_get<CapsuleKind>(collider_transformed(c, {two, {0, 0, 0}}).capsules.items, 0);
  EXPECT_EQ(t.rdv, 0.25f);
  // Rebuilt stores: stride exactly n, bounds a multiple of 32.
  const Collider out = collider_translated(c, {1, 0, 0});
  EXPECT_EQ(out.capsules.items.stride, 1u);
  EXPECT_EQ(out.capsules.bounds.stride, 32u);
  EXPECT_EQ(out.capsules.bounds.buffer[0], 1.5f);
}

// A collider of one member of every bounded kind but bare points, away from the origin, its box
// and polygon frames orthonormal, one point cloud already moved.
Collider every_bounded_kind() {
  Collider c;
  collider_add_sphere(c, {{1, 2, 3}, 0.5f});
  collider_add_capsule(c, derive_capsule_fields<CapsuleKind>({0, 1, 0}, {2, 1, 0.5f}, 0.25f));
  collider_add_cylinder(c, derive_capsule_fields<CylinderKind>({-1, 0, 0}, {-1, 0, 3}, 0.75f));
  collider_add_cuboid(c, {{1, 1, 1}, {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}, {0.5f, 1, 2}, false});
  collider_add_polygon(c, convex_polygon_new({2, -1, 1}, {0, 0.6f, 0.8f}, {{0, 0}, {1, 0}, {1, 1.5f}, {-0.5f, 1}}));
  ConvexPolytope cube;
  for (int k = 0; k < 8; ++k) cube.vertices.push_back({k & 1 ? 4.5f : 3.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 2.0f : 1.0f});
  cube.obb = {{4, 0, 1.5f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, true};
  collider_add_polytope(c, cube);
  collider_add_segment(c, {{0, 0, 0}, {1, 2, 2}});
  collider_add_pointcloud(c, pointcloud_translated(cloud_of({{0, 0, 0}, {1, 2, 3}, {-1, 0, 2}}, 0.1f), {1, 0, 0}));
  return c;
}

// Points of each member that reach farthest in some direction (box corners, polygon and polytope
// corners, segment ends, capsule and cylinder ends widened by the radius, cloud points where its
// pose puts them), set by set, row by row.
std::vector<std::vector<std::vector<Vec3f>>> far_points(const Collider& c) {
  std::vector<std::vector<std::vector<Vec3f>>> sets(9);
  const auto widened = [](Vec3f p, float r) {
    std::vector<Vec3f> out;
    for (int k = 0; k < 27; ++k) {
      const Vec3f d{float(k % 3) - 1, float(k / 3 % 3) - 1, float(k / 9) - 1};
      const float n = length(d);
      out.push_back(n == 0 ? p : add(p, scale(d, r / n)));
    }
    return out;
  };
  const auto box = [](const Cuboid& b) {
    std::vector<Vec3f> out;
    for (int k = 0; k < 8; ++k) {
      Vec3f p = b.center;
      const float h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
      for (int j = 0; j < 3; ++j) p = add(p, scale(b.axes[j], (k >> j & 1 ? 1.0f : -1.0f) * h[j]));
      out.push_back(p);
    }
    return out;
  };
  const auto axis_rows = [&](const CapsuleSoa& store, std::vector<std::vector<Vec3f>>& out) {
    for (std::uint64_t i = 0; i < store.count; ++i) {
      const Capsule k = capsule_soa_get<CapsuleKind>(store, i);
      std::vector<Vec3f> p = widened(k.p1, k.radius), q = widened(add(k.p1, k.dir), k.radius);
      p.insert(p.end(), q.begin(), q.end());
      out.push_back(p);
    }
  };
  axis_rows(c.capsules.items, sets[1]);
  for (std::uint64_t i = 0; i < c.cuboids.items.count; ++i) sets[2].push_back(box(cuboid_soa_get(c.cuboids.items, i)));
  axis_rows(c.cylinders.items, sets[3]);
  for (const ConvexPolytope& p : c.polytopes.items) {
    std::vector<Vec3f> v = p.vertices, b = box(p.obb);
    v.insert(v.end(), b.begin(), b.end());
    sets[4].push_back(v);
  }
  for (const ConvexPolygon& g : c.polygons.items) sets[5].push_back(g.vertices_3d);
  for (const LineSegment& g : c.segments.items) sets[7].push_back({g.start, g.end});
  for (const Pointcloud& p : c.pointclouds.items) {
    const Affine3f identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
    const Affine3f pose = p.inverse_transform ? affine_inverse(*p.inverse_transform) : identity;
    const PointColumns x = point_columns(p.spheres);
    std::vector<Vec3f> v;
    for (std::size_t i = 0; i < x.n; ++i) v.push_back(apply_point(pose, {x.x[i], x.y[i], x.z[i]}));
    sets[8].push_back(v);
  }
  return sets;
}

// Each far point lies in its member's row, and each row in the collider's sphere, up to f32
// rounding.
void expect_rows_enclose_members(const Collider& c) {
  const SphereSoa* tables[] = {&c.spheres,          &c.capsules.bounds, &c.cuboids.bounds,
                               &c.cylinders.bounds, &c.polytopes.bounds, &c.polygons.bounds,
                               &c.points.bounds,    &c.segments.bounds,  &c.pointclouds.bounds};
  const auto sets = far_points(c);
  const Sphere& all = c.bounding_sphere;
  for (int t = 0; t < 9; ++t) {
    const SphereColumns rows = sphere_columns(*tables[t]);
    for (std::size_t i = 0; i < rows.n; ++i) {
      const Vec3f centre{rows.x[i], rows.y[i], rows.z[i]};
      const float r = rows.r[i];
      EXPECT_LE(length(sub(centre, all.center)) + r, all.radius * (1 + 1e-5f) + 1e-5f) << "table " << t << " row " << i;
      if (sets[t].empty()) continue;
      for (Vec3f p : sets[t][i])
        EXPECT_LE(length(sub(p, centre)), r * (1 + 1e-5f) + 1e-5f) << "table " << t << " row " << i;
    }
  }
}

TEST(ColliderTransforms, RowsEncloseMembersUnderMapsThatAreNotRigid) {
  const Collider c = every_bounded_kind();
  const Mat3f general{{1.2f, 0.3f, -0.4f}, {0.2f, 0.5f, 0.1f}, {-0.6f, 0.4f, 2.1f}};
  const Mat3f three{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}, along_x{{3, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Mat3f half{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
  const std::vector<std::pair<std::string, std::function<Collider(const Collider&)>>> maps = {
      {"3 I", [&](const Collider& x) { return collider_transformed(x, {three, {1, 2, 3}}); }},
      {"stretched along x", [&](const Collider& x) { return collider_rotated(x, along_x); }},
      {"half I", [&](const Collider& x) { return collider_rotated(x, half); }},
      {"general", [&](const Collider& x) { return collider_transformed(x, {general, {-1, 0, 2}}); }},
      {"|q| = 2", [](const Collider& x) { return collider_rotated(x, Quatf{0.4f, -0.8f, 1.2f, 1.2f}); }},
      {"|q| = 1/2", [](const Collider& x) { return collider_rotated(x, Quatf{0.1f, -0.2f, 0.3f, 0.3f}); }},
      {"scaled 3", [](const Collider& x) { return std::get<Collider>(collider_scaled(x, 3.0f)); }},
  };
  expect_rows_enclose_members(c);
  for (const auto& [name, map] : maps) {
    SCOPED_TRACE(name);
    const Collider once = map(c);
    expect_rows_enclose_members(once);
    expect_rows_enclose_members(map(once));
  }
}

// The collider a state read back builds from the members of `c` as they are: every set built from
// its records, then the mask and the sphere.
Collider rebuilt_from_members(const Collider& c) {
  Collider r;
  r.capsules = capsule_set_from_records(capsule_soa_records<CapsuleKind>(c.capsules.items));
  r.cuboids = cuboid_set_from_records(cuboid_soa_records(c.cuboids.items));
  r.cylinders = capsule_set_from_records(capsule_soa_records<CylinderKind>(c.cylinders.items));
  r.planes = c.planes;
  r.polygons = polygon_set_from_records(c.polygons.items);
  r.polytopes = polytope_set_from_records(c.polytopes.items);
  r.points = point_list_set_from_records(c.points.items);
  r.spheres = c.spheres;
  r.spheres_reach = rows_reach(r.spheres);
  r.lines = c.lines;
  r.rays = c.rays;
  r.segments = segment_set_from_records(c.segments.items);
  r.pointclouds = pointcloud_set_from_records(c.pointclouds.items);
  collider_rebuild_bounds(r);
  return r;
}

void expect_same_rows(const SphereSoa& got, const SphereSoa& want) {
  ASSERT_EQ(got.count, want.count);
  const SphereColumns g = sphere_columns(got), w = sphere_columns(want);
  for (std::size_t i = 0; i < w.n; ++i)
    EXPECT_TRUE(same_bits(g.x[i], w.x[i]) && same_bits(g.y[i], w.y[i]) && same_bits(g.z[i], w.z[i]) &&
                same_bits(g.r[i], w.r[i]))
        << "row " << i;
}

// Whatever chain of maps moved a collider, its rows, its sets' reach and its sphere are those that
// a collider built anew from its members as they now are has, to the bit: a far trip and back
// leaves no row behind its member.
TEST(ColliderTransforms, MapsDeriveWhatAStateReadBackDerives) {
  const Collider c = every_bounded_kind();
  const Mat3f r{{0.36f, 0.48f, -0.8f}, {-0.8f, 0.6f, 0}, {0.48f, 0.64f, 0.6f}};
  const Mat3f r_back{{0.36f, -0.8f, 0.48f}, {0.48f, 0.6f, 0.64f}, {-0.8f, 0, 0.6f}};
  const Quatf q{0.1f, 0.2f, 0.3f, 0.92736185f};  // |q|^2 = 1 up to f32 rounding
  const Vec3f far{1e4f, -3e4f, 2e4f}, back{-1e4f, 3e4f, -2e4f};
  const std::vector<std::pair<std::string, std::function<Collider(const Collider&)>>> maps = {
      {"translated far and back", [&](const Collider& x) { return collider_translated(collider_translated(x, far), back); }},
      {"turned far away and back",
       [&](const Collider& x) {
         return collider_translated(collider_rotated(collider_rotated(collider_translated(x, far), r), r_back), back);
       }},
      {"quaternion far away and back",
       [&](const Collider& x) {
         const Quatf inverse{-q.x, -q.y, -q.z, q.w};
         return collider_translated(collider_rotated(collider_rotated(collider_translated(x, far), q), inverse), back);
       }},
      {"transformed far and back",
       [&](const Collider& x) {
         return collider_transformed(collider_transformed(x, {r, far}), {r_back, apply(r_back, back)});
       }},
      {"transformed by 3 I", [&](const Collider& x) {
         return collider_transformed(x, {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}, {1, 2, 3}});
       }},
      {"scaled by 3", [](const Collider& x) { return std::get<Collider>(collider_scaled(x, 3.0f)); }},
      {"scaled by -1.5", [](const Collider& x) { return std::get<Collider>(collider_scaled(x, -1.5f)); }},
  };
  for (const auto& [name, map] : maps) {
    SCOPED_TRACE(name);
    const Collider out = map(c);
    const Collider want = rebuilt_from_members(out);
    for (const auto& [g, w] : {std::pair{&out.spheres, &want.spheres}, std::pair{&out.capsules.bounds, &want.capsules.bounds},
                               std::pair{&out.cuboids.bounds, &want.cuboids.bounds},
                               std::pair{&out.cylinders.bounds, &want.cylinders.bounds},
                               std::pair{&out.polytopes.bounds, &want.polytopes.bounds},
                               std::pair{&out.polygons.bounds, &want.polygons.bounds},
                               std::pair{&out.points.bounds, &want.points.bounds},
                               std::pair{&out.segments.bounds, &want.segments.bounds},
                               std::pair{&out.pointclouds.bounds, &want.pointclouds.bounds}})
      expect_same_rows(*g, *w);
    EXPECT_EQ(out.pointclouds.slack.most.rate, want.pointclouds.slack.most.rate);
    EXPECT_EQ(out.pointclouds.slack.most.offset, want.pointclouds.slack.most.offset);
    EXPECT_EQ(out.polytopes.reach.magnitude, want.polytopes.reach.magnitude);
    expect_sphere(out.bounding_sphere, want.bounding_sphere.center, want.bounding_sphere.radius);
  }
}

// Several members of every bounded kind, added one by one, so that each store has room to spare
// (5 capsules in a store of 8 rows, 40 spheres in one of 128), and `extra` spheres more: 63 rows
// and no tree with none, a tree from 1 on.
Collider several_of_each_kind(int extra) {
  Collider c;
  for (int i = 0; i < 40 + extra; ++i)
    collider_add_sphere(c, {{0.1f * i, 1.5f, -0.25f * (i % 3)}, 0.05f + 0.01f * (i % 4)});
  for (int i = 0; i < 5; ++i)
    collider_add_capsule(c, derive_capsule_fields<CapsuleKind>({0.3f * i, 0, 0}, {0.3f * i + 0.2f, 0.1f, 0.5f}, 0.1f));
  for (int i = 0; i < 3; ++i)
    collider_add_cylinder(c, derive_capsule_fields<CylinderKind>({-1, 0.5f * i, 0}, {-1, 0.5f * i, 1.0f + i}, 0.2f));
  collider_add_cuboid(c, {{1, 1, 1}, {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}, {0.5f, 1, 2}, false});
  collider_add_cuboid(c, {{2, -1, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.25f, 0.5f, 0.75f}, true});
  collider_add_cuboid(c, {{-2, 3, 1}, {{0, 0.6f, 0.8f}, {1, 0, 0}, {0, 0.8f, -0.6f}}, {1, 0.5f, 0.25f}, false});
  for (int i = 0; i < 2; ++i) {
    collider_add_polygon(c,
                         convex_polygon_new({2, -1, 1.0f + i}, {0, 0.6f, 0.8f}, {{0, 0}, {1, 0}, {1, 1.5f}, {-0.5f, 1}}));
    ConvexPolytope cube;
    for (int k = 0; k < 8; ++k)
      cube.vertices.push_back({(k & 1 ? 4.5f : 3.5f) + i, k & 2 ? 0.5f : -0.5f, k & 4 ? 2.0f : 1.0f});
    cube.obb = {{4.0f + i, 0, 1.5f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, true};
    collider_add_polytope(c, cube);
    collider_add_pointcloud(c,
                            pointcloud_translated(cloud_of({{0, 0, 0}, {1, 2, 3}, {-1, 0, 2}}, 0.1f), {1.0f + i, 0, 0}));
  }
  for (int i = 0; i < 3; ++i) collider_add_segment(c, {{0, 0, 0.5f * i}, {1, 2, 2}});
  // Bare points come only from a state.
  c.points = point_list_set_from_records({{1, 1, 1}, {-2, 0.5f, 3}, {0, 0, 4}});
  c.mask |= kMaskPoints;
  for (Vec3f p : c.points.items) grow_bounding_sphere(c, {p, 0.0f});
  c.tree = member_tree_of(c);
  return c;
}

void expect_same_store(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same_bits(got[i], want[i])) << "value " << i;
}

// A motion makes every set as its builder makes it from the moved members, whatever room the
// source's stores had: a capsule, cuboid or cylinder store of exactly its rows, bounds of a
// multiple of 32 rows with zeros past the last, rows, reach and sphere to the bit those a state
// read back derives, the member spheres moved by the column transform into a store of their own
// size; the same collider from stores with room to spare and from stores of exactly their rows
// moves to the same bits; a tree where there was one, from 64 rows on, and none below.
TEST(ColliderTransforms, MotionsMakeEachSetAsItsBuilderWould) {
  const Mat3f r{{0.36f, 0.48f, -0.8f}, {-0.8f, 0.6f, 0}, {0.48f, 0.64f, 0.6f}};
  const Mat3f general{{1.2f, 0.3f, -0.4f}, {0.2f, 0.5f, 0.1f}, {-0.6f, 0.4f, 2.1f}};
  const Quatf unit{0.1f, 0.2f, 0.3f, 0.92736185f}, two{0.4f, -0.8f, 1.2f, 1.2f};
  const Vec3f t{1e3f, -2.5f, 0.125f};
  struct Map {
    std::string name;
    std::function<Collider(const Collider&)> move;
    std::function<void(SphereSoa&)> spheres;  // the column transform of the member spheres
  };
  const std::vector<Map> maps = {
      {"translated", [&](const Collider& x) { return collider_translated(x, t); },
       [&](SphereSoa& s) { translate_columns(s, t); }},
      {"rotated by a rotation", [&](const Collider& x) { return collider_rotated(x, r); },
       [&](SphereSoa& s) { rotate_columns(s, r); }},
      {"rotated by a general matrix", [&](const Collider& x) { return collider_rotated(x, general); },
       [&](SphereSoa& s) { rotate_columns(s, general); }},
      {"rotated by a unit quaternion", [&](const Collider& x) { return collider_rotated(x, unit); },
       [&](SphereSoa& s) { rotate_columns(s, quat_matrix(unit)); }},
      {"rotated by |q| = 2", [&](const Collider& x) { return collider_rotated(x, two); }, nullptr},
      {"transformed rigidly", [&](const Collider& x) { return collider_transformed(x, {r, t}); },
       [&](SphereSoa& s) { transform_columns(s, {r, t}); }},
      {"transformed generally", [&](const Collider& x) { return collider_transformed(x, {general, t}); },
       [&](SphereSoa& s) { transform_columns(s, {general, t}); }},
  };
  for (int extra : {0, 1, 30}) {
    const Collider roomy = several_of_each_kind(extra), exact = rebuilt_from_members(roomy);
    ASSERT_GT(roomy.capsules.items.stride, roomy.capsules.items.count);
    ASSERT_GT(roomy.spheres.stride, roomy.spheres.count);
    ASSERT_EQ(exact.capsules.items.stride, exact.capsules.items.count);
    ASSERT_EQ(roomy.tree.built, extra > 0);
    for (const Map& map : maps) {
      SCOPED_TRACE(map.name + " with " + std::to_string(extra) + " spheres more");
      const Collider out = map.move(roomy), from_exact = map.move(exact);
      const Collider want = rebuilt_from_members(out);
      EXPECT_EQ(out.mask, roomy.mask);
      for (const CapsuleSoa* s : {&out.capsules.items, &out.cylinders.items}) EXPECT_EQ(s->stride, s->count);
      EXPECT_EQ(out.cuboids.items.stride, out.cuboids.items.count);
      expect_same_store(out.capsules.items.buffer, from_exact.capsules.items.buffer);
      expect_same_store(out.cuboids.items.buffer, from_exact.cuboids.items.buffer);
      expect_same_store(out.cylinders.items.buffer, from_exact.cylinders.items.buffer);
      const std::pair<const SphereSoa*, const SphereSoa*> bounds[] = {
          {&out.capsules.bounds, &want.capsules.bounds},   {&out.cuboids.bounds, &want.cuboids.bounds},
          {&out.cylinders.bounds, &want.cylinders.bounds}, {&out.polytopes.bounds, &want.polytopes.bounds},
          {&out.polygons.bounds, &want.polygons.bounds},   {&out.points.bounds, &want.points.bounds},
          {&out.segments.bounds, &want.segments.bounds},   {&out.pointclouds.bounds, &want.pointclouds.bounds}};
      for (const auto& [g, w] : bounds) {
        EXPECT_EQ(g->stride, round_up_32(g->count));
        expect_same_store(g->buffer, w->buffer);  // the rows, and zeros past them
      }
      EXPECT_EQ(out.spheres.stride, round_up_32(out.spheres.count));
      expect_same_rows(out.spheres, from_exact.spheres);
      if (map.spheres) {
        SphereSoa moved = roomy.spheres;
        map.spheres(moved);
        expect_same_rows(out.spheres, moved);
      }
      const std::pair<const RowsReach*, const RowsReach*> reaches[] = {
          {&out.spheres_reach, &want.spheres_reach},     {&out.capsules.reach, &want.capsules.reach},
          {&out.cuboids.reach, &want.cuboids.reach},     {&out.cylinders.reach, &want.cylinders.reach},
          {&out.polytopes.reach, &want.polytopes.reach}, {&out.polygons.reach, &want.polygons.reach},
          {&out.points.reach, &want.points.reach},       {&out.segments.reach, &want.segments.reach}};
      for (const auto& [g, w] : reaches) {
        EXPECT_EQ(g->magnitude, w->magnitude);
        EXPECT_EQ(g->radii_nonnegative, w->radii_nonnegative);
      }
      expect_sphere(out.bounding_sphere, want.bounding_sphere.center, want.bounding_sphere.radius);
      expect_sphere(from_exact.bounding_sphere, want.bounding_sphere.center, want.bounding_sphere.radius);
      EXPECT_EQ(out.tree.built, extra > 0);
      EXPECT_EQ(out.tree.built, member_tree_covers(out.tree, out));
    }
  }
}

}  // namespace
