// Derived fields of the capsule, cylinder and cuboid records, and the item spheres a collider
// keeps for its members.
#include <gtest/gtest.h>

#include <vector>

#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::nan;
using vrell_test::same_bits;

// Checks the fields derived for capsule and cuboid records, then the bounding sphere computed for
// each kind of item, on inputs worked out by hand. The sphere tests build their capsules and
// cylinders through derive_capsule_fields, so a wrong dir or z_aligned can surface there as well.
// Most expected values are compared bit by bit, which tells -0 from +0. The last test draws random
// capsules and measures in f64 that the sphere reaches past both ends.
TEST(DeriveCapsuleFields, DirRdvAndZAlignedFromTheEnds) {
  const struct {
    Vec3f p1, p2;
    Vec3f dir;
    float rdv;
    bool z_aligned;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, 0.0f, true},            // a point: rdv 0
      {{0, 0, 0}, {0, 0, 1e-4f}, {0, 0, 1e-4f}, 0.0f, true},    // |dir|^2 = 1e-8 <= 2^-23
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 1.0f, true},
      {{0, 0, 0}, {1e-30f, 0, 1}, {1e-30f, 0, 1}, 1.0f, false},
      {{0, 0, 0}, {0, 2, 0}, {0, 2, 0}, 0.25f, false},
      {{0, 0, 1}, {-0.0f, 0, 6}, {-0.0f, 0, 5}, 1.0f / 25.0f, true},  // -0 counts as 0
      {{0, 0, 0}, {nan, 0, 1}, {nan, 0, 1}, 0.0f, false},      // NaN: rdv 0, not z-aligned
  };
  for (const auto& c : cases) {
    const Capsule cap = derive_capsule_fields<CapsuleKind>(c.p1, c.p2, 0.5f);
    EXPECT_TRUE(same_bits(cap.p1, c.p1));
    // A plain == would reject the NaN row and accept +0 for -0. In the -0 row x is -0 - 0 = -0 and
    // z is 6 - 1 = 5, hence rdv 1/25.
    EXPECT_TRUE(same_bits(cap.dir, c.dir)) << c.p2.x << " " << c.p2.y << " " << c.p2.z;
    EXPECT_TRUE(same_bits(cap.rdv, c.rdv)) << cap.rdv;
    EXPECT_EQ(cap.z_aligned, c.z_aligned) << c.p2.x;
    EXPECT_EQ(cap.radius, 0.5f);
  }
}

TEST(DeriveAxisAligned, OnlyTheOffDiagonalEntriesCount) {
  const struct {
    Vec3f axes[3];
    bool aligned;
  } cases[] = {
      {{{-1, 0, 0}, {0, 2, 0}, {0, 0, 1}}, true},       // flipped and scaled diagonal
      {{{1, -0.0f, 0}, {0, 1, 0}, {0, 0, 1}}, true},    // -0 counts as 0
      {{{1, 1e-30f, 0}, {0, 1, 0}, {0, 0, 1}}, false},
      {{{1, 0, 0}, {0, 1, 0}, {nan, 0, 1}}, false},
      {{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true},      // the diagonal is never looked at
      {{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, false},
  };
  // A true flag means axis k lies along world axis k. The last row swaps x and z, so the box still
  // lines up with the world, yet its flag is false.
  for (const auto& c : cases) EXPECT_EQ(derive_axis_aligned(c.axes), c.aligned);
}

TEST(ItemBoundingSphere, PerKind) {
  const auto expect_sphere = [](const Sphere& got, Vec3f center, float radius) {
    EXPECT_TRUE(same_bits(got.center, center)) << got.center.x << " " << got.center.y << " " << got.center.z;
    EXPECT_TRUE(same_bits(got.radius, radius)) << got.radius;
  };
  expect_sphere(item_bounding_sphere(Sphere{{1, 2, 3}, -1}), {1, 2, 3}, -1);  // negative radius kept
  // The centre is p1 + dir / 2 and the radius half the axis plus the capsule's own: 2 / 2 + 1 = 2.
  expect_sphere(item_bounding_sphere(derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 2}, 1)), {0, 0, 1}, 2);
  expect_sphere(item_bounding_sphere(derive_capsule_fields<CapsuleKind>({4, 5, 6}, {4, 5, 6}, 3)), {4, 5, 6}, 3);
  // A cylinder gets the capsule's sphere, not the tightest one: the axis (3, 4, 0) has length 5,
  // so 2.5 + 1 = 3.5 rather than sqrt(2.5^2 + 1).
  expect_sphere(item_bounding_sphere(derive_capsule_fields<CylinderKind>({0, 0, 0}, {3, 4, 0}, 1)), {1.5f, 2, 0},
                3.5f);
  // z-aligned: the length is |dir.z|, also for a downward axis.
  expect_sphere(item_bounding_sphere(derive_capsule_fields<CapsuleKind>({0, 0, 4}, {0, 0, 0}, 0)), {0, 0, 2}, 2);
  const Cuboid box{{1, 1, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {3, 4, 0}, true};
  // Half the box diagonal: sqrt(9 + 16 + 0) = 5.
  expect_sphere(item_bounding_sphere(box), {1, 1, 1}, 5);
  ConvexPolytope poly;
  poly.obb = Cuboid{{7, 8, 9}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 3, 4}, false};
  expect_sphere(item_bounding_sphere(poly), {7, 8, 9}, 5);
  ConvexPolygon polygon;
  polygon.center = {1, 0, 0};
  polygon.bounding_radius = 2.5f;
  expect_sphere(item_bounding_sphere(polygon), {1, 0, 0}, 2.5f);
  expect_sphere(item_bounding_sphere(LineSegment{{1, 1, 1}, {3, 1, 1}}), {2, 1, 1}, 1);
  expect_sphere(item_bounding_sphere(Vec3f{-1, 2, -3}), {-1, 2, -3}, 0);
  // Half the diagonal plus the third argument: sqrt(4 + 16 + 16) / 2 + 0.5 = 3.5. When the last
  // argument is 0, the box is ignored and the zero sphere results.
  expect_sphere(pointcloud_box_sphere({0, 0, 0}, {2, 4, 4}, 0.5f, 10), {1, 2, 2}, 3.5f);
  expect_sphere(pointcloud_box_sphere({5, 5, 5}, {6, 6, 6}, 0.5f, 0), {0, 0, 0}, 0);
}

TEST(ItemBoundingSphere, EnclosesRandomCapsules) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int n = 0; n < 500; ++n) {
    const float scale = std::pow(10.0f, -3.0f + 6.0f * u(rng));
    const Vec3f a = vrell_test::random_point(rng, scale), b = vrell_test::random_point(rng, scale);
    // Every fifth capsule keeps a's x and y, so the z-aligned length is exercised too.
    const Capsule cap = derive_capsule_fields<CapsuleKind>(a, n % 5 == 0 ? Vec3f{a.x, a.y, b.z} : b, u(rng) * scale);
    const Sphere s = item_bounding_sphere(cap);
    // Both cap spheres lie inside (the centre-to-end distance is half the axis).
    for (const Vec3f end : {cap.p1, add(cap.p1, cap.dir)}) {
      const double dx = double(end.x) - s.center.x, dy = double(end.y) - s.center.y, dz = double(end.z) - s.center.z;
      // The slack is relative because the sizes span six powers of ten.
      EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz) + cap.radius, s.radius * (1 + 1e-6));
    }
  }
}

}  // namespace
