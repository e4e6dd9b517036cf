// The search tree's query: the answers the layout decides (empty trees, NaN, negative reach,
// range-dependent answers, centres on a split), the dispatch bytes, and trees whose offsets
// leave their columns.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <variant>
#include <vector>

#include "dispatch_state.h"
#include "pointcloud/capt.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using lanewright::IsaLevel;
using vrell::CaptTree;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::nan;

CaptTree build(const std::vector<Vec3f>& points, float r_min, float r_max, float r_point = 0.0f) {
  return std::get<CaptTree>(vrell::capt_build(points, r_min, r_max, r_point));
}

TEST(CaptQuery, TreesWithoutPointsAnswerFalse) {
  const CaptTree empty = build({}, 0.0f, inf);
  const CaptTree zero{};  // an all-zero record: no leaves at all
  for (const CaptTree* t : {&empty, &zero})
    for (const Vec3f q : {Vec3f{0, 0, 0}, Vec3f{inf, inf, inf}, Vec3f{-1e30f, 5, nan}})
      for (float r : {0.0f, 1e30f, inf}) EXPECT_FALSE(vrell::capt_query_sphere(*t, q, r));
}

TEST(CaptQuery, NaNAnswersFalseAndANegativeReachIsSquared) {
  const CaptTree t = build({{0, 0, 0}, {10, 0, 0}}, 0.0f, inf, 1.0f);
  EXPECT_TRUE(vrell::capt_query_sphere(t, {2, 0, 0}, 1.0f));
  EXPECT_FALSE(vrell::capt_query_sphere(t, {2, 0, 0}, 0.99f));
  EXPECT_FALSE(vrell::capt_query_sphere(t, {nan, 0, 0}, 100.0f));
  EXPECT_FALSE(vrell::capt_query_sphere(t, {0, 0, nan}, 100.0f));
  EXPECT_FALSE(vrell::capt_query_sphere(t, {0, 0, 0}, nan));
  EXPECT_TRUE(vrell::capt_query_sphere(t, {2, 0, 0}, -3.0f));  // (-3 + 1)^2 = 4
  EXPECT_FALSE(vrell::capt_query_sphere(t, {2.5f, 0, 0}, -3.0f));
  const CaptTree nan_radius = build({{0, 0, 0}}, 0.0f, inf, nan);
  EXPECT_FALSE(vrell::capt_query_sphere(nan_radius, {0, 0, 0}, 1.0f));
}

TEST(CaptQuery, AReachBeyondTheRangeMayMissButNeverInvents) {
  // The point (0, 0, 0) lies 1.6 from the centre, in the upper leaf's cell.
  const std::vector<Vec3f> points = {{0, 0, 0}, {3, 5, 0}};
  EXPECT_TRUE(vrell::capt_query_sphere(build(points, 0.0f, 3.0f), {1.6f, 0, 0}, 2.0f));
  EXPECT_FALSE(vrell::capt_query_sphere(build(points, 0.0f, 0.5f), {1.6f, 0, 0}, 2.0f));
  EXPECT_FALSE(vrell::capt_query_sphere(build(points, 0.0f, 3.0f), {1.6f, 0, 0}, 1.5f));
}

TEST(CaptQuery, ACentreOnASplitDescendsToTheUpperLeaf) {
  // Split x = 1; each leaf affords only its own point. The lower point is in reach of (1, 0, 0),
  // the upper one is not, so the answer shows which leaf the centre reached.
  const CaptTree t = build({{0, 0, 0}, {2, 1, 0}}, 0.0f, 0.1f);
  ASSERT_EQ(t.tests, (std::vector<float>{1.0f}));
  EXPECT_FALSE(vrell::capt_query_sphere(t, {1.0f, 0, 0}, 1.0f));
  EXPECT_TRUE(vrell::capt_query_sphere(t, {std::nextafter(1.0f, 0.0f), 0, 0}, 1.0f));
}

TEST(CaptQuery, ABoxRejectionReadsNeitherDispatchByte) {
  lanewright_test::DispatchState saved;
  const CaptTree t = build({{0, 0, 0}, {4, 0, 0}}, 0.0f, inf);
  saved.set(IsaLevel::unprobed, 0);
  EXPECT_FALSE(vrell::capt_query_sphere(t, {100, 0, 0}, 1.0f));
  EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
  EXPECT_TRUE(vrell::capt_query_sphere(t, {0.5f, 0, 0}, 1.0f));
  const IsaLevel level = lanewright::cached_isa_level.load();
  EXPECT_NE(level, IsaLevel::unprobed);
  const bool simd = level >= IsaLevel::sse41 && level <= IsaLevel::avx512;
  EXPECT_EQ(lanewright::accumulator_count.load() != 0, simd);
}

// The box test against any box a stored state may hold (reversed, NaN, infinite bounds,
// signed zeros): the centre clamped per axis (lo where q < lo, else hi where hi < q, else q)
// rejects exactly when (dx^2 + dy^2) + dz^2 > rsq. The leaf's own row is the centre itself,
// so whatever the box lets through hits unless rsq or the centre is not finite.
TEST(CaptQuery, TheBoxTestClampsTheCentreIntoAnyBox) {
  CaptTree t = build({{0, 0, 0}}, 0.0f, inf);
  std::mt19937 rng(1109);
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.5f, inf, -inf, nan, 1e30f, -3.0f};
  const auto pick = [&] { return values[rng() % std::size(values)]; };
  const auto clamped = [](float q, float lo, float hi) { return q < lo ? lo : (hi < q ? hi : q); };
  for (int i = 0; i < 20000; ++i) {
    const Vec3f q{pick(), pick(), pick()};
    const float r = std::abs(pick());
    t.aabbs[0] = {{pick(), pick(), pick()}, {pick(), pick(), pick()}};
    for (int c = 0; c < 3; ++c) (c == 0 ? t.afforded[0] : c == 1 ? t.afforded[1] : t.afforded[2]).data()[0] = (&q.x)[c];
    const Vec3f& lo = t.aabbs[0].lo;
    const Vec3f& hi = t.aabbs[0].hi;
    const float dx = q.x - clamped(q.x, lo.x, hi.x), dy = q.y - clamped(q.y, lo.y, hi.y), dz = q.z - clamped(q.z, lo.z, hi.z);
    const bool rejected = (dx * dx + dy * dy) + dz * dz > r * r;
    bool row_hits = false;  // the leaf's rows: q, then seven filler rows at +inf
    for (const Vec3f& p : {q, Vec3f{inf, inf, inf}}) {
      const float ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
      row_hits = row_hits || (ex * ex + ey * ey) + ez * ez <= r * r;
    }
    EXPECT_EQ(vrell::capt_query_sphere(t, q, r), !rejected && row_hits)
        << q.x << " " << q.y << " " << q.z << " r " << r << ", box " << lo.x << " " << lo.y << " " << lo.z << " / "
        << hi.x << " " << hi.y << " " << hi.z;
  }
}

TEST(CaptQuery, RowOffsetsOutsideTheColumnsAreInternalFaults) {
  CaptTree t = build({{0, 0, 0}, {4, 0, 0}}, 0.0f, inf);
  CaptTree beyond = t;
  beyond.starts[2] = 40;
  CaptTree reversed = t;
  reversed.starts[1] = 20;
  CaptTree few_starts = t;
  few_starts.starts.pop_back();
  CaptTree few_boxes = t;
  few_boxes.aabbs.pop_back();
  for (const CaptTree* bad : {&beyond, &reversed, &few_starts, &few_boxes})
    EXPECT_THROW(vrell::capt_query_sphere(*bad, {4, 0, 0}, 1.0f), lanewright::InternalFault);
}

}  // namespace
