// The dispatchers of the line and capsule families: which ones answer an empty set before the
// level switch, that every level value gives the scalar answer, and the column checks.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "shapes/derive.h"
#include "shapes/records.h"
#include "column_kernels/points/points_vs_capsule.h"
#include "column_kernels/points/points_vs_linear.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_vs_linear.h"
#include "varying/fault.h"

namespace {

using lanewright::IsaLevel;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();

// Gives the sphere dispatcher its columns: x, y, z and r lie one after another in one buffer, each
// s.stride floats after the last.
vrell::SphereSoa store_of(const std::vector<vrell::Sphere>& spheres) {
  vrell::SphereSoa s;
  for (const vrell::Sphere& sphere : spheres) vrell::sphere_soa_push(s, sphere);
  return s;
}

TEST(SetDispatch, SpheresVsLinearAnswersAnEmptySetWithoutProbing) {
  lanewright_test::DispatchState saved;
  // Starting from an unprobed level makes a probe visible: had the dispatcher looked up the level
  // before testing for an empty set, the cached value would have changed.
  saved.set(IsaLevel::unprobed, 0);
  EXPECT_FALSE(vrell::spheres_vs_linear_dispatch({0, 0, 0}, {1, 0, 0}, 1.0f, -inf, vrell::SphereSoa{}));
  EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
}

TEST(SetDispatch, PointDispatchersPassAnEmptySetThroughTheLevelSwitch) {
  lanewright_test::DispatchState saved;
  // The count passed is 0, so this element only gives the columns a valid address.
  const float none[1] = {0.0f};
  for (bool capsule : {false, true}) {
    saved.set(IsaLevel::unprobed, 0);
    // The radius is infinite, so a false answer comes from the empty set and not from a distance.
    const bool hit = capsule ? vrell::points_vs_capsule_dispatch(none, none, none, 0, {0, 0, 0}, {0, 0, 0}, 0.0f, inf)
                             : vrell::points_vs_linear_dispatch(none, none, none, 0, {0, 0, 0}, {1, 0, 0}, 1.0f, inf,
                                                                -inf, inf);
    EXPECT_FALSE(hit);
    const IsaLevel level = lanewright::cached_isa_level.load();
    EXPECT_NE(level, IsaLevel::unprobed);
    const bool simd = level >= IsaLevel::sse41 && level <= IsaLevel::avx512;
    // Going through the switch sets the accumulator count along with the level: nonzero for a SIMD
    // level, still 0 for the others.
    EXPECT_EQ(lanewright::accumulator_count.load() != 0, simd);
  }
}

// A ray along x from the origin, spheres and points on both sides of it; every level value,
// those outside 1 .. 5 included, gives the scalar answer, and the sphere dispatcher's range is
// open above.
TEST(SetDispatch, EveryLevelGivesTheScalarAnswer) {
  lanewright_test::DispatchState saved;
  // Against the line along x the first sphere is centred on it, the second is 2 away with radius
  // 1.5, and the third is about 1.41 away with radius 0.1. Only the first touches, and it ends at
  // x = -2, behind the ray's origin.
  const std::vector<vrell::Sphere> rows = {{{-3, 0, 0}, 1}, {{50, 2, 0}, 1.5f}, {{1, 1, 1}, 0.1f}};
  const vrell::SphereSoa store = store_of(rows);
  const float x[3] = {-3, 50, 1}, y[3] = {0, 2, 1}, z[3] = {0, 0, 1};
  const Vec3f o{0, 0, 0}, dir{2, 0, 0};
  const float k = vrell::rdv_of(dir);
  for (std::uint8_t value : {1, 2, 3, 4, 5, 7}) {
    const IsaLevel level = IsaLevel(value);
    // A level from 1 to 5 that the processor lacks is skipped, because its instance would run
    // instructions the processor does not have; 7 is kept, to be answered as scalar.
    if (value <= 5 && !kelvanor_test::level_supported(level)) continue;
    saved.set(level, 0);
    for (float tmin : {-inf, 0.0f}) {
      const bool want = vrell::spheres_vs_linear_scalar(store.buffer.data(), store.buffer.data() + store.stride,
                                                        store.buffer.data() + 2 * store.stride,
                                                        store.buffer.data() + 3 * store.stride, 3, o, dir, k, tmin, inf);
      EXPECT_EQ(vrell::spheres_vs_linear_dispatch(o, dir, k, tmin, store), want) << int(value);
    }
    EXPECT_TRUE(vrell::spheres_vs_linear_dispatch(o, dir, k, -inf, store)) << int(value);   // (-3, 0, 0) on the line
    EXPECT_FALSE(vrell::spheres_vs_linear_dispatch(o, dir, k, 0.0f, store)) << int(value);  // behind the ray
    for (float radius : {1.9f, 2.0f, 2.1f}) {
      EXPECT_EQ(vrell::points_vs_linear_dispatch(x, y, z, 3, o, dir, k, radius, 0.0f, inf),
                vrell::points_vs_linear_scalar(x, y, z, 3, o, dir, k, radius, 0.0f, inf))
          << int(value);
      // This axis runs from (48, 2, 0) to (52, 2, 0), through the second point, and 1 / 16 is the
      // reciprocal of its squared length.
      EXPECT_EQ(vrell::points_vs_capsule_dispatch(x, y, z, 3, {48, 2, 0}, {4, 0, 0}, 1.0f / 16, radius),
                vrell::points_vs_capsule_scalar(x, y, z, 3, {48, 2, 0}, {4, 0, 0}, 1.0f / 16, radius))
          << int(value);
    }
  }
}

TEST(SetDispatch, SpheresVsLinearChecksTheColumns) {
  vrell::SphereSoa s = store_of({{{0, 0, 0}, 1}});
  // The buffer changes size while the row count and stride stay, so the columns no longer fit the
  // store, and the dispatcher must throw before a kernel reads them.
  s.buffer.resize(96);
  EXPECT_THROW(vrell::spheres_vs_linear_dispatch({0, 0, 0}, {1, 0, 0}, 1.0f, 0.0f, s), lanewright::InternalFault);
}

}  // namespace
