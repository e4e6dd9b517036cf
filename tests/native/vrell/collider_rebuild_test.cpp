// The collider's derived parts rebuilt from its member sets (a state read back), the point-cloud
// add, and what the whole-collider transforms do to the bounds and the bounding sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "collider/adds.h"
#include "collider/rebuild.h"
#include "collider/transforms.h"
#include "pointcloud/pointcloud.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/member_sets.h"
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
  const Collider scaled = collider_scaled(c, 2.0f);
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

}  // namespace
