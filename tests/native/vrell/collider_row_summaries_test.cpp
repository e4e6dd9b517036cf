// The summary each member set keeps of its bounds rows (member_sets/rows_slack.h) after every writer
// of the sets: as its rows give it, and the screens that grow a query's bound by the most slack it
// allows answer as the screens that take each row's own slack do.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "collider/adds.h"
#include "collider/query.h"
#include "collider/rebuild.h"
#include "collider/refine.h"
#include "stretch/collider_stretch.h"
#include "collider/transforms.h"
#include "convex_polytope/box_fit.h"
#include "pickle_state/collider_state.h"
#include "plane/convex.h"
#include "pointcloud/bounds.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "member_sets/member_sets.h"
#include "member_sets/rows_slack.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;

void expect_reach(const RowsReach& got, const SphereSoa& rows, const std::string& what) {
  const RowsReach want = rows_reach(rows);
  EXPECT_EQ(got.magnitude, want.magnitude) << what;
  EXPECT_EQ(got.radii_nonnegative, want.radii_nonnegative) << what;
}

// Every set's summary as its rows give it.
void expect_summaries_of_rows(const Collider& c, const std::string& what) {
  expect_reach(c.spheres_reach, c.spheres, what + ": spheres");
  expect_reach(c.capsules.reach, c.capsules.bounds, what + ": capsules");
  expect_reach(c.cuboids.reach, c.cuboids.bounds, what + ": cuboids");
  expect_reach(c.cylinders.reach, c.cylinders.bounds, what + ": cylinders");
  expect_reach(c.polygons.reach, c.polygons.bounds, what + ": polygons");
  expect_reach(c.polytopes.reach, c.polytopes.bounds, what + ": polytopes");
  expect_reach(c.points.reach, c.points.bounds, what + ": points");
  expect_reach(c.segments.reach, c.segments.bounds, what + ": segments");
  const RowsSlack want = pointcloud_rows_slack(c.pointclouds.items, c.pointclouds.bounds);
  const RowsSlack& got = c.pointclouds.slack;
  expect_reach(got.reach, c.pointclouds.bounds, what + ": point clouds");
  EXPECT_EQ(got.most.rate, want.most.rate) << what;
  EXPECT_EQ(got.most.offset, want.most.offset) << what;
  EXPECT_EQ(got.exact, want.exact) << what;
  EXPECT_EQ(got.complete, want.complete) << what;
}

Pointcloud cloud_of(const std::vector<Vec3f>& points, float point_radius) {
  return std::get<Pointcloud>(pointcloud_new(points, 0.0f, 4.0f, point_radius));
}

ConvexPolytope box_polytope(Vec3f c, float h) {
  std::vector<Plane> planes;
  std::vector<Vec3f> corners;
  for (int k = 0; k < 3; ++k)
    for (float s : {1.0f, -1.0f}) {
      Vec3f n{0, 0, 0};
      (k == 0 ? n.x : k == 1 ? n.y : n.z) = s;
      planes.push_back({n, dot(n, c) + h});
    }
  for (int i = 0; i < 8; ++i)
    corners.push_back({c.x + (i & 1 ? h : -h), c.y + (i & 2 ? h : -h), c.z + (i & 4 ? h : -h)});
  return convex_polytope_new(std::move(planes), std::move(corners));
}

// One member of every bounded kind but points (which only records bring) about `at`, spaced
// `gap` apart; the spheres, capsules, cylinders and clouds with radii of the sign of `r`.
Collider every_kind(Vec3f at, float gap, float r, bool clouds = true) {
  const auto p = [&](float k) { return add(at, Vec3f{gap * k, 0.5f * gap, 0}); };
  Collider c;
  collider_add_sphere(c, {p(0), r});
  collider_add_sphere(c, {p(1), 0.5f * r});
  collider_add_capsule(c, derive_capsule_fields<CapsuleKind>(p(2), add(p(2), {0, 0, 0.2f * gap}), 0.3f * gap * r));
  collider_add_cuboid(c, {p(3), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.3f * gap, 0.2f * gap, 0.1f * gap}, true});
  collider_add_cylinder(c, derive_capsule_fields<CylinderKind>(p(4), add(p(4), {0, 0.2f * gap, 0}), 0.3f * gap * r));
  collider_add_polygon(c, convex_polygon_new(p(5), {0, 0, 1}, {{0, 0}, {0.4f * gap, 0}, {0, 0.4f * gap}}));
  collider_add_polytope(c, box_polytope(p(6), 0.3f * gap));
  collider_add_segment(c, {p(7), add(p(7), {0, 0.4f * gap, 0.2f * gap})});
  if (clouds) {
    collider_add_pointcloud(c, cloud_of({p(8), add(p(8), {0.2f * gap, 0.1f * gap, 0})}, 0.3f * gap * r));
    collider_add_pointcloud(c, pointcloud_transformed(cloud_of({{0, 0, 0}, {0.3f * gap, 0, 0}}, 0.02f * gap),
                                                     {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, p(9)}));
  }
  return c;
}

Collider merged(Collider a, Collider b) {
  collider_merge(a, std::move(b));
  return a;
}

// The members near the origin with radii below 0 and one of each far away: the largest magnitude
// of every set is the far member's, whose slack (some 4 to 6) the near ones' screens are grown by.
// Among the near ones, spheres and capsules of radii -1 to -8, for some of which the bound of a
// query cloud grown by that slack just reaches 0 (a sum of radii below 0 is not monotonic in its
// square).
Collider near_and_far() {
  Collider near = every_kind({10, -4, 2}, 2.0f, -1.0f);
  for (int k = 1; k <= 8; ++k) {
    const Vec3f at{10.0f + 20.0f * static_cast<float>(k), 30, 2};
    collider_add_sphere(near, {at, -static_cast<float>(k)});
    collider_add_capsule(near, derive_capsule_fields<CapsuleKind>(add(at, {0, 20, 0}), add(at, {0, 20, 1}), -float(k)));
  }
  Collider points;
  points.points = point_list_set_from_records({{12, -3, 2}, {9, -4, 1}, {2e6f, 1, 0}});
  points.mask = kMaskPoints;
  collider_merge(near, std::move(points));
  return merged(std::move(near), every_kind({2e6f, -1e6f, 5e5f}, 2.0f, 1.0f));
}

Collider positive() { return every_kind({4, 5, 6}, 1.0f, 0.5f); }

struct Writer {
  const char* name;
  std::function<Collider()> make;
};

const Mat3f kTurn{{0.36f, 0.48f, -0.8f}, {-0.8f, 0.6f, 0}, {0.48f, 0.64f, 0.6f}};

std::vector<Writer> writers() {
  return {
      {"adds", [] { return every_kind({1, 2, 3}, 1.0f, 0.5f); }},
      {"adds of radii below 0", [] { return every_kind({1, 2, 3}, 1.0f, -0.5f); }},
      {"merge", [] { return near_and_far(); }},
      {"merge into an empty collider", [] { return merged(Collider{}, near_and_far()); }},
      {"merge of an empty collider", [] { return merged(near_and_far(), Collider{}); }},
      {"translated", [] { return collider_translated(near_and_far(), {3e5f, -7, 0.25f}); }},
      {"rotated by a turn", [] { return collider_rotated(near_and_far(), kTurn); }},
      {"rotated by a stretch",
       [] { return collider_rotated(near_and_far(), Mat3f{{2, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}}); }},
      {"rotated by a quaternion of length 2", [] { return collider_rotated(near_and_far(), Quatf{1.2f, 0, 1.6f, 0}); }},
      {"transformed", [] { return collider_transformed(near_and_far(), {kTurn, {-5, 1e5f, 3}}); }},
      {"scaled by 3", [] { return std::get<Collider>(collider_scaled(near_and_far(), 3.0f)); }},
      {"scaled by -1.5, radii below 0", [] { return std::get<Collider>(collider_scaled(positive(), -1.5f)); }},
      {"decoded from its state", [] {
         Collider c;
         lanewright::PollMeter never;
         const std::vector<std::uint8_t> state = kelvanor::pickle::encode_collider_state(near_and_far());
         EXPECT_FALSE(kelvanor::pickle::decode_collider_state(state, c, never));
         return c;
       }},
      {"refined", [] {
         Collider c = near_and_far();
         collider_refine_bounding(c);
         return c;
       }},
      {"swept", [] {
         lanewright::PollMeter never;
         return *collider_stretch(every_kind({1e5f, 2, 3}, 1.0f, -0.5f, false), {1, 2, 0}, never);
       }},
      {"sets from records", [] {
         Collider c;
         c.capsules = capsule_set_from_records(
             std::vector<Capsule>{derive_capsule_fields<CapsuleKind>({1e4f, 0, 0}, {1e4f, 1, 0}, -1)});
         c.cylinders = capsule_set_from_records(
             std::vector<Cylinder>{derive_capsule_fields<CylinderKind>({0, 3e3f, 0}, {0, 3e3f, 1}, 2)});
         c.cuboids = cuboid_set_from_records({{{5, 6, 7}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, true}});
         c.polygons = polygon_set_from_records({convex_polygon_new({0, 0, 9e3f}, {0, 1, 0}, {{0, 0}, {1, 0}, {0, 1}})});
         c.polytopes = polytope_set_from_records({box_polytope({-7e3f, 0, 0}, 2)});
         c.points = point_list_set_from_records({{1, 1, 1}, {-4e4f, 0, 0}});
         c.segments = segment_set_from_records({{{0, 0, 0}, {0, 0, 8e3f}}});
         std::vector<Pointcloud> clouds;
         clouds.push_back(cloud_of({{6e3f, 0, 0}, {6e3f, 1, 0}}, -0.5f));
         c.pointclouds = pointcloud_set_from_records(std::move(clouds));
         collider_rebuild_bounds(c);
         return c;
       }},
      // The clouds alone moved by NaN: a box or a polytope moved so would touch every cloud (a NaN
      // excess counts as none), and the screens would have nothing left to reject.
      {"merge of clouds moved by NaN, their rows' centres NaN", [] {
         Collider clouds = every_kind({1, 2, 3}, 1.0f, 0.5f);
         Collider only;
         only.pointclouds = std::move(clouds.pointclouds);
         collider_rebuild_bounds(only);
         return merged(positive(), collider_translated(only, {vrell_test::nan, 0, 0}));
       }},
      {"adds of a plane", [] {
         Collider c = near_and_far();
         collider_add_shape(c, Plane{{0, 0, 1}, -50});
         return c;
       }},
      {"set pushes", [] {
         Collider c;
         const Capsule a = derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 2}, 1);
         const Capsule b = derive_capsule_fields<CapsuleKind>({5e3f, 0, 0}, {5e3f, 0, 2}, -3);
         capsule_set_push_parts(c.capsules, {a, b, std::nullopt, a});
         const Cylinder d = derive_capsule_fields<CylinderKind>({0, -2e3f, 0}, {0, -2e3f, 2}, 1);
         capsule_set_push_parts(c.cylinders, {d, d, d, d});
         polytope_set_push(c.polytopes, box_polytope({0, 0, 4e4f}, 1));
         polytope_set_push(c.polytopes, ConvexPolytope{});
         collider_rebuild_bounds(c);
         return c;
       }},
  };
}

TEST(ColliderRowSummaries, EveryWriterLeavesEachSetsSummaryAsItsRowsGiveIt) {
  for (const Writer& w : writers()) expect_summaries_of_rows(w.make(), w.name);
  // The tables themselves: a far member is each merged set's largest magnitude, and a radius
  // below 0 is seen through a merge, a motion and a scaling by a factor below 0.
  const Collider c = near_and_far();
  EXPECT_GT(c.capsules.reach.magnitude, 1e6);
  EXPECT_GT(c.points.reach.magnitude, 1e6);
  EXPECT_FALSE(c.spheres_reach.radii_nonnegative);
  EXPECT_FALSE(c.pointclouds.slack.reach.radii_nonnegative);
  EXPECT_FALSE(collider_translated(c, {1, 0, 0}).cylinders.reach.radii_nonnegative);
  EXPECT_TRUE(positive().polygons.reach.radii_nonnegative);
  // Scaled by a factor below 0, the member spheres' radii are below 0; a polygon's row is its own
  // bounding sphere again, of its scaled vertices, as a state read back gives it.
  const Collider flipped = std::get<Collider>(collider_scaled(positive(), -1.5f));
  EXPECT_FALSE(flipped.spheres_reach.radii_nonnegative);
  EXPECT_TRUE(flipped.polygons.reach.radii_nonnegative);
}

// The collider with every set screened row by row, each row grown by its own slack: no pass of
// the bound grown by the most slack first, and the colliders' spheres grown by the largest slack
// of their cloud rows.
Collider row_by_row(Collider c) {
  for (RowsReach* r : {&c.spheres_reach, &c.capsules.reach, &c.cuboids.reach, &c.cylinders.reach, &c.polygons.reach,
                       &c.polytopes.reach, &c.points.reach, &c.segments.reach, &c.pointclouds.slack.reach})
    r->radii_nonnegative = false;
  return c;
}

// Every bounds row of the collider.
std::vector<Sphere> rows_of(const Collider& c) {
  std::vector<Sphere> out;
  for_each_bounds_row(c, [&](Vec3f center, float radius) { out.push_back({center, radius}); });
  return out;
}

// Query clouds about a row (c, r): a cloud about c itself; clouds with their bounds at about |r|
// plus their own radius from c, nudged by some units of the slack at that magnitude, where the
// screens of a bound grown by the most slack of a set and by a row's own can differ (half of them
// posed); and for r below 0 a cloud of radius |r| / 10 at |r| * 0.4 from c, which the row's own
// screen passes and a screen whose sum of radii the set's most slack brings near 0 fails.
std::vector<Pointcloud> clouds_about(const Sphere& row, std::mt19937& rng) {
  std::normal_distribution<float> g;
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  const double unit = 0x1p-19 * (2.0 * length_f64(row.center) + 8.0);
  std::vector<Pointcloud> out{cloud_of({add(row.center, {0.01f, 0, 0}), sub(row.center, {0.01f, 0, 0})}, 0.05f)};
  for (int k = 0; k < 6; ++k) {
    Vec3f d{g(rng), g(rng), g(rng)};
    d = scale(d, 1.0f / length(d));
    const float half = 0.5f + 0.25f * static_cast<float>(k % 3);
    const Vec3f m = add(row.center, scale(d, std::fabs(row.radius) + half + static_cast<float>(u(rng) * unit)));
    const Pointcloud cloud = cloud_of({{-half, 0, 0}, {half, 0, 0}}, 0.0f);
    out.push_back(k % 2 ? pointcloud_transformed(cloud, {kTurn, m}) : pointcloud_translated(cloud, m));
  }
  if (row.radius < 0.0f) {
    const float h = -0.1f * row.radius;
    out.push_back(cloud_of({add(row.center, {3 * h, 0, 0}), add(row.center, {5 * h, 0, 0})}, 0.0f));
  }
  return out;
}

TEST(ColliderRowSummaries, ScreensByTheMostSlackAnswerAsRowByRow) {
  std::mt19937 rng(52);
  for (const Writer& w : writers()) {
    const Collider c = w.make();
    const Collider slow = row_by_row(c);
    int hits = 0, total = 0;
    for (const Sphere& row : rows_of(c)) {
      if (!std::isfinite(row.radius) || !std::isfinite(length(row.center))) continue;
      for (const Pointcloud& q : clouds_about(row, rng)) {
        Collider wrapped;
        collider_add_pointcloud(wrapped, q);
        const bool want = collider_vs_pointcloud(q, slow);
        ASSERT_EQ(collider_vs_pointcloud(q, c), want) << w.name;
        ASSERT_EQ(collider_vs_collider(c, wrapped), collider_vs_collider(slow, wrapped)) << w.name;
        ASSERT_EQ(collider_vs_collider(wrapped, c), collider_vs_collider(wrapped, slow)) << w.name;
        hits += want;
        ++total;
      }
    }
    EXPECT_GT(hits, 0) << w.name;
    EXPECT_LT(hits, total) << w.name;
  }
}

// A member whose radius is below 0 that a query cloud touches and whose own screen passes it
// (the sum of the radii -0.9 k, of square above the distance 0.4 k) is found beside a far member
// too, whose slack (some 4.4 at 2.3e6) would bring a grown screen's sum of radii near 0; a third
// sphere, which the cloud misses, carries the collider's bounding sphere past the cloud.
TEST(ColliderRowSummaries, RadiiBelowZeroAreScreenedRowByRow) {
  for (bool far : {false, true}) {
    for (int k = 1; k <= 8; ++k) {
      const float r = static_cast<float>(k);
      const Vec3f at{110, 30, 2};
      const Sphere sphere{at, -r};
      const Capsule capsule = derive_capsule_fields<CapsuleKind>(at, add(at, {0, 0, 0.1f * r}), -r);
      const Pointcloud q = cloud_of({add(at, {0.3f * r, 0, 0}), add(at, {0.5f * r, 0, 0})}, 0.0f);
      ASSERT_TRUE(pointcloud_vs_sphere(q, sphere) && pointcloud_vs_capsule(q, capsule)) << k;
      Collider spheres, capsules, wrapped;
      collider_add_sphere(spheres, sphere);
      collider_add_capsule(capsules, capsule);
      collider_add_pointcloud(wrapped, q);
      if (far) {
        const Vec3f away = scale(Vec3f{-2, 1, -0.5f}, 1.0f / length(Vec3f{-2, 1, -0.5f}));
        const Sphere beside{add(at, scale(away, 40.0f)), 30.0f};
        ASSERT_FALSE(pointcloud_vs_sphere(q, beside));
        for (Collider* c : {&spheres, &capsules}) collider_add_sphere(*c, beside);
        collider_add_sphere(spheres, {{2e6f, -1e6f, 5e5f}, 1});
        collider_add_capsule(capsules,
                             derive_capsule_fields<CapsuleKind>({2e6f, -1e6f, 5e5f}, {2e6f, -1e6f, 5e5f + 1}, 1));
      }
      for (const Collider* c : {&spheres, &capsules}) {
        EXPECT_TRUE(collider_vs_pointcloud(q, *c)) << far << " " << k;
        EXPECT_TRUE(collider_vs_collider(*c, wrapped)) << far << " " << k;
        EXPECT_TRUE(collider_vs_collider(wrapped, *c)) << far << " " << k;
      }
    }
  }
}

// The sphere of a collider of clouds grown by the bound from its clouds' maxima (most_slack) is
// larger than grown by the largest sum of its rows when the largest offset and the largest
// magnitude are two clouds': a cloud near the origin posed by a translation of 2e6 and a cloud at
// 2e6. Beside a collider whose sphere's radius is below 0 and brings the sum of the two radii near
// 0 for the larger growth, the largest sum of the rows is taken, and the pair is found.
TEST(ColliderRowSummaries, ColliderSpheresOfRadiiBelowZeroAreGrownByTheLargestSumOfTheRows) {
  Collider clouds;
  collider_add_pointcloud(clouds, pointcloud_translated(cloud_of({{-2e6f, 0, 0}, {-2e6f, 1, 0}}, 0.0f), {2e6f, 0, 0}));
  collider_add_pointcloud(clouds, cloud_of({{2e6f, 0, 0}, {2e6f, 1, 0}}, 0.0f));
  const Sphere bound = clouds.bounding_sphere;
  Sphere other{add(bound.center, {1, 0, 0}), -bound.radius};
  for (int i = 0; i < 2; ++i) {  // the radius -(R + most) + 0.5, most taken toward the sphere itself
    const RowsSlack& slack = clouds.pointclouds.slack;
    other.radius = -(bound.radius + most_slack(slack.most, slack.reach, other, kItemSphereSlack)) + 0.5f;
  }
  Collider sphere;
  collider_add_sphere(sphere, other);
  EXPECT_TRUE(collider_vs_collider(clouds, sphere));
  EXPECT_TRUE(collider_vs_collider(sphere, clouds));
}

// A long set is walked chunk by chunk once the pass over the whole store has found some row near:
// the one member a query cloud touches is found wherever it stands among decoys, far ones and a few
// whose rows reach the cloud's bound but which miss its points, and without it nothing is.
TEST(ColliderRowSummaries, LongSetsAreWalkedChunkByChunk) {
  const Pointcloud q = cloud_of({{0, 0, 0}, {0.5f, 0, 0}}, 0.0f);
  const auto capsule_at = [](Vec3f c, float r) { return derive_capsule_fields<CapsuleKind>(c, add(c, {0, 0, 0.01f}), r); };
  for (int at : {0, 1, 63, 64, 65, 127, 128, 199, -1}) {
    Collider spheres, capsules;
    for (int i = 0; i < 200; ++i) {
      if (i == at) {
        collider_add_sphere(spheres, {{0.6f, 0, 0}, 0.15f});
        collider_add_capsule(capsules, capsule_at({0.6f, 0, 0}, 0.15f));
      }
      const float a = static_cast<float>(i);
      const Vec3f decoy = i != 20 && i != 150 ? Vec3f{10.0f + a, std::sin(a), std::cos(a)}
                                              : Vec3f{0.25f, 0.52f * std::cos(a), 0.52f * std::sin(a)};
      collider_add_sphere(spheres, {decoy, 0.3f});
      collider_add_capsule(capsules, capsule_at(decoy, 0.3f));
    }
    EXPECT_EQ(collider_vs_pointcloud(q, spheres), at >= 0) << at;
    EXPECT_EQ(collider_vs_pointcloud(q, capsules), at >= 0) << at;
  }
}

}  // namespace
