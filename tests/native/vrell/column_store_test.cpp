// Growth, row reads and appends of the sphere, capsule and cuboid column stores, and the
// member-set builders and pushes.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/member_sets.h"
#include "shapes/derive.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::nan;
using vrell_test::same_bits;

// Tests the stores that keep shapes as columns of floats in one buffer, each column stride floats
// long with count live rows at its front. Rows made from an index are pushed, appended or built in
// bulk, then read back and compared with the same rows made afresh, so a value moved to the wrong
// place shows up. The checks also cover how the stride grows, that unused rows stay zero, and that
// a header which does not fit its buffer raises an internal fault. The later tests apply this to
// member sets, which pair their items with a sphere store of bounds.
Sphere nth_sphere(int i) { return {{float(i), float(i) + 0.25f, -float(i)}, float(i) + 0.5f}; }

// Column c of a store: its first `count` values. Checks that the rows past count are zero.
template <class Store>
std::vector<float> column(const Store& s, std::uint64_t columns, std::uint64_t c) {
  // Row i of column c sits at c * stride + i, so a change of stride moves every column but the
  // first. The size must match exactly, with no slack at the end.
  EXPECT_EQ(s.buffer.size(), columns * s.stride);
  for (std::uint64_t i = s.count; i < s.stride; ++i) EXPECT_EQ(s.buffer[c * s.stride + i], 0.0f) << "row " << i;
  return {s.buffer.begin() + c * s.stride, s.buffer.begin() + c * s.stride + s.count};
}

void expect_sphere_rows(const SphereSoa& s, const std::vector<Sphere>& want) {
  // A fatal check, because the loop below indexes the columns by the expected row count. It leaves
  // only this helper, and the calling test carries on.
  ASSERT_EQ(s.count, want.size());
  const std::vector<float> x = column(s, 4, 0), y = column(s, 4, 1), z = column(s, 4, 2), r = column(s, 4, 3);
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Bits are compared because nth_sphere(0) has z = -0.0, which a plain == would accept as +0.0.
    EXPECT_TRUE(same_bits(Vec3f{x[i], y[i], z[i]}, want[i].center)) << "row " << i;
    EXPECT_TRUE(same_bits(r[i], want[i].radius)) << "row " << i;
  }
}

TEST(SphereSoa, GrowsGeometricallyAndKeepsItsRows) {
  // Stride after each push that grows the store: 32, 64, 128, 256, ...
  SphereSoa s;
  std::vector<Sphere> pushed;
  std::vector<std::uint64_t> strides;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t before = s.stride;
    sphere_soa_push(s, nth_sphere(i));
    pushed.push_back(nth_sphere(i));
    // The rows are compared right after each growth, when the columns have just moved. Growth
    // comes on the push that finds the store full: the 33rd push takes the stride from 32 to 64,
    // and the 513th takes it to 1024, enough for all 1000.
    if (s.stride != before) {
      strides.push_back(s.stride);
      expect_sphere_rows(s, pushed);
    }
  }
  EXPECT_EQ(strides, (std::vector<std::uint64_t>{32, 64, 128, 256, 512, 1024}));
  expect_sphere_rows(s, pushed);
}

TEST(SphereSoa, StoreRebuiltWithStrideCountGrowsToAMultipleOf32) {
  // The expected strides equal the larger of twice the old stride and the old stride plus 32,
  // rounded up to a multiple of 32. So 5 gives 37 and then 64, 40 gives 80 and then 96, and 100
  // gives 200 and then 224.
  const struct {
    std::uint64_t count, stride_after_push;
  } cases[] = {{0, 32}, {5, 64}, {32, 64}, {40, 96}, {100, 224}};
  for (const auto& c : cases) {
    // Stride and count are equal, so there is no spare row and the single push below has to grow
    // the store, even from a stride that is no multiple of 32.
    SphereSoa s{std::vector<float>(4 * c.count), c.count, c.count};
    std::vector<Sphere> want;
    for (std::uint64_t i = 0; i < c.count; ++i) {
      const Sphere v = nth_sphere(int(i));
      s.buffer[i] = v.center.x, s.buffer[c.count + i] = v.center.y, s.buffer[2 * c.count + i] = v.center.z;
      s.buffer[3 * c.count + i] = v.radius;
      want.push_back(v);
    }
    sphere_soa_push(s, nth_sphere(-1));
    want.push_back(nth_sphere(-1));
    EXPECT_EQ(s.stride, c.stride_after_push) << c.count;
    expect_sphere_rows(s, want);
  }
}

TEST(SphereSoa, AppendMovesEveryRowAndEmptiesTheSource) {
  // 30 + 3 = 33 rows no longer fit a stride of 32 and need 64, while 32 + 32 fill 64 exactly.
  // Appending to an empty store still yields a stride of 32.
  const struct {
    int a_rows, b_rows;
    std::uint64_t stride;
  } cases[] = {{30, 3, 64}, {0, 5, 32}, {32, 32, 64}, {5, 0, 32}, {0, 0, 0}};
  for (const auto& c : cases) {
    SphereSoa a, b;
    std::vector<Sphere> want;
    for (int i = 0; i < c.a_rows; ++i) sphere_soa_push(a, nth_sphere(i)), want.push_back(nth_sphere(i));
    // Source rows are numbered from 100, so they cannot be mistaken for rows of the target.
    for (int i = 0; i < c.b_rows; ++i) sphere_soa_push(b, nth_sphere(100 + i)), want.push_back(nth_sphere(100 + i));
    // Taken before the append, which changes both stores: the source must lose its rows but keep
    // its stride.
    const std::uint64_t a_stride = a.stride, b_stride = b.stride;
    const std::vector<float> a_buffer = a.buffer;
    sphere_soa_append(a, b);
    expect_sphere_rows(a, want);
    EXPECT_EQ(b.count, 0u);
    EXPECT_EQ(b.stride, b_stride);
    if (c.b_rows == 0) {
      EXPECT_EQ(a.stride, a_stride);  // an empty source changes nothing
      EXPECT_EQ(a.buffer, a_buffer);
    } else {
      EXPECT_EQ(a.stride, c.stride);
    }
  }
}

TEST(SphereSoa, InconsistentHeadersAreInternalFaults) {
  // A stride of 32 needs 4 * 32 = 128 floats and this buffer has 124. The next store has enough
  // floats but claims 33 rows in a stride of 32.
  SphereSoa short_buffer{std::vector<float>(4 * 31), 32, 32};
  EXPECT_THROW(sphere_soa_push(short_buffer, nth_sphere(0)), lanewright::InternalFault);
  SphereSoa count_past_stride{std::vector<float>(4 * 32), 32, 33};
  EXPECT_THROW(sphere_soa_push(count_past_stride, nth_sphere(0)), lanewright::InternalFault);
  SphereSoa ok;
  sphere_soa_push(ok, nth_sphere(0));
  // The target is sound here, so the fault has to come from checking the source as well.
  EXPECT_THROW(sphere_soa_append(ok, count_past_stride), lanewright::InternalFault);
}

// For odd i both ends have y = 1 and the axis runs along z; for even i it leans towards y.
// Neighbouring rows thus differ in z_aligned.
Capsule nth_capsule(int i) {
  return derive_capsule_fields<CapsuleKind>({float(i), 1, 2}, {float(i), i % 2 ? 1.0f : 3.0f, 5}, 0.5f + float(i));
}

// Every third cuboid, starting with 0, has its second axis tilted to (0, 0.6, 0.8), still of unit
// length, so both values of axis_aligned occur among the rows.
Cuboid nth_cuboid(int i) {
  const float f = float(i);
  Cuboid b{{f, -f, 2 * f}, {{1, 0, 0}, {0, i % 3 ? 1.0f : 0.6f, i % 3 ? 0.0f : 0.8f}, {0, 0, 1}}, {f, 1, 2}, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

void expect_same_capsule(const Capsule& got, const Capsule& want) {
  EXPECT_TRUE(same_bits(got.p1, want.p1));
  EXPECT_TRUE(same_bits(got.dir, want.dir));
  EXPECT_TRUE(same_bits(got.radius, want.radius));
  EXPECT_TRUE(same_bits(got.rdv, want.rdv));
  // No column holds this flag, so the comparison also checks that reading a row derives it again.
  EXPECT_EQ(got.z_aligned, want.z_aligned);
}

void expect_same_cuboid(const Cuboid& got, const Cuboid& want) {
  EXPECT_TRUE(same_bits(got.center, want.center));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(same_bits(got.axes[k], want.axes[k]));
  EXPECT_TRUE(same_bits(got.half_extents, want.half_extents));
  EXPECT_EQ(got.axis_aligned, want.axis_aligned);
}

TEST(CapsuleAndCuboidSoa, DoubleFromEightAndReadBackTheirRows) {
  CapsuleSoa caps;
  CuboidSoa boxes;
  std::vector<std::uint64_t> cap_strides, box_strides;
  for (int i = 0; i < 40; ++i) {
    capsule_soa_push(caps, nth_capsule(i));
    cuboid_soa_push(boxes, nth_cuboid(i));
    if (cap_strides.empty() || cap_strides.back() != caps.stride) cap_strides.push_back(caps.stride);
    if (box_strides.empty() || box_strides.back() != boxes.stride) box_strides.push_back(boxes.stride);
    // All rows are read again after each push, so a growth that misplaces an earlier row fails at
    // that push.
    for (int j = 0; j <= i; ++j) {
      expect_same_capsule(capsule_soa_get<CapsuleKind>(caps, j), nth_capsule(j));
      expect_same_cuboid(cuboid_soa_get(boxes, j), nth_cuboid(j));
    }
    // The returned values are not needed; column is called for its checks of the buffer size and
    // the zero rows past count.
    for (std::uint64_t c = 0; c < kCapsuleColumns; ++c) column(caps, kCapsuleColumns, c);
    for (std::uint64_t c = 0; c < kCuboidColumns; ++c) column(boxes, kCuboidColumns, c);
  }
  EXPECT_EQ(cap_strides, (std::vector<std::uint64_t>{8, 16, 32, 64}));
  EXPECT_EQ(box_strides, (std::vector<std::uint64_t>{8, 16, 32, 64}));
  // Column order: p1, dir, radius, rdv.
  const Capsule c3 = nth_capsule(3);
  const float want[8] = {c3.p1.x, c3.p1.y, c3.p1.z, c3.dir.x, c3.dir.y, c3.dir.z, c3.radius, c3.rdv};
  // Row 3 of column c. This pins the layout itself, which pushing and reading back alone would not
  // notice if both used the same wrong order.
  for (int c = 0; c < 8; ++c) EXPECT_EQ(caps.buffer[c * caps.stride + 3], want[c]) << c;
}

TEST(CapsuleAndCuboidSoa, RowReadsRederiveTheFlags) {
  CuboidSoa boxes;
  cuboid_soa_push(boxes, Cuboid{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, false});
  EXPECT_TRUE(cuboid_soa_get(boxes, 0).axis_aligned);  // re-derived, not the stored false
  // The centre takes columns 0 to 2 and the first axis 3 to 5, so column 6 is the x of the second
  // axis, here in row 0.
  const std::uint64_t axis1_x = 6 * boxes.stride;
  boxes.buffer[axis1_x] = -0.0f;
  EXPECT_TRUE(cuboid_soa_get(boxes, 0).axis_aligned);
  // Alignment is an exact test against zero: -0.0 passes, but even 1e-30 does not, as there is no
  // tolerance.
  boxes.buffer[axis1_x] = 1e-30f;
  EXPECT_FALSE(cuboid_soa_get(boxes, 0).axis_aligned);

  CapsuleSoa caps;
  Capsule odd = derive_capsule_fields<CapsuleKind>({0, 0, 0}, {0, 0, 1}, 1);
  odd.z_aligned = false;
  // Unlike the flag, rdv has a column of its own, so a value that disagrees with the geometry
  // comes back unchanged.
  odd.rdv = 7;  // read back as stored
  capsule_soa_push(caps, odd);
  const Capsule back = capsule_soa_get<CapsuleKind>(caps, 0);
  EXPECT_TRUE(back.z_aligned);
  EXPECT_EQ(back.rdv, 7.0f);
  // Column 3 is dir.x. A NaN there is not zero, so the capsule no longer counts as aligned.
  caps.buffer[3 * caps.stride] = nan;
  EXPECT_FALSE(capsule_soa_get<CapsuleKind>(caps, 0).z_aligned);
}

TEST(CapsuleAndCuboidSoa, RowsBeyondTheStrideAreInternalFaults) {
  CuboidSoa boxes;
  cuboid_soa_push(boxes, nth_cuboid(1));
  // Reads are bounded by the stride, not by count: one push gives a stride of 8, so row 7 is
  // readable though only row 0 is live, and row 8 faults.
  EXPECT_EQ(cuboid_soa_get(boxes, 7).center.x, 0.0f);  // a zero row below the stride
  EXPECT_THROW(cuboid_soa_get(boxes, 8), lanewright::InternalFault);
  CuboidSoa truncated = boxes;
  // A cuboid row takes 15 floats, so 14 columns leave the buffer one short, and even row 0 is
  // refused.
  truncated.buffer.resize(14 * truncated.stride);
  EXPECT_THROW(cuboid_soa_get(truncated, 0), lanewright::InternalFault);
  EXPECT_THROW(cuboid_soa_push(truncated, nth_cuboid(2)), lanewright::InternalFault);
  CapsuleSoa caps;
  EXPECT_THROW(capsule_soa_get<CapsuleKind>(caps, 0), lanewright::InternalFault);
}

TEST(MemberSetBuilders, StoresAtTheirFinalSize) {
  const struct {
    int n;
    std::uint64_t bounds_stride;
  } cases[] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}};
  for (const auto& c : cases) {
    std::vector<Cuboid> boxes;
    std::vector<Capsule> caps;
    std::vector<LineSegment> segs;
    std::vector<Vec3f> points;
    for (int i = 0; i < c.n; ++i) {
      boxes.push_back(nth_cuboid(i));
      caps.push_back(nth_capsule(i));
      segs.push_back({{float(i), 0, 0}, {float(i), 2, 0}});
      points.push_back({float(i), 1, 1});
    }
    const CuboidSet box_set = cuboid_set_from_records(boxes);
    const CapsuleSet cap_set = capsule_set_from_records(caps);
    const SegmentSet seg_set = segment_set_from_records(segs);
    const PointListSet point_set = point_list_set_from_records(points);
    // Built items get a stride of exactly n, whereas the bounds are padded to a multiple of 32: 33
    // members give 33 and 64.
    EXPECT_EQ(box_set.items.stride, std::uint64_t(c.n));
    EXPECT_EQ(cap_set.items.stride, std::uint64_t(c.n));
    std::vector<Sphere> box_bounds, cap_bounds, seg_bounds, point_bounds;
    for (int i = 0; i < c.n; ++i) {
      expect_same_cuboid(cuboid_soa_get(box_set.items, i), nth_cuboid(i));
      expect_same_capsule(capsule_soa_get<CapsuleKind>(cap_set.items, i), nth_capsule(i));
      box_bounds.push_back(member_bounding_sphere(nth_cuboid(i)));
      cap_bounds.push_back(member_bounding_sphere(nth_capsule(i)));
      // The segment runs from y = 0 to y = 2, so its bound is centred at y = 1 with radius 1. A
      // point's bound has radius 0.
      seg_bounds.push_back({{float(i), 1, 0}, 1});
      point_bounds.push_back({{float(i), 1, 1}, 0});
    }
    for (const SphereSoa* b : {&box_set.bounds, &cap_set.bounds, &seg_set.bounds, &point_set.bounds})
      EXPECT_EQ(b->stride, c.bounds_stride) << c.n;
    expect_sphere_rows(box_set.bounds, box_bounds);
    expect_sphere_rows(cap_set.bounds, cap_bounds);
    expect_sphere_rows(seg_set.bounds, seg_bounds);
    expect_sphere_rows(point_set.bounds, point_bounds);
    EXPECT_EQ(seg_set.items.size(), std::size_t(c.n));
    EXPECT_EQ(point_set.items, points);
  }
}

TEST(MemberSetBuilders, ConvexListsKeepTheirRecordsInOrder) {
  std::vector<ConvexPolygon> polygons;
  std::vector<ConvexPolytope> polytopes;
  for (int i = 0; i < 3; ++i) {
    polygons.push_back(convex_polygon_new({float(i), 0, 0}, {0, 0, 1}, {{0, 0}, {float(i) + 1, 0}, {0, 1}}));
    ConvexPolytope p;
    p.obb.center = {0, float(i), 0};
    // The bound comes from the box, not the vertices: sqrt(0 + 9 + 16) = 5, whereas the single
    // vertex at the centre would give 0.
    p.obb.half_extents = {0, 3, 4};
    p.vertices = {{0, float(i), 0}};
    polytopes.push_back(p);
  }
  const PolygonSet polygon_set = polygon_set_from_records(polygons);
  const PolytopeSet polytope_set = polytope_set_from_records(polytopes);
  ASSERT_EQ(polygon_set.items.size(), 3u);
  ASSERT_EQ(polytope_set.items.size(), 3u);
  std::vector<Sphere> polygon_bounds, polytope_bounds;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(polygon_set.items[i].center.x, float(i));
    EXPECT_EQ(polytope_set.items[i].vertices[0].y, float(i));
    // The farthest vertex from the centre is (i + 1, 0), which sets the radius.
    polygon_bounds.push_back({{float(i), 0, 0}, float(i) + 1});
    polytope_bounds.push_back({{0, float(i), 0}, 5});
  }
  expect_sphere_rows(polygon_set.bounds, polygon_bounds);
  expect_sphere_rows(polytope_set.bounds, polytope_bounds);
}

TEST(MemberSetPushes, SlotsUpToTheFirstAbsentOne) {
  // The first empty slot ends the push, so in the first case slot 3 is filled but still left out,
  // and in the last nothing is pushed.
  const struct {
    std::array<bool, 4> present;
    int pushed;
  } cases[] = {{{true, true, false, true}, 2}, {{true, true, true, true}, 4}, {{false, true, true, true}, 0}};
  for (const auto& c : cases) {
    CapsuleSet set;
    std::array<std::optional<Capsule>, 4> parts;
    for (int k = 0; k < 4; ++k)
      if (c.present[k]) parts[k] = nth_capsule(k);
    capsule_set_push_parts(set, parts);
    ASSERT_EQ(set.items.count, std::uint64_t(c.pushed));
    std::vector<Sphere> bounds;
    for (int k = 0; k < c.pushed; ++k) {
      expect_same_capsule(capsule_soa_get<CapsuleKind>(set.items, k), nth_capsule(k));
      bounds.push_back(item_bounding_sphere(nth_capsule(k)));
    }
    expect_sphere_rows(set.bounds, bounds);
  }
  CapsuleSet cylinders;
  const Cylinder cyl = derive_capsule_fields<CylinderKind>({0, 0, 0}, {0, 0, 2}, 1);
  // A capsule set takes cylinders too. The axis is 2 long, so the bound is centred at (0, 0, 1)
  // with radius 1 + 1 = 2, half the length plus the radius.
  capsule_set_push_parts(cylinders, {cyl, std::nullopt, cyl, cyl});
  EXPECT_EQ(cylinders.items.count, 1u);
  expect_sphere_rows(cylinders.bounds, {{{0, 0, 1}, 2}});

  PolytopeSet polytopes;
  ConvexPolytope p;
  p.obb.center = {1, 2, 3};
  p.obb.half_extents = {2, 3, 6};
  polytope_set_push(polytopes, p);
  // A default polytope is still stored, with a zero sphere as its bound, so items and bounds keep
  // matching indices. The first one's radius is sqrt(4 + 9 + 36) = 7.
  polytope_set_push(polytopes, ConvexPolytope{});
  ASSERT_EQ(polytopes.items.size(), 2u);
  expect_sphere_rows(polytopes.bounds, {{{1, 2, 3}, 7}, {{0, 0, 0}, 0}});
}

}  // namespace
