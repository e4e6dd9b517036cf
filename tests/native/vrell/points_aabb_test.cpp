// The bounding box of a cloud's points: both instances of every level against the scalar one,
// the values that decide the box (NaN, infinities, the zero pad of the tail), reads past the
// rows, and the dispatcher's empty answer, count arms and column checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "pointcloud/pointcloud.h"
#include "pointcloud/points_aabb.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::GuardedFloats;
using kelvanor_test::LevelInstances;
using lanewright::IsaLevel;
using vrell::Aabb;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::nan;

const LevelInstances<vrell::PointsAabb> defaults = {vrell::points_aabb_scalar, vrell::points_aabb_sse41,
                                                    vrell::points_aabb_avx, vrell::points_aabb_avx2,
                                                    vrell::points_aabb_avx512};
const LevelInstances<vrell::PointsAabb> twelves = {vrell::points_aabb_scalar, vrell::points_aabb_sse41_v12,
                                                   vrell::points_aabb_avx_v12, vrell::points_aabb_avx2_v12,
                                                   vrell::points_aabb_avx512_v12};

Aabb run(vrell::PointsAabb fn, const Columns& c) {
  Aabb box;
  const std::size_t n = c.size();
  fn(box, c.column(0), n, c.column(1), n, c.column(2), n);
  return box;
}

// Equal values: the same bits, except that a zero may carry either sign (the instances keep
// different ones of equal values).
bool same_bound(float a, float b) { return a == b || vrell_test::same_bits(a, b); }
bool same_box(const Aabb& a, const Aabb& b) {
  return same_bound(a.lo.x, b.lo.x) && same_bound(a.lo.y, b.lo.y) && same_bound(a.lo.z, b.lo.z) &&
         same_bound(a.hi.x, b.hi.x) && same_bound(a.hi.y, b.hi.y) && same_bound(a.hi.z, b.hi.z);
}
bool identical(const Aabb& a, const Aabb& b) {
  return vrell_test::same_bits(a.lo, b.lo) && vrell_test::same_bits(a.hi, b.hi);
}
std::string show(const Aabb& b) {
  return "(" + std::to_string(b.lo.x) + ", " + std::to_string(b.lo.y) + ", " + std::to_string(b.lo.z) + ")-(" +
         std::to_string(b.hi.x) + ", " + std::to_string(b.hi.y) + ", " + std::to_string(b.hi.z) + ")";
}

class PointsAabb : public kelvanor_test::LevelTest {};

// Random special values (kind 0), positive ordinary values, so a zero pad lane would become a
// bound (1), and ordinary values with a whole axis NaN (2); both instances of the level give the
// scalar box, and the two give the very same bits.
TEST_P(PointsAabb, BothInstancesMatchScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  kelvanor_test::FloatSource src(116 + unsigned(level()));
  int failures = 0;
  for (std::size_t n : kelvanor_test::edge_sizes(L)) {
    if (n == 0) continue;
    for (std::size_t misalign : {0, 1, 3})
      for (int kind = 0; kind < 3; ++kind) {
        Columns c(3, n, misalign);
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t a = 0; a < 3; ++a)
            c.column(a)[i] = kind == 0 ? src.next() : (kind == 2 && a == 1) ? nan : src.ordinary(1.0f, 9.0f);
        const Aabb want = run(vrell::points_aabb_scalar, c);
        const Aabb got = run(defaults.at(level()), c), got12 = run(twelves.at(level()), c);
        if (!same_box(got, want) || !identical(got12, got)) {
          ADD_FAILURE() << "n " << n << ", misalign " << misalign << ", kind " << kind << ": " << show(got)
                        << " and " << show(got12) << ", scalar " << show(want);
          if (++failures == 5) return;
        }
      }
  }
}

TEST_P(PointsAabb, DecidingValues) {
  KELVANOR_REQUIRE_LEVEL(level());
  struct Case {
    const char* what;
    std::vector<Vec3f> points;
    Aabb box;
  };
  const Case cases[] = {
      {"one point", {{1, -2, 3}}, {{1, -2, 3}, {1, -2, 3}}},
      {"NaN ignored on its axis only", {{nan, 5, 5}, {1, nan, 2}, {3, 4, nan}}, {{1, 4, 2}, {3, 5, 5}}},
      {"an axis of NaN only", {{nan, 1, 1}, {nan, 2, 2}}, {{inf, 1, 1}, {-inf, 2, 2}}},
      {"infinities are values", {{inf, -inf, 0}, {1, 1, 1}}, {{1, -inf, 0}, {inf, 1, 1}}},
  };
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (const Case& c : cases)
    for (std::size_t copies : {std::size_t(1), L + 1, 2 * L + 3}) {
      // Repeating the points changes nothing; the last group is partial in general.
      const std::size_t n = c.points.size() * copies;
      GuardedFloats x(n), y(n), z(n);
      for (std::size_t i = 0; i < n; ++i) {
        const Vec3f& p = c.points[i % c.points.size()];
        x.data()[i] = p.x, y.data()[i] = p.y, z.data()[i] = p.z;
      }
      for (const auto* set : {&defaults, &twelves}) {
        Aabb box;
        set->at(level())(box, x.data(), n, y.data(), n, z.data(), n);
        EXPECT_TRUE(identical(box, c.box)) << c.what << ", n " << n << ": " << show(box);
      }
    }
}

TEST_P(PointsAabb, ShortColumnsAreAnInternalFault) {
  KELVANOR_REQUIRE_LEVEL(level());
  float c[4] = {0};
  Aabb box;
  EXPECT_THROW(defaults.at(level())(box, c, 4, c, 3, c, 4), lanewright::InternalFault);
  EXPECT_THROW(twelves.at(level())(box, c, 4, c, 4, c, 2), lanewright::InternalFault);
}

KELVANOR_INSTANTIATE_LEVELS(PointsAabb);

vrell::Pointcloud cloud_of(const std::vector<Vec3f>& points) {
  return std::get<vrell::Pointcloud>(vrell::pointcloud_new(points, 0.0f, inf, 0.25f));
}

TEST(PointsAabbDispatch, AnEmptyCloudIsTheZeroBoxWithoutProbing) {
  lanewright_test::DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  EXPECT_TRUE(identical(vrell::points_aabb_dispatch(vrell::Pointcloud{}), Aabb{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_TRUE(identical(vrell::points_aabb_dispatch(cloud_of({})), Aabb{{0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
}

// Every level and count the dispatcher can meet gives the box of the points (the point radius
// is not in it).
TEST(PointsAabbDispatch, EveryLevelAndCountGivesTheBox) {
  lanewright_test::DispatchState saved;
  std::vector<Vec3f> points;
  for (int i = 0; i < 45; ++i) points.push_back({float(i % 7) + 1, -float(i % 5), float(i) * 0.5f});
  const vrell::Pointcloud cloud = cloud_of(points);
  const Aabb want{{1, -4, 0}, {7, 0, 22}};
  for (std::uint8_t level : {1, 2, 3, 4, 5, 6})
    for (std::uint8_t count : {1, 8, 12, 16, 40}) {
      if (level <= 5 && !kelvanor_test::level_supported(IsaLevel(level))) continue;
      saved.set(IsaLevel(level), count);
      EXPECT_TRUE(same_box(vrell::points_aabb_dispatch(cloud), want)) << int(level) << ", count " << int(count);
    }
}

TEST(PointsAabbDispatch, CorruptedStoresAreInternalFaults) {
  vrell::Pointcloud short_buffer = cloud_of({{1, 2, 3}});
  short_buffer.spheres.buffer.resize(64);  // the z column ends past the buffer
  vrell::Pointcloud count_past_stride = cloud_of({{1, 2, 3}});
  count_past_stride.spheres.count = 100;  // the y column ends past the buffer
  for (const vrell::Pointcloud* c : {&short_buffer, &count_past_stride})
    EXPECT_THROW(vrell::points_aabb_dispatch(*c), lanewright::InternalFault);
  vrell::Pointcloud short_r = cloud_of({{1, 2, 3}});
  short_r.spheres.buffer.resize(96);  // only the unread r column is cut
  EXPECT_TRUE(identical(vrell::points_aabb_dispatch(short_r), Aabb{{1, 2, 3}, {1, 2, 3}}));
}

}  // namespace
