// Moving, scaling and bounding point clouds, and the cloud-against-cloud test: motions fold into
// the inverse transform, scaling rebuilds, bounds follow the placed points, and two clouds touch
// by one contact distance whatever their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <variant>
#include <vector>

#include "geom/affine_inverse.h"
#include "pointcloud/bounds.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud.h"
#include "pointcloud/pointcloud_vs_pointcloud.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "vrell_test_util.h"

namespace {

using vrell::Affine3f;
using vrell::Mat3f;
using vrell::Pointcloud;
using vrell::Sphere;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::same_bits;

// std::get throws if the build returns a CaptFailure, so a cloud that can't be built fails the
// test at once. The defaults give bare points and an unbounded query range.
Pointcloud make(const std::vector<Vec3f>& points, float radius = 0.0f, float r_min = 0.0f, float r_max = inf) {
  return std::get<Pointcloud>(vrell::pointcloud_new(points, r_min, r_max, radius));
}

// The initializers are columns, not rows: x goes to (0, 1, 0) and y to (-1, 0, 0), a
// counter-clockwise quarter turn about z.
const Mat3f quarter_turn_z{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

TEST(PointcloudMotion, TranslationsAddUpInTheInverseTransform) {
  const Pointcloud c = make({{0, 0, 0}});
  const Pointcloud once = vrell::pointcloud_translated(c, {1, 2, 3});
  const Pointcloud twice = vrell::pointcloud_translated(once, {0.5f, -4, 1});
  ASSERT_TRUE(twice.inverse_transform.has_value());
  // The inverse transform takes the world back to the stored points, so it holds the negated sum:
  // -(1 + 0.5) = -1.5, -(2 - 4) = 2, -(3 + 1) = -4. All of these are exact in f32, which permits a
  // comparison without tolerance.
  EXPECT_TRUE(same_bits(twice.inverse_transform->t, Vec3f{-1.5f, 2, -4}));
  const Mat3f& m = twice.inverse_transform->m;
  EXPECT_TRUE(same_bits(m.c0, Vec3f{1, 0, 0}) && same_bits(m.c1, Vec3f{0, 1, 0}) && same_bits(m.c2, Vec3f{0, 0, 1}));
  EXPECT_FALSE(c.inverse_transform.has_value());  // the receiver is unchanged
}

// The motions' answers: a translated single point moves with its query, a quarter turn about z
// carries (1, 0, 0) to (0, 1, 0), and an affine map is the rotation then the translation.
TEST(PointcloudMotion, MovedCloudsAnswerWhereTheyArePlaced) {
  const Pointcloud origin = make({{0, 0, 0}});
  const Pointcloud moved = vrell::pointcloud_translated(origin, {1, 0, 0});
  // The sphere centre is exactly one radius from the placed point (1, 0, 0), so touching counts as
  // a hit.
  EXPECT_TRUE(vrell::pointcloud_vs_sphere(moved, {{1, 0, 1}, 1.0f}));
  EXPECT_FALSE(vrell::pointcloud_vs_sphere(moved, {{0, 0, 1.5f}, 1.0f}));

  const Pointcloud x = make({{1, 0, 0}});
  const Pointcloud turned = vrell::pointcloud_rotated(x, quarter_turn_z);
  EXPECT_TRUE(vrell::pointcloud_vs_sphere(turned, {{0, 1, 0}, 0.1f}));
  EXPECT_FALSE(vrell::pointcloud_vs_sphere(turned, {{1, 0, 0}, 0.1f}));
  // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5): z and
  // w are h.
  const float h = std::sqrt(0.5f);
  const Pointcloud by_quat = vrell::pointcloud_rotated(x, vrell::Quatf{0, 0, h, h});
  EXPECT_TRUE(vrell::pointcloud_vs_sphere(by_quat, {{0, 1, 0}, 0.1f}));
  // The order matters: (1, 0, 0) turns to (0, 1, 0) and then shifts to (5, 1, 0); shifting first
  // would put it at (0, 6, 0).
  const Pointcloud mapped = vrell::pointcloud_transformed(x, Affine3f{quarter_turn_z, {5, 0, 0}});
  EXPECT_TRUE(vrell::pointcloud_vs_sphere(mapped, {{5, 1, 0}, 0.1f}));
  EXPECT_FALSE(vrell::pointcloud_vs_sphere(mapped, {{0, 1, 0}, 0.1f}));
}

TEST(PointcloudMotion, AffineInverseUndoesTheMap) {
  std::mt19937 rng(1107);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (int i = 0; i < 200; ++i) {
    const Affine3f a{{{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}},
                     {u(rng), u(rng), u(rng)}};
    const float det = vrell::dot(a.m.c2, vrell::cross(a.m.c0, a.m.c1));
    // The error of an inverse grows as the determinant shrinks, so nearly singular draws are
    // skipped; they could exceed the 1e-4 tolerance below.
    if (std::fabs(det) < 0.5f) continue;
    const Affine3f back = vrell::affine_compose(vrell::affine_inverse(a), a);
    const Vec3f p{u(rng), u(rng), u(rng)};
    const Vec3f q = vrell::apply_point(back, p);
    EXPECT_NEAR(q.x, p.x, 1e-4f);
    EXPECT_NEAR(q.y, p.y, 1e-4f);
    EXPECT_NEAR(q.z, p.z, 1e-4f);
  }
  // The first two columns are parallel, so the determinant is 0 and the inverse must come out as
  // infinities or NaN.
  const Affine3f singular{{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}, {0, 0, 0}};
  EXPECT_FALSE(std::isfinite(vrell::affine_inverse(singular).m.c0.x));  // no test, no fault
}

TEST(PointcloudMotion, ScalingRebuildsAboutThePose) {
  const Pointcloud c = make({{1, 0, 0}}, 0.1f, 0.0f, 1.0f);
  const Pointcloud s = std::get<Pointcloud>(vrell::pointcloud_scaled(c, 2.0f));
  EXPECT_EQ(s.spheres.buffer[0], 2.0f);
  // The buffer holds rows of `stride` floats, x, y, z and then radius, so the first radius is at 3
  // * stride. Doubling is exact in f32, hence the equality with 0.2f.
  EXPECT_EQ(s.spheres.buffer[3 * s.spheres.stride], 0.2f);
  EXPECT_EQ(s.point_radius, 0.2f);
  EXPECT_EQ(s.r_range.min, 0.0f);
  EXPECT_EQ(s.r_range.max, 2.0f);
  EXPECT_FALSE(s.inverse_transform.has_value());
  // This asks the tree itself, not the buffer. The query is 0.3 from the scaled point and its own
  // radius is 0.1, so it hits only if the tree was rebuilt with the doubled point radius 0.2.
  EXPECT_TRUE(vrell::capt_query_sphere(s.tree, {2, 0, 0.3f}, 0.1f));

  const Pointcloud posed = std::get<Pointcloud>(vrell::pointcloud_scaled(vrell::pointcloud_translated(c, {10, 0, 0}), 2.0f));
  // The scale acts about the pose's origin and the pose is then baked into the points: 10 + 2 * 1
  // = 12, not 2 * (10 + 1) = 22.
  EXPECT_EQ(posed.spheres.buffer[0], 12.0f);
  EXPECT_FALSE(posed.inverse_transform.has_value());
  EXPECT_TRUE(vrell::pointcloud_vs_sphere(posed, {{12, 0, 0}, 0.0f}));

  // A negative factor is not refused; it multiplies the radius and the range end as it stands.
  const Pointcloud negative = std::get<Pointcloud>(vrell::pointcloud_scaled(c, -1.0f));
  EXPECT_EQ(negative.point_radius, -0.1f);
  EXPECT_EQ(negative.r_range.max, -1.0f);

  // 1e38 is finite itself, but 10 * 1e38 overflows f32, so the check has to cover the scaled
  // coordinates and not just the factor.
  for (float bad : {inf, vrell_test::nan, 1e38f}) {
    const auto failed = vrell::pointcloud_scaled(make({{10, 0, 0}}), bad);
    ASSERT_TRUE(std::holds_alternative<vrell::CaptFailure>(failed)) << bad;
    EXPECT_EQ(std::get<vrell::CaptFailure>(failed).error, vrell::CaptError::NonFinite);
  }
}

TEST(PointcloudBounds, TheBoxAndSpheresOfThePoints) {
  const Pointcloud c = make({{0, 0, 0}, {2, 0, 0}}, 0.5f);
  const vrell::Cuboid box = vrell::pointcloud_aabb(c);
  EXPECT_TRUE(same_bits(box.center, Vec3f{1, 0, 0}));
  // Half the extent of the points plus the point radius on each axis: 1 + 0.5 along x, 0 + 0.5
  // along y and z.
  EXPECT_TRUE(same_bits(box.half_extents, Vec3f{1.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(box.axis_aligned);
  EXPECT_TRUE(same_bits(box.axes[0], Vec3f{1, 0, 0}) && same_bits(box.axes[2], Vec3f{0, 0, 1}));
  const Sphere b = vrell::pointcloud_broadphase(c);
  EXPECT_TRUE(same_bits(b.center, Vec3f{1, 0, 0}));
  EXPECT_EQ(b.radius, 1.5f);
  // The radius is the farthest point's distance plus the point radius, 1 + 0.5. A sphere around
  // the box's corners would be larger, about 1.66.
  const Sphere item = vrell::item_bounding_sphere(c);
  EXPECT_TRUE(same_bits(item.center, Vec3f{1, 0, 0}));
  EXPECT_EQ(item.radius, 1.5f);

  const Pointcloud empty = make({}, 0.5f);
  const vrell::Cuboid zero = vrell::pointcloud_aabb(empty);
  // With no points there is nothing to inflate, so the point radius 0.5 does not show in the
  // bounds; the axes are still a valid frame.
  EXPECT_TRUE(same_bits(zero.center, Vec3f{0, 0, 0}) && same_bits(zero.half_extents, Vec3f{0, 0, 0}));
  EXPECT_TRUE(same_bits(zero.axes[1], Vec3f{0, 1, 0}));
  EXPECT_EQ(vrell::pointcloud_broadphase(empty).radius, 0.0f);
  EXPECT_EQ(vrell::item_bounding_sphere(empty).radius, 0.0f);
}

// A moved cloud's bounds are those of its placed points, not of the stored ones.
TEST(PointcloudBounds, AMovedCloudIsBoundedWhereItIsPlaced) {
  const Pointcloud c = make({{0, 0, 0}, {2, 0, 0}}, 0.5f);
  const Pointcloud shifted = vrell::pointcloud_translated(c, {10, -1, 0});
  EXPECT_TRUE(same_bits(vrell::pointcloud_aabb(shifted).center, Vec3f{11, -1, 0}));
  EXPECT_TRUE(same_bits(vrell::pointcloud_broadphase(shifted).center, Vec3f{11, -1, 0}));
  EXPECT_TRUE(same_bits(vrell::item_bounding_sphere(shifted).center, Vec3f{11, -1, 0}));
  const Pointcloud turned = vrell::pointcloud_rotated(c, quarter_turn_z);
  // The placed box covers the bare points, (0, 0, 0) to (0, 2, 0); it is pointcloud_aabb that adds
  // the point radius, giving 0.5, 1.5, 0.5 below.
  const vrell::Aabb placed = vrell::pointcloud_placed_aabb(turned);
  EXPECT_TRUE(same_bits(placed.lo, Vec3f{0, 0, 0}) && same_bits(placed.hi, Vec3f{0, 2, 0}));
  EXPECT_TRUE(same_bits(vrell::pointcloud_aabb(turned).half_extents, Vec3f{0.5f, 1.5f, 0.5f}));
  EXPECT_TRUE(same_bits(vrell::item_bounding_sphere(turned).center, Vec3f{0, 1, 0}));
}

// Two one-point clouds of point radius 0.5: the contact distance is 1, by the tree (default
// range) or by every point (range (0, 0.1)) alike.
TEST(PointcloudVsPointcloud, OneContactDistanceWhateverTheRanges) {
  // 1.0 is exact contact and counts. 1.2 would pass for a hit if one radius were added twice
  // (1.5), while 1.6 is clear even then.
  for (float apart : {0.9f, 1.0f, 1.2f, 1.6f})
    for (float r_max : {inf, 0.1f})
      for (float other_r_max : {inf, 0.1f}) {
        const Pointcloud a = make({{0, 0, 0}}, 0.5f, 0.0f, r_max);
        const Pointcloud b = make({{apart, 0, 0}}, 0.5f, 0.0f, other_r_max);
        EXPECT_EQ(vrell::pointcloud_vs_pointcloud(a, b), apart <= 1.0f) << apart << ", " << r_max << ", " << other_r_max;
        EXPECT_EQ(vrell::pointcloud_vs_pointcloud(b, a), apart <= 1.0f) << apart << ", " << r_max << ", " << other_r_max;
      }
  const Pointcloud empty = make({}, 0.5f);
  EXPECT_FALSE(vrell::pointcloud_vs_pointcloud(empty, make({{0, 0, 0}}, 0.5f)));
  EXPECT_FALSE(vrell::pointcloud_vs_pointcloud(make({{0, 0, 0}}, 0.5f), empty));
}

// Random clouds in random rigid poses against every pair of placed points, except pairs within
// 1e-4 of the contact distance (the frame maps round in f32).
TEST(PointcloudVsPointcloud, PosedCloudsAgreeWithEveryPair) {
  std::mt19937 rng(11107);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // A turn about x, then one about z, then a shift of up to 0.5 per axis. Multiplying rx's columns
  // by rz keeps the matrix a pure rotation, so distances and the contact distance are preserved.
  const auto pose = [&] {
    const float a = u(rng) * 3.0f, b = u(rng) * 3.0f;
    const Mat3f rz{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const Mat3f rx{{1, 0, 0}, {0, std::cos(b), std::sin(b)}, {0, -std::sin(b), std::cos(b)}};
    return Affine3f{{vrell::apply(rz, rx.c0), vrell::apply(rz, rx.c1), vrell::apply(rz, rx.c2)},
                    {u(rng) * 0.5f, u(rng) * 0.5f, u(rng) * 0.5f}};
  };
  int decided = 0, touching = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<Vec3f> pa(1 + rng() % 40), pb(1 + rng() % 40);
    for (Vec3f& p : pa) p = {u(rng), u(rng), u(rng)};
    for (Vec3f& p : pb) p = {u(rng), u(rng), u(rng)};
    const float ra = 0.05f + 0.05f * std::fabs(u(rng)), rb = 0.05f * std::fabs(u(rng));
    const float ranges[] = {inf, 0.05f, 0.5f};
    // The two indices run through all nine pairs of ranges in every nine trials: trial 5 gives a
    // 0.5 and b 0.05.
    Pointcloud a = make(pa, ra, 0.0f, ranges[trial % 3]), b = make(pb, rb, 0.0f, ranges[trial / 3 % 3]);
    const Affine3f ta = pose(), tb = pose();
    // Every fourth a and every fifth b stays unposed, so both are unposed at trials 0, 20, 40 and
    // so on. The reference loop below must repeat these same conditions.
    if (trial % 4 != 0) a = vrell::pointcloud_transformed(a, ta);
    if (trial % 5 != 0) b = vrell::pointcloud_transformed(b, tb);
    double nearest = INFINITY;
    for (const Vec3f& p : pa)
      for (const Vec3f& q : pb) {
        // The reference places points with the forward pose, while the cloud works through its
        // inverse, so an error in the inversion would show up as a disagreement.
        const Vec3f wp = trial % 4 != 0 ? vrell::apply_point(ta, p) : p;
        const Vec3f wq = trial % 5 != 0 ? vrell::apply_point(tb, q) : q;
        const double dx = double(wp.x) - wq.x, dy = double(wp.y) - wq.y, dz = double(wp.z) - wq.z;
        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
      }
    const double t = double(ra) + double(rb);
    if (std::fabs(nearest - t) < 1e-4) continue;
    ++decided;
    touching += nearest < t;
    EXPECT_EQ(vrell::pointcloud_vs_pointcloud(a, b), nearest < t) << "trial " << trial;
    EXPECT_EQ(vrell::pointcloud_vs_pointcloud(b, a), nearest < t) << "trial " << trial;
  }
  // Both outcomes must occur often enough; otherwise a change to the draws could leave the
  // comparison nearly all hits or nearly all misses.
  EXPECT_GT(touching, 30);
  EXPECT_GT(decided - touching, 30);
}

}  // namespace
