// The frame every store kernel shares: the column loaders (full and padded spans, guarded
// reads), empty sets and argument stores, and the column range checks that turn a corrupted
// set or argument store into an internal fault, at every level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "column_loaders_probe.h"
#include "column_kernels/column_loaders_scalar.h"
#include "store_families.h"
#include "store_kernels_util.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "varying/fault.h"

namespace {

using namespace vrell_test;
using vrell_test::inf;
using vrell_test::nan;
using kelvanor_test::GuardedFloats;
using kelvanor_test::lanes_of;
using lanewright::IsaLevel;
using vrell::ColumnSpan;
using vrell::Cuboid;
using vrell::Plane;
using vrell::Sphere;

// Runs its tests once per vector level; the scalar loaders have a plain TEST of their own.
class StoreKernelFrame : public kelvanor_test::LevelTest {};

// Spans of every row count from 0 to L + 2, each ending at an unreadable page: lanes below
// min(n, L) hold the span's floats, the others the pad.
TEST_P(StoreKernelFrame, LoadersFillPaddedLanesAndReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  // sse41 is level 2, so this maps the vector levels to 0 through 3. Both probe arrays must keep
  // that order.
  const unsigned at = unsigned(level()) - 2;
  const Columns4Probe four[] = {columns4_probe_sse41, columns4_probe_avx, columns4_probe_avx2, columns4_probe_avx512};
  const Columns7Probe seven[] = {columns7_probe_sse41, columns7_probe_avx, columns7_probe_avx2,
                                 columns7_probe_avx512};
  const std::size_t L = lanes_of(level());
  // Negative and fractional, so it can't equal any stored value, all of which are whole numbers
  // from 0 up.
  const float pad = -7.5f;
  // Going past L checks that surplus rows are left alone, and 0 checks that an empty span is all
  // pad.
  for (std::size_t n = 0; n <= L + 2; ++n) {
    std::vector<std::unique_ptr<GuardedFloats>> columns;
    ColumnSpan spans[7];
    for (std::size_t k = 0; k < 7; ++k) {
      columns.push_back(std::make_unique<GuardedFloats>(n));
      // The value names its column and row: 203 is row 3 of column 2. There are at most 18 rows,
      // so two columns never share a value, and all are exact in float.
      for (std::size_t i = 0; i < n; ++i) columns[k]->data()[i] = float(100 * k + i);
      spans[k] = {columns[k]->data(), n};
    }
    // Room for seven vectors of the widest level, 16 lanes each.
    float out[7 * 16];
    // Reads whatever the latest probe left in out, so it must run before the next probe overwrites
    // it. With L = 4 and n = 3, vector 2 has to be 200, 201, 202, pad.
    const auto expect_lanes = [&](std::size_t vectors) {
      for (std::size_t k = 0; k < vectors; ++k)
        for (std::size_t lane = 0; lane < L; ++lane)
          EXPECT_EQ(out[k * L + lane], lane < n ? float(100 * k + lane) : pad)
              << "n = " << n << ", vector " << k << ", lane " << lane;
    };
    // Views the first four of the seven spans as the four-element array the smaller probe takes.
    const ColumnSpan (&first4)[4] = reinterpret_cast<const ColumnSpan (&)[4]>(spans);
    four[at](first4, pad, out);
    expect_lanes(4);
    seven[at](spans, pad, out);
    expect_lanes(7);
  }
}

TEST(StoreKernelFrameScalar, OneRowLoadersGiveTheRowOrThePad) {
  GuardedFloats row(1);
  row.data()[0] = 3.25f;
  // The empty span points just past the row, at the guard, so a loader that read it despite its
  // zero length would fault.
  const ColumnSpan one{row.data(), 1}, none{row.data() + 1, 0};
  float out[8];
  const ColumnSpan empty8[8] = {none, none, none, none, none, none, none, none};
  vrell::lane_load_columns8_scalar(out, empty8, 0.5f);
  for (float v : out) EXPECT_EQ(v, 0.5f);
  // Rows and empty spans alternate, so each column must choose between row and pad by its own
  // length. Even columns give 3.25 and odd ones 0.5.
  const ColumnSpan mixed7[7] = {one, none, one, none, one, none, one};
  vrell::lane_load_columns7_scalar(reinterpret_cast<float (&)[7]>(out), mixed7, 0.5f);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out[k], k % 2 == 0 ? 3.25f : 0.5f) << k;
}

// How a test set is damaged: the bounds store (checked before the first screen) or the item
// store (checked only once an element or chunk passes its screen).
enum class Damage { none, bounds_count, bounds_buffer, bounds_stride, items_buffer, items_stride };

template <class Store>
void damage_store(Store& s, bool shorten_count, bool shorten_buffer, bool huge_stride) {
  // One element fewer in the bounds than in the items, so the two halves of the set disagree.
  if (shorten_count) s.count -= 1;
  if (shorten_buffer) s.buffer.resize(s.buffer.size() - s.stride - 1);  // the last two columns leave it
  // The stride is 2^63, chosen so that offsets wrap: column 2 would start at 2^64, which is 0 in
  // 64 bits. A range check that simply multiplied would take that column for one inside the
  // buffer.
  if (huge_stride) s.stride = UINT64_MAX / 2 + 1;
}

template <class Set>
Set damaged(Set set, Damage d) {
  // The set came in by value, so the shared constants below are never damaged. Damage::none leaves
  // the copy intact.
  damage_store(set.bounds, d == Damage::bounds_count, d == Damage::bounds_buffer, d == Damage::bounds_stride);
  damage_store(set.items, false, d == Damage::items_buffer, d == Damage::items_stride);
  return set;
}

// One family on three elements around the origin: `reach` picks a query that passes the screen
// of every element or one that passes none.
struct Family {
  const char* name;
  std::function<bool(IsaLevel, Damage, bool reach)> run;
};

// Small shapes close to the origin, so that one near query reaches the bounds of all three and one
// far query reaches none.
const vrell::CuboidSet kBoxes =
    cuboid_set({box({0, 0, 0}, {1, 1, 1}), box({3, 0, 0}, {1, 2, 1}), box({0, 3, 0}, {1, 1, 1})});
const vrell::CapsuleSet kCaps = capsule_set(
    {capsule({0, 0, 0}, {1, 0, 0}, 0.5f), capsule({3, 0, 0}, {3, 0, 2}, 0.5f), capsule({0, 3, 0}, {0, 3, 0}, 1)});
// The near sphere is within about 2.3 of every element's centre and has radius 10. The far one is
// about 500 away with radius 1.
const Sphere kNear{{1, 1, 0}, 10.0f}, kFarSphere{{500, 0, 0}, 1.0f};
// The planes act as half-spaces along z. The elements lie within a few units of z = 0, so offset
// 100 takes in all of them and -100 none.
const Plane kNearPlane{{0, 0, 1}, 100.0f}, kFarPlane{{0, 0, 1}, -100.0f};

// One walked row (capsule or cylinder) of length 1 whose bounds reach every element, or none.
vrell::CapsuleSoa walked_row(bool reach) {
  // Built as a full set, of which only the items are returned, since the walking kernels take no
  // bounds for their queries.
  const Sphere q = reach ? kNear : kFarSphere;
  return capsule_set({capsule(q.center, vrell::add(q.center, {1, 0, 0}), q.radius)}).items;
}

// Each entry adapts one signature to (level, damage, reach) and damages a fresh copy of the set.
// The answers for a query in reach are not checked by the damage test, so the query shapes need
// only be valid, not exact.
const Family families[] = {
    {"cuboids_vs_sphere",
     [](IsaLevel l, Damage d, bool reach) {
       return cuboids_vs_sphere.at(l)(damaged(kBoxes, d), reach ? kNear : kFarSphere);
     }},
    {"capsules_vs_sphere",
     [](IsaLevel l, Damage d, bool reach) {
       return capsules_vs_sphere.at(l)(damaged(kCaps, d), reach ? kNear : kFarSphere);
     }},
    {"cuboids_vs_plane",
     [](IsaLevel l, Damage d, bool reach) {
       return cuboids_vs_plane.at(l)(damaged(kBoxes, d), reach ? kNearPlane : kFarPlane);
     }},
    {"capsules_vs_plane",
     [](IsaLevel l, Damage d, bool reach) {
       return capsules_vs_plane.at(l)(damaged(kCaps, d), reach ? kNearPlane : kFarPlane);
     }},
    {"cuboids_vs_capsule",
     [](IsaLevel l, Damage d, bool reach) {
       // Only the bounding sphere moves; the capsule itself stays at the origin, on top of the
       // first box. A false answer for the far sphere therefore comes from the screen and not from
       // the exact test.
       return cuboids_vs_capsule.at(l)(damaged(kBoxes, d), reach ? kNear : kFarSphere, {0, 0, 0}, {1, 0, 0}, 1.0f);
     }},
    {"cuboids_vs_cuboid",
     [](IsaLevel l, Damage d, bool reach) {
       return cuboids_vs_cuboid.at(l)(damaged(kBoxes, d), reach ? kNear : kFarSphere, kWorldAxes, {1, 1, 1});
     }},
    {"cuboids_vs_spheres",
     [](IsaLevel l, Damage d, bool reach) {
       return cuboids_vs_spheres.at(l)(sphere_store({reach ? kNear : kFarSphere}), damaged(kBoxes, d));
     }},
    {"capsules_vs_spheres",
     [](IsaLevel l, Damage d, bool reach) {
       return capsules_vs_spheres.at(l)(sphere_store({reach ? kNear : kFarSphere}), damaged(kCaps, d));
     }},
    {"cuboids_vs_capsules",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       // A capsule of zero length has the query sphere as its own extent, so the screen reaches
       // exactly as far as for a sphere query.
       return cuboids_vs_capsules.at(l)(capsule_set({capsule(q.center, q.center, q.radius)}).items, damaged(kBoxes, d));
     }},
    {"capsules_vs_capsule",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       return capsules_vs_capsule.at(l)(damaged(kCaps, d), q, q.center, {1, 0, 0}, 1.0f, 1.0f);
     }},
    {"capsules_vs_cuboid",
     [](IsaLevel l, Damage d, bool reach) {
       return capsules_vs_cuboid.at(l)(damaged(kCaps, d), reach ? kNear : kFarSphere, kWorldAxes, {1, 1, 1});
     }},
    {"capsules_vs_cylinder",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       return capsules_vs_cylinder.at(l)(damaged(kCaps, d), q, q.center, {1, 0, 0}, 1.0f, 1.0f, 1.0f);
     }},
    {"cuboids_vs_cylinder",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       return cuboids_vs_cylinder.at(l)(damaged(kBoxes, d), q, q.center, {1, 0, 0}, 1.0f, 1.0f);
     }},
    {"cylinders_vs_cuboid",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       float xs[vrell::kAxisSamples], ys[vrell::kAxisSamples], zs[vrell::kAxisSamples];
       // The kernel reads the box's corners from these columns, so they are filled first, from the
       // same centre and half extents that the other arguments describe.
       vrell::cuboid_corner_columns(box(q.center, {1, 1, 1}), xs, ys, zs);
       return cylinders_vs_cuboid.at(l)(damaged(kCaps, d), q, kWorldAxes, {1, 1, 1}, xs, ys, zs);
     }},
    {"cylinders_vs_plane",
     [](IsaLevel l, Damage d, bool reach) {
       // The cylinder families run on the capsule set as well, since both shapes use CapsuleSet.
       return cylinders_vs_plane.at(l)(damaged(kCaps, d), reach ? kNearPlane : kFarPlane);
     }},
    {"cylinders_vs_sphere",
     [](IsaLevel l, Damage d, bool reach) {
       return cylinders_vs_sphere.at(l)(damaged(kCaps, d), reach ? kNear : kFarSphere);
     }},
    {"cylinders_vs_capsule",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       return cylinders_vs_capsule.at(l)(damaged(kCaps, d), q, q.center, {1, 0, 0}, 1.0f);
     }},
    {"cylinders_vs_cylinder",
     [](IsaLevel l, Damage d, bool reach) {
       const Sphere q = reach ? kNear : kFarSphere;
       return cylinders_vs_cylinder.at(l)(damaged(kCaps, d), q, q.center, {1, 0, 0}, 1.0f, 1.0f, 1.0f);
     }},
    {"capsules_vs_capsules",
     [](IsaLevel l, Damage d, bool reach) { return capsules_vs_capsules.at(l)(walked_row(reach), damaged(kCaps, d)); }},
    {"cuboids_vs_cylinders",
     [](IsaLevel l, Damage d, bool reach) { return cuboids_vs_cylinders.at(l)(walked_row(reach), damaged(kBoxes, d)); }},
    {"cylinders_vs_spheres",
     [](IsaLevel l, Damage d, bool reach) {
       return cylinders_vs_spheres.at(l)(sphere_store({reach ? kNear : kFarSphere}), damaged(kCaps, d));
     }},
    {"cylinders_vs_capsules",
     [](IsaLevel l, Damage d, bool reach) { return cylinders_vs_capsules.at(l)(walked_row(reach), damaged(kCaps, d)); }},
    {"cylinders_vs_cylinders",
     [](IsaLevel l, Damage d, bool reach) {
       return cylinders_vs_cylinders.at(l)(walked_row(reach), damaged(kCaps, d));
     }},
};

// The scalar member is run beside each vector level, so both are held to the same rules.
std::vector<IsaLevel> levels_with_scalar(IsaLevel level) { return {IsaLevel::scalar, level}; }

TEST_P(StoreKernelFrame, DamagedStoresAreInternalFaultsOnceTheirColumnsAreDue) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (IsaLevel l : levels_with_scalar(level())) {
    for (const Family& f : families) {
      const std::string what = std::string(f.name) + " at " + kelvanor_test::level_name(l);
      // The undamaged set must pass first, or the throws below could come from the query or the
      // family itself.
      EXPECT_NO_THROW(f.run(l, Damage::none, true)) << what;
      // Bounds are needed for the screen, so their damage has to be noticed whether or not the
      // query reaches anything.
      for (Damage d : {Damage::bounds_count, Damage::bounds_buffer, Damage::bounds_stride}) {
        EXPECT_THROW(f.run(l, d, true), lanewright::InternalFault) << what << ", damage " << int(d);
        EXPECT_THROW(f.run(l, d, false), lanewright::InternalFault) << what << ", damage " << int(d);
      }
      // Item columns are read only after a screen passes, so this damage has to throw for the near
      // query alone.
      for (Damage d : {Damage::items_buffer, Damage::items_stride}) {
        EXPECT_THROW(f.run(l, d, true), lanewright::InternalFault) << what << ", damage " << int(d);
        // Nothing passes the screen, so no item column is due.
        EXPECT_FALSE(f.run(l, d, false)) << what << ", damage " << int(d);
      }
    }
  }
}

TEST_P(StoreKernelFrame, EmptySetsAndArgumentStoresGiveFalse) {
  KELVANOR_REQUIRE_LEVEL(level());
  // An infinite query would hit any element, so a false answer can only come from the set being
  // empty.
  const Sphere everything{{0, 0, 0}, inf};
  const Plane all_space{{0, 0, 1}, inf};
  // An empty set is not looked at: even a damaged header answers false.
  vrell::CuboidSet boxes;
  // The count stays 0 while the stride is the wrapping value from damage_store. A kernel that
  // checked columns before the count would throw here.
  boxes.bounds.stride = boxes.items.stride = UINT64_MAX / 2 + 1;
  vrell::CapsuleSet caps;
  caps.bounds.stride = caps.items.stride = UINT64_MAX / 2 + 1;
  for (IsaLevel l : levels_with_scalar(level())) {
    const std::string at = kelvanor_test::level_name(l);
    EXPECT_FALSE(cuboids_vs_sphere.at(l)(boxes, everything)) << at;
    EXPECT_FALSE(capsules_vs_sphere.at(l)(caps, everything)) << at;
    EXPECT_FALSE(cuboids_vs_plane.at(l)(boxes, all_space)) << at;
    EXPECT_FALSE(capsules_vs_plane.at(l)(caps, all_space)) << at;
    EXPECT_FALSE(cuboids_vs_capsule.at(l)(boxes, everything, {0, 0, 0}, {1, 0, 0}, inf)) << at;
    EXPECT_FALSE(cuboids_vs_cuboid.at(l)(boxes, everything, kWorldAxes, {inf, inf, inf})) << at;
    EXPECT_FALSE(cuboids_vs_spheres.at(l)(sphere_store({everything}), boxes)) << at;
    EXPECT_FALSE(capsules_vs_spheres.at(l)(sphere_store({everything}), caps)) << at;
    // The walked store has three rows here, so it is the empty set that gives the answer.
    EXPECT_FALSE(cuboids_vs_capsules.at(l)(kCaps.items, boxes)) << at;
    // Empty argument stores: the kernel is never called, so a damaged set goes unnoticed.
    EXPECT_FALSE(cuboids_vs_spheres.at(l)(vrell::SphereSoa{}, damaged(kBoxes, Damage::bounds_count))) << at;
    EXPECT_FALSE(capsules_vs_spheres.at(l)(vrell::SphereSoa{}, damaged(kCaps, Damage::bounds_count))) << at;
    EXPECT_FALSE(cuboids_vs_capsules.at(l)(vrell::CapsuleSoa{}, damaged(kBoxes, Damage::bounds_count))) << at;
  }
}

// The argument store's columns are checked once before the walk, even when the set is empty.
TEST_P(StoreKernelFrame, DamagedArgumentStoresAreInternalFaults) {
  KELVANOR_REQUIRE_LEVEL(level());
  vrell::SphereSoa spheres = sphere_store({kNear, kFarSphere});
  // The radius is column 3 and starts at 3 * stride. Two spheres need two floats there, and this
  // leaves one, so only the last column's last row is out of range.
  spheres.buffer.resize(3 * spheres.stride + 1);
  vrell::CapsuleSoa capsules = kCaps.items;
  capsules.buffer.resize(6 * capsules.stride + 2);  // the radius column leaves the buffer
  for (IsaLevel l : levels_with_scalar(level())) {
    // An empty set would give false by itself. The throw shows that the argument store is checked
    // before the set's count can end the call.
    EXPECT_THROW(cuboids_vs_spheres.at(l)(spheres, vrell::CuboidSet{}), lanewright::InternalFault);
    EXPECT_THROW(capsules_vs_spheres.at(l)(spheres, vrell::CapsuleSet{}), lanewright::InternalFault);
    EXPECT_THROW(cuboids_vs_capsules.at(l)(capsules, vrell::CuboidSet{}), lanewright::InternalFault);
  }
}

// A copy of a set whose every bounds radius is +infinity: the plane screen passes every row with
// a finite bounds centre, so a member answers by its exact test alone.
template <class Set>
Set with_open_screen(Set set) {
  // The bounds columns are x, y, z, radius, so the radii start at 3 * stride.
  for (std::uint64_t i = 0; i < set.bounds.count; ++i) set.bounds.buffer[3 * set.bounds.stride + i] = inf;
  return set;
}

// The plane screens reject no element that its own exact test accepts, for normals of length
// 0.5, 1 and 3: on random sets as a collider stores them, every level gives the answer of the
// exact test alone.
TEST_P(StoreKernelFrame, PlaneScreensRejectNoElementTheExactTestAccepts) {
  KELVANOR_REQUIRE_LEVEL(level());
  // The level is part of the seed, so each level works on different sets.
  std::mt19937 rng(17 + unsigned(level()));
  int hits = 0, misses = 0;
  for (std::size_t n : walk_sizes(level())) {
    for (int iter = 0; iter < 20; ++iter) {
      std::vector<Cuboid> boxes;
      std::vector<vrell::Capsule> caps;
      std::vector<vrell::Cylinder> cyls;
      for (std::size_t i = 0; i < n; ++i) {
        boxes.push_back(random_box(rng, 4.0f, 1.5f));
        caps.push_back(random_capsule(rng, 4.0f, 3.0f, 1.0f));
        const vrell::Capsule c = random_capsule(rng, 4.0f, 3.0f, 1.0f);
        // Rebuilt from the capsule's end points with the cylinder kind, so that the fields derived
        // for a cylinder are set.
        cyls.push_back(vrell::derive_capsule_fields<vrell::CylinderKind>(c.p1, vrell::add(c.p1, c.dir), c.radius));
      }
      const vrell::CuboidSet box_set = cuboid_set(boxes);
      const vrell::CapsuleSet cap_set = capsule_set(caps), cyl_set = vrell::capsule_set_from_records(cyls);
      Vec3f axes[3];
      random_axes(rng, axes);
      const Vec3f through = random_point(rng, 5.0f);
      for (float length : {0.5f, 1.0f, 3.0f}) {
        const Vec3f normal = vrell::scale(axes[0], length);
        // The offset is scaled with the normal, so all three lengths describe the same plane. What
        // changes is dot(normal, centre) - offset, which is |normal| times the distance: at length
        // 3 a bounds radius of 1 counts as 3. A screen that ignored the length could reject
        // touching elements there.
        const Plane plane{normal, vrell::dot(normal, through)};
        // The first of each pair is the reference, the scalar member with its screen opened. The
        // second is the level under test with the real bounds.
        const bool answers[3][2] = {
            {cuboids_vs_plane.scalar(with_open_screen(box_set), plane), cuboids_vs_plane.at(level())(box_set, plane)},
            {capsules_vs_plane.scalar(with_open_screen(cap_set), plane), capsules_vs_plane.at(level())(cap_set, plane)},
            {cylinders_vs_plane.scalar(with_open_screen(cyl_set), plane),
             cylinders_vs_plane.at(level())(cyl_set, plane)},
        };
        // The scalar member with its real bounds, compared with the same reference so that its own
        // screen is tested too.
        const bool scalar[3] = {cuboids_vs_plane.scalar(box_set, plane), capsules_vs_plane.scalar(cap_set, plane),
                                cylinders_vs_plane.scalar(cyl_set, plane)};
        const char* names[3] = {"cuboids_vs_plane", "capsules_vs_plane", "cylinders_vs_plane"};
        for (int f = 0; f < 3; ++f) {
          const std::string what = std::string(names[f]) + ", n = " + std::to_string(n) + ", |n| = " +
                                   std::to_string(length) + ", iteration " + std::to_string(iter);
          EXPECT_EQ(answers[f][1], answers[f][0]) << what;
          EXPECT_EQ(scalar[f], answers[f][0]) << what << " (scalar)";
          (answers[f][0] ? hits : misses) += 1;
        }
      }
    }
  }
  // Guards against a run where nearly every answer is the same, which would make the comparisons
  // above say little. The counts add up all three families and normal lengths.
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

KELVANOR_INSTANTIATE_LEVELS(StoreKernelFrame);

}  // namespace
