// The point search tree's build: the small trees whose layout is known in full, every array of
// built trees against a straightforward build by the rules, non-finite input, the row total
// checked before the columns exist or, for an unbounded range, before the points are copied,
// the peak memory checked against the room before anything large is allocated, and an
// allocation refused after the check, once the peak is known and before.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "pointcloud/capt.h"
#include "vrell_test_util.h"

namespace {

using vrell::Aabb;
using vrell::CaptError;
using vrell::CaptFailure;
using vrell::CaptTree;
using vrell::Vec3f;
using vrell_test::cap_address_space;
using vrell_test::inf;
using vrell_test::nan;
using vrell_test::same_bits;

CaptTree build_ok(const std::vector<Vec3f>& points, float r_min, float r_max, float r_point = 0.0f) {
  auto built = vrell::capt_build(points, r_min, r_max, r_point);
  if (auto* f = std::get_if<CaptFailure>(&built)) {
    ADD_FAILURE() << vrell::capt_failure_message(*f);
    return {};
  }
  return std::move(std::get<CaptTree>(built));
}

Vec3f row(const CaptTree& t, std::size_t i) {
  return {t.afforded[0].data()[i], t.afforded[1].data()[i], t.afforded[2].data()[i]};
}

std::vector<Vec3f> leaf_rows(const CaptTree& t, std::size_t j) {
  std::vector<Vec3f> rows;
  for (std::size_t i = t.starts[j]; i < t.starts[j + 1]; ++i) rows.push_back(row(t, i));
  return rows;
}

const Vec3f filler{inf, inf, inf};

std::vector<Vec3f> with_filler(std::vector<Vec3f> rows) {
  while (rows.size() % 8 != 0) rows.push_back(filler);
  return rows;
}

void expect_rows(const std::vector<Vec3f>& got, const std::vector<Vec3f>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(same_bits(got[i], want[i])) << what << ", row " << i;
}

void expect_box(const Aabb& got, Vec3f lo, Vec3f hi, const std::string& what) {
  EXPECT_TRUE(same_bits(got.lo, lo) && same_bits(got.hi, hi)) << what;
}

TEST(CaptBuild, NoPointsIsOneEmptyLeafAtInfinity) {
  const CaptTree t = build_ok({}, 0.0f, inf);
  EXPECT_TRUE(t.tests.empty());
  ASSERT_EQ(t.aabbs.size(), 1u);
  expect_box(t.aabbs[0], filler, filler, "box");
  EXPECT_EQ(t.starts, (std::vector<std::uint32_t>{0, 0}));
  for (const auto& c : t.afforded) EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(t.lanes_log2, 3u);
}

TEST(CaptBuild, OnePointIsOneLeafOfEightRows) {
  const Vec3f p{1.5f, -2.0f, 3.0f};
  const CaptTree t = build_ok({p}, 0.0f, inf, 0.25f);
  EXPECT_TRUE(t.tests.empty());
  expect_box(t.aabbs[0], p, p, "box");
  EXPECT_EQ(t.starts, (std::vector<std::uint32_t>{0, 8}));
  expect_rows(leaf_rows(t, 0), with_filler({p}), "rows");
  EXPECT_EQ(t.r_point, 0.25f);
  for (const auto& c : t.afforded) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.data()) % 32, 0u);
}

TEST(CaptBuild, ThreePointsPadTheLastLeaf) {
  const CaptTree t = build_ok({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 0.0f, inf);
  ASSERT_EQ(t.tests.size(), 3u);
  EXPECT_EQ(t.tests[2], inf);  // the root's upper child splits (2, 2, 2) from the padding
  expect_box(t.aabbs[3], filler, filler, "padding leaf");
  EXPECT_EQ(t.starts[3], t.starts[4]);
}

TEST(CaptBuild, TwoPointsAffordEachOtherOnlyWithinReach) {
  const Vec3f a{0, 0, 0}, b{2, 0, 0};
  const CaptTree wide = build_ok({a, b}, 0.0f, 3.0f);
  EXPECT_EQ(wide.tests, (std::vector<float>{1.0f}));
  EXPECT_EQ(wide.starts, (std::vector<std::uint32_t>{0, 8, 16}));
  expect_rows(leaf_rows(wide, 0), with_filler({a, b}), "wide leaf 0");
  expect_rows(leaf_rows(wide, 1), with_filler({b, a}), "wide leaf 1");
  for (const Aabb& box : wide.aabbs) expect_box(box, a, b, "wide box");

  const CaptTree narrow = build_ok({a, b}, 0.0f, 0.5f);
  EXPECT_EQ(narrow.starts, (std::vector<std::uint32_t>{0, 8, 16}));
  expect_rows(leaf_rows(narrow, 0), with_filler({a}), "narrow leaf 0");
  expect_rows(leaf_rows(narrow, 1), with_filler({b}), "narrow leaf 1");
  expect_box(narrow.aabbs[0], a, a, "narrow box 0");
  expect_box(narrow.aabbs[1], b, b, "narrow box 1");
}

// ---- A straightforward build by the rules, compared bit for bit ----------------------------

// The tree the rules make, step by step: the padded array partitioned by the same selection,
// every node's candidate list copied out in full, each leaf's rows and box appended point by
// point.
struct Reference {
  std::vector<Vec3f> points;  // the padded array, partitioned in place
  float rmin2, r_max;
  std::vector<float> tests;
  std::vector<std::vector<Vec3f>> rows;  // per leaf, without filler
  std::vector<Aabb> boxes;

  static float at(const Vec3f& p, unsigned k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }
  static float& at(Vec3f& p, unsigned k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

  struct Cell {
    Vec3f lo{-inf, -inf, -inf}, hi{inf, inf, inf};
  };

  bool small(const Cell& c) const {
    const float dx = c.hi.x - c.lo.x, dy = c.hi.y - c.lo.y, dz = c.hi.z - c.lo.z;
    return rmin2 >= (dx * dx + dy * dy) + dz * dz;
  }

  void partition(std::size_t i, unsigned k, std::size_t begin, std::size_t end) {
    if (end - begin == 1) return;
    const std::size_t mid = begin + (end - begin) / 2;
    std::nth_element(points.begin() + std::ptrdiff_t(begin), points.begin() + std::ptrdiff_t(mid),
                     points.begin() + std::ptrdiff_t(end),
                     [k](const Vec3f& a, const Vec3f& b) { return at(a, k) < at(b, k); });
    float m = -inf;
    for (std::size_t p = begin; p < mid; ++p) m = at(points[p], k) > m ? at(points[p], k) : m;
    tests[i] = (m + at(points[mid], k)) * 0.5f;
    partition(2 * i + 1, (k + 1) % 3, begin, mid);
    partition(2 * i + 2, (k + 1) % 3, mid, end);
  }

  void node(std::size_t i, unsigned k, std::size_t begin, std::size_t end, const std::vector<Vec3f>& candidates,
            const Cell& cell) {
    if (end - begin == 1) return leaf(begin, candidates, cell);
    const std::size_t mid = begin + (end - begin) / 2;
    const float t = tests[i];
    Cell lower = cell, upper = cell;
    at(lower.hi, k) = t;
    at(upper.lo, k) = t;
    std::vector<Vec3f> lower_list, upper_list;
    if (!small(lower)) {
      for (const Vec3f& q : candidates)
        if (at(q, k) <= t + r_max) lower_list.push_back(q);
      for (std::size_t m = mid; m < end; ++m)
        if (at(points[m], k) <= t + r_max) lower_list.push_back(points[m]);
    }
    if (!small(upper)) {
      for (const Vec3f& q : candidates)
        if (at(q, k) >= t - r_max && (small(lower) || std::isfinite(at(q, k)))) upper_list.push_back(q);
      for (std::size_t m = begin; m < mid; ++m)
        if (std::isfinite(at(points[m], k)) && at(points[m], k) >= t - r_max) upper_list.push_back(points[m]);
    }
    node(2 * i + 1, (k + 1) % 3, begin, mid, lower_list, lower);
    node(2 * i + 2, (k + 1) % 3, mid, end, upper_list, upper);
  }

  void leaf(std::size_t j, const std::vector<Vec3f>& candidates, const Cell& cell) {
    const Vec3f p = points[j];
    boxes[j] = {p, p};
    if (!std::isfinite(p.x)) return;
    rows[j].push_back(p);
    float f[3];
    for (unsigned a = 0; a < 3; ++a) {
      const float l = at(cell.lo, a) - at(p, a), h = at(cell.hi, a) - at(p, a);
      f[a] = l * l > h * h ? l * l : h * h;
    }
    if (rmin2 >= (f[0] + f[1]) + f[2]) return;
    for (const Vec3f& q : candidates) {
      Aabb& b = boxes[j];
      for (unsigned a = 0; a < 3; ++a) {
        if (at(b.lo, a) > at(q, a)) at(b.lo, a) = at(q, a);
        if (at(q, a) > at(b.hi, a)) at(b.hi, a) = at(q, a);
      }
      rows[j].push_back(q);
    }
  }
};

// Every array of the built tree against the reference: split values, boxes, row offsets and
// the three columns, bit for bit.
void expect_tree_as_the_rules_build_it(const std::vector<Vec3f>& input, float r_min, float r_max,
                                       const std::string& what) {
  const std::size_t L = input.size() < 2 ? 1 : std::bit_ceil(input.size());
  Reference ref{input, r_min * r_min, r_max, std::vector<float>(L - 1), std::vector<std::vector<Vec3f>>(L),
                std::vector<Aabb>(L)};
  ref.points.resize(L, filler);
  if (L > 1) ref.partition(0, 0, 0, L);
  ref.node(0, 0, 0, L, {}, {});
  std::vector<std::uint32_t> starts{0};
  std::vector<Vec3f> rows;
  for (const auto& leaf : ref.rows) {
    for (const Vec3f& r : leaf.empty() ? leaf : with_filler(leaf)) rows.push_back(r);
    starts.push_back(std::uint32_t(rows.size()));
  }

  const CaptTree t = build_ok(input, r_min, r_max, 0.5f);
  ASSERT_EQ(t.tests.size(), L - 1) << what;
  for (std::size_t i = 0; i + 1 < L; ++i) ASSERT_TRUE(same_bits(t.tests[i], ref.tests[i])) << what << ", node " << i;
  ASSERT_EQ(t.starts, starts) << what;
  ASSERT_EQ(t.aabbs.size(), L) << what;
  for (std::size_t j = 0; j < L; ++j)
    ASSERT_TRUE(same_bits(t.aabbs[j].lo, ref.boxes[j].lo) && same_bits(t.aabbs[j].hi, ref.boxes[j].hi))
        << what << ", box of leaf " << j;
  for (const auto& c : t.afforded) ASSERT_EQ(c.size(), rows.size()) << what;
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_TRUE(same_bits(row(t, i), rows[i])) << what << ", row " << i;
  EXPECT_EQ(t.r_point, 0.5f);
  EXPECT_EQ(t.lanes_log2, 3u);
}

std::vector<Vec3f> cloud(int kind, std::size_t n, std::mt19937& rng) {
  std::vector<Vec3f> points;
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::normal_distribution<float> g(0.0f, 0.05f);
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: points.push_back({u(rng), u(rng), u(rng)}); break;
      case 1: {  // clusters around four centres
        const float c = float(i % 4) * 0.5f - 0.75f;
        points.push_back({c + g(rng), -c + g(rng), g(rng)});
        break;
      }
      case 2:  // a coarse grid: equal coordinates on every axis, duplicate points
        points.push_back({float(rng() % 4) * 0.25f, float(rng() % 3) * 0.25f, float(rng() % 2) * 0.25f});
        break;
      case 3: {  // signed zeros: boxes whose zero bounds keep the sign of the first zero row
        const float x[] = {0.0f, -0.0f, 0.25f}, y[] = {-0.0f, 0.0f, -0.5f};
        points.push_back({x[rng() % 3], y[rng() % 3], u(rng) * 1e-30f});
        break;
      }
      default:  // coordinates near the f32 limit: split sums overflow
        points.push_back({u(rng) * 3.4e38f, u(rng) > 0 ? 3.3e38f : -3.3e38f, u(rng)});
    }
  }
  return points;
}

// Sizes around the block of sixteen leaves, padded and unpadded; ranges that cut nothing,
// keep every leaf to its own point, cut whole subtrees in and out of a block's list, reach
// padding, or are NaN, negative or reversed.
TEST(CaptBuild, EveryBitAsTheRulesBuildIt) {
  std::mt19937 rng(1108);
  const float ranges[][2] = {{0.0f, inf}, {0.0f, 0.3f},  {0.1f, 0.5f},  {-0.2f, 0.4f}, {0.5f, 0.1f}, {0.0f, nan},
                             {nan, 0.6f}, {0.0f, -0.1f}, {inf, inf},    {0.02f, 1e38f}, {0.3f, inf}, {0.0f, 1.2f},
                             {0.0f, 0.05f}};
  for (int kind = 0; kind < 5; ++kind)
    for (std::size_t n : {0, 1, 2, 3, 5, 8, 15, 16, 17, 33, 100, 257, 600, 1500})
      for (const auto& r : ranges)
        expect_tree_as_the_rules_build_it(cloud(kind, n, rng), r[0], r[1],
                                          "kind " + std::to_string(kind) + ", n " + std::to_string(n) + ", range (" +
                                              std::to_string(r[0]) + ", " + std::to_string(r[1]) + ")");
}

// Larger clouds: lists deep enough to hold whole subtrees of more than a block's worth of
// points, and a range whose leaves keep their own point alone under cells that take long
// lists, so that the selections are made again for the writing walk instead of being kept.
TEST(CaptBuild, LargerCloudsAsTheRulesBuildThem) {
  std::mt19937 rng(6108);
  const std::pair<std::size_t, std::array<float, 2>> cases[] = {
      {5000, {0.05f, 0.2f}}, {6000, {0.0f, 0.9f}}, {3000, {0.0f, inf}}, {40000, {0.16f, 0.3f}}};
  for (const auto& [n, r] : cases)
    expect_tree_as_the_rules_build_it(cloud(0, n, rng), r[0], r[1], "n " + std::to_string(n));
}

TEST(CaptBuild, NonFiniteCoordinatesAnywhereFail) {
  for (float bad : {nan, inf, -inf})
    for (std::size_t at = 0; at < 9; ++at) {
      std::vector<Vec3f> points(3, Vec3f{1, 2, 3});
      (&points[at / 3].x)[at % 3] = bad;
      const auto built = vrell::capt_build(points, 0.0f, inf, 0.0f);
      ASSERT_TRUE(std::holds_alternative<CaptFailure>(built)) << bad << " at " << at;
      EXPECT_EQ(std::get<CaptFailure>(built).error, CaptError::NonFinite);
    }
}

TEST(CaptBuild, ErrorsNameTheirVariant) {
  EXPECT_EQ(vrell::capt_error_debug(CaptError::TooManyPoints), "TooManyPoints");
  EXPECT_EQ(vrell::capt_error_debug(CaptError::NonFinite), "NonFinite");
  EXPECT_EQ(vrell::capt_error_debug(CaptError::InvalidLaneCount), "InvalidLaneCount");
  EXPECT_EQ(vrell::capt_failure_message({CaptError::NonFinite}), "cannot build the point search tree: NonFinite");
  EXPECT_EQ(vrell::capt_failure_message({CaptError::TooManyPoints, 5000000000u}),
            "cannot build the point search tree: TooManyPoints (it would need 5000000000 afforded rows, at most "
            "4294967295 fit)");
  EXPECT_EQ(vrell::capt_failure_message({CaptError::TooManyPoints, 5000000000u, true}),
            "cannot build the point search tree: TooManyPoints (it would need at least 5000000000 afforded rows, "
            "at most 4294967295 fit)");
}

// With the default range every leaf affords every point, so 200 000 points need about 4e10
// rows (some 480 GB of columns). The build must refuse them from the count, with the partition
// as its only memory: the child runs with its address space capped at 1 GiB above its current
// size, and exits 0 when the build failed with TooManyPoints and a plausible row figure.
[[noreturn]] void build_default_range_under_a_cap(const std::vector<Vec3f>& points) {
  cap_address_space(rlim_t(1) << 30);
  const auto built = vrell::capt_build(points, 0.0f, inf, 0.0f);
  const auto* failure = std::get_if<CaptFailure>(&built);
  const std::uint64_t n = points.size(), leaves = 262144;
  const bool ok = failure != nullptr && failure->error == CaptError::TooManyPoints &&
                  failure->rows_needed >= n * n && failure->rows_needed <= n * leaves;
  std::_Exit(ok ? 0 : 1);
}

TEST(CaptBuild, ATreeTooLargeIsRefusedBeforeItsColumnsExist) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap does not combine with AddressSanitizer's shadow memory";
#endif
  std::mt19937 rng(200000);
  const std::vector<Vec3f> points = cloud(0, 200000, rng);
  EXPECT_EXIT(build_default_range_under_a_cap(points), ::testing::ExitedWithCode(0), "");
}

// With an unbounded range the rows are refused from the point count alone; the bound holds for
// any finite cloud of moderate coordinates, the degenerate ones included (identical points
// leave every inner leaf its own point alone and only the leaves at the cloud's edge long).
TEST(CaptBuild, TheUnboundedRowCountIsALowerBound) {
  std::mt19937 rng(7108);
  for (int kind = 0; kind < 4; ++kind)
    for (std::size_t n : {1, 2, 5, 17, 100, 1000, 3000}) {
      const std::vector<Vec3f> points = kind == 3 ? std::vector<Vec3f>(n, Vec3f{0.5f, 0.5f, 0.5f}) : cloud(kind, n, rng);
      for (float r_min : {0.0f, 0.3f, nan}) {
        const std::uint64_t bound = vrell::capt_unbounded_rows(n, r_min, inf);
        EXPECT_GE(bound, n) << kind << ", " << n;
        EXPECT_LE(bound, build_ok(points, r_min, inf).starts.back()) << kind << ", " << n << ", " << r_min;
      }
    }
  EXPECT_EQ(vrell::capt_unbounded_rows(1000, 0.0f, 1e38f), 0u);  // a bounded range
  EXPECT_EQ(vrell::capt_unbounded_rows(1000, 2e19f, inf), 0u);   // r_min^2 is +inf: every cell small
  EXPECT_EQ(vrell::capt_unbounded_rows(1000, inf, inf), 0u);
}

// The refusal reads the points once and copies nothing; a non-finite point still says
// NonFinite, and a coordinate large enough for a split sum to overflow leaves the refusal to
// the count.
TEST(CaptBuild, TheUnboundedRefusalReadsThePointsOnce) {
  const std::uint64_t n = 100000000;
  const auto point = [](std::uint64_t at, Vec3f odd_point) {
    return [=](std::uint64_t i) { return i == at ? odd_point : Vec3f{0.5f, -1.0f, 2.0f}; };
  };
  const auto refused = vrell::capt_refusal(n, 0.0f, inf, point(n, {}));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->error, CaptError::TooManyPoints);
  EXPECT_TRUE(refused->rows_at_least);
  EXPECT_EQ(refused->rows_needed, vrell::capt_unbounded_rows(n, 0.0f, inf));
  EXPECT_GT(refused->rows_needed, vrell::kCaptMaxRows);
  EXPECT_EQ(vrell::capt_refusal(n, 0.0f, inf, point(n - 1, {0, 0, nan}))->error, CaptError::NonFinite);
  EXPECT_FALSE(vrell::capt_refusal(n, 0.0f, inf, point(7, {0, 3e38f, 0})).has_value());
  EXPECT_FALSE(vrell::capt_refusal(n, 0.0f, 10.0f, point(n, {})).has_value());
  const auto too_many = vrell::capt_refusal(vrell::kCaptMaxPoints + 1, 0.0f, 1.0f, point(0, {0, 0, 0}));
  ASSERT_TRUE(too_many.has_value());
  EXPECT_EQ(too_many->rows_needed, (vrell::kCaptMaxPoints + 1) * 8);
  EXPECT_FALSE(too_many->rows_at_least);
}

// The build of a cloud that the unbounded bound refuses allocates nothing: it runs with its
// address space capped at 16 MiB above its size, a third of what one copy of the points takes.
[[noreturn]] void build_unbounded_under_a_cap(const std::vector<Vec3f>& points) {
  cap_address_space(rlim_t(1) << 24);
  const auto built = vrell::capt_build(points, 0.0f, inf, 0.0f);
  const auto* failure = std::get_if<CaptFailure>(&built);
  std::_Exit(failure != nullptr && failure->error == CaptError::TooManyPoints && failure->rows_at_least ? 0 : 1);
}

TEST(CaptBuild, AnUnboundedTreeTooLargeIsRefusedBeforeThePointsAreCopied) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap does not combine with AddressSanitizer's shadow memory";
#endif
  const std::vector<Vec3f> points(4000000, Vec3f{0.25f, 0.5f, 0.75f});
  EXPECT_EXIT(build_unbounded_under_a_cap(points), ::testing::ExitedWithCode(0), "");
}

// ---- The memory room ------------------------------------------------------------------------

// A room of room_bytes that counts its reads.
int room_reads = 0;
std::uint64_t room_bytes = 0;
vrell::MemoryRoom counted_room() {
  ++room_reads;
  return {room_bytes, false};
}

std::variant<CaptTree, CaptFailure> build_in_room(const std::vector<Vec3f>& points, float r_min, float r_max,
                                                  std::uint64_t bytes) {
  room_reads = 0;
  room_bytes = bytes;
  lanewright::PollMeter never;
  return vrell::capt_build(points, r_min, r_max, 0.0f, never, counted_room);
}

// The bytes of a tree's own arrays.
std::uint64_t tree_bytes(const CaptTree& t) {
  return 3 * std::uint64_t(t.afforded[0].size()) * 4 + t.aabbs.size() * sizeof(Aabb) + t.starts.size() * 4 +
         t.tests.size() * 4;
}

// 3000 points with the default range: a tree of some 110 MB, beyond the size that reads no room.
std::vector<Vec3f> default_range_cloud() {
  std::mt19937 rng(3000);
  return cloud(0, 3000, rng);
}

// The peak is refused with the bytes it needs, more than the tree's own arrays and less than
// twice them; a room of exactly that many bytes builds the same tree as an unlimited one, and
// the room is read once. A build below kCaptUncheckedBytes never reads it.
TEST(CaptBuild, APeakBeyondTheRoomIsRefusedAndOneWithinItBuilt) {
  const std::vector<Vec3f> points = default_range_cloud();
  const CaptTree full = build_ok(points, 0.0f, inf);
  ASSERT_GT(tree_bytes(full), vrell::kCaptUncheckedBytes);

  const auto refused = build_in_room(points, 0.0f, inf, tree_bytes(full));
  ASSERT_TRUE(std::holds_alternative<CaptFailure>(refused));
  const CaptFailure& f = std::get<CaptFailure>(refused);
  EXPECT_EQ(f.error, CaptError::OutOfMemory);
  EXPECT_FALSE(f.bytes_at_least);
  EXPECT_GT(f.bytes_needed, tree_bytes(full));
  EXPECT_LT(f.bytes_needed, 2 * tree_bytes(full));
  // The room is the build's whole: what it was told was left, and what it held when it asked.
  EXPECT_GT(f.room.bytes, tree_bytes(full));
  EXPECT_LT(f.room.bytes, f.bytes_needed);
  EXPECT_EQ(f.r_min, 0.0f);
  EXPECT_EQ(f.r_max, inf);
  EXPECT_EQ(room_reads, 1);

  const auto built = build_in_room(points, 0.0f, inf, f.bytes_needed - (f.room.bytes - tree_bytes(full)));
  ASSERT_TRUE(std::holds_alternative<CaptTree>(built));
  const CaptTree& t = std::get<CaptTree>(built);
  EXPECT_EQ(t.starts, full.starts);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(std::memcmp(t.afforded[c].data(), full.afforded[c].data(), full.afforded[c].size() * 4), 0) << c;
  EXPECT_EQ(room_reads, 1);

  std::mt19937 rng(100);
  EXPECT_TRUE(std::holds_alternative<CaptTree>(build_in_room(cloud(0, 100, rng), 0.0f, inf, 0)));
  EXPECT_EQ(room_reads, 0);
}

// The refusals that come first stay: a NaN, and too many rows by the unbounded bound or by the
// count, whatever the room. Arrays too large to count the rows in are refused before the count,
// with the bytes they need at least.
TEST(CaptBuild, TheRoomIsAskedAfterTheRowRefusals) {
  std::mt19937 rng(200000);
  std::vector<Vec3f> many = cloud(0, 200000, rng);
  EXPECT_EQ(std::get<CaptFailure>(build_in_room(many, 0.0f, inf, 0)).error, CaptError::TooManyPoints);
  many[7] = {0.0f, 3e38f, 0.0f};  // the unbounded bound leaves the refusal to the count
  const auto counted = build_in_room(many, 0.0f, inf, 0);
  EXPECT_EQ(std::get<CaptFailure>(counted).error, CaptError::TooManyPoints);
  EXPECT_FALSE(std::get<CaptFailure>(counted).rows_at_least);
  many[7] = {0.0f, nan, 0.0f};
  EXPECT_EQ(std::get<CaptFailure>(build_in_room(many, 0.0f, inf, 0)).error, CaptError::NonFinite);

  const std::vector<Vec3f> wide(std::size_t{1} << 22, Vec3f{0.5f, 0.5f, 0.5f});
  const auto refused = build_in_room(wide, 0.0f, 0.01f, 1 << 20);
  ASSERT_TRUE(std::holds_alternative<CaptFailure>(refused));
  const CaptFailure& f = std::get<CaptFailure>(refused);
  EXPECT_EQ(f.error, CaptError::OutOfMemory);
  EXPECT_TRUE(f.bytes_at_least);
  EXPECT_GT(f.bytes_needed, wide.size() * sizeof(Vec3f));  // the padded points by axis and more
  EXPECT_EQ(f.room.bytes, 1u << 20);
}

TEST(CaptBuild, OutOfMemoryTellsTheBytesTheRoomAndTheRange) {
  const auto failure = [](std::uint64_t bytes, bool at_least, std::uint64_t room, bool address_space, float lo,
                          float hi) {
    CaptFailure f{CaptError::OutOfMemory};
    f.bytes_needed = bytes, f.bytes_at_least = at_least, f.room = {room, address_space}, f.r_min = lo, f.r_max = hi;
    return vrell::capt_failure_message(f);
  };
  const std::string tail = " sizes the tree: give it the reaches you will query with";
  EXPECT_EQ(failure(51271663616u, false, 25200000000u, false, 0.0f, inf),
            "cannot build the point search tree: it would need 51.3 GB, more than the 25.2 GB left of this "
            "machine's memory and swap; r_range=(0, inf)" + tail);
  EXPECT_EQ(failure(736400000u, true, 999999u, true, 0.0f, 0.02f),
            "cannot build the point search tree: it would need at least 736.4 MB, more than the 999999 bytes left "
            "under this process's address-space limit; r_range=(0, 0.02)" + tail);
  // A refused allocation: with the peak known, the peak against the room while it is the larger,
  // else the peak the allocation was toward; before, what was held and asked for beside the room.
  const auto refused = [](std::uint64_t peak, std::uint64_t held, std::uint64_t asked, std::uint64_t room) {
    CaptFailure f{CaptError::OutOfMemory};
    f.bytes_needed = peak, f.refused = true, f.bytes_held = held, f.bytes_asked = asked;
    f.room = {room, false}, f.r_min = 0.0f, f.r_max = inf;
    return vrell::capt_failure_message(f);
  };
  EXPECT_EQ(refused(110300000u, 0, 0, 64000000u),
            "cannot build the point search tree: it would need 110.3 MB, more than the 64.0 MB left of this "
            "machine's memory and swap; r_range=(0, inf)" + tail);
  EXPECT_EQ(refused(110300000u, 0, 0, 120000000u),
            "cannot build the point search tree: an allocation toward the 110.3 MB it would need was refused, "
            "with 120.0 MB left of this machine's memory and swap after it let go of its arrays; r_range=(0, inf)" +
                tail);
  EXPECT_EQ(refused(0, 73400000u, 33554432u, 104500000u),
            "cannot build the point search tree: an allocation of 33.6 MB beside the 73.4 MB it held was refused, "
            "with 104.5 MB left of this machine's memory and swap after it let go of them; r_range=(0, inf)" + tail);
  EXPECT_EQ(vrell::capt_error_debug(CaptError::OutOfMemory), "OutOfMemory");
}

// The figure is what the build takes: with the address space capped above it by 2 MiB (the
// heap's own bookkeeping) the build runs to its end with the room the OS gives (exit 0; 3 for
// an allocation that failed), and capped at half of it the build is refused (exit 0) with the
// limit's room.
[[noreturn]] void build_under_a_cap(const std::vector<Vec3f>& points, std::uint64_t figure, bool above) {
  cap_address_space(rlim_t(above ? figure + (std::uint64_t{2} << 20) : figure / 2));
  try {
    const auto built = vrell::capt_build(points, 0.0f, inf, 0.0f);
    const auto* f = std::get_if<CaptFailure>(&built);
    if (above) std::_Exit(f == nullptr ? 0 : 1);
    std::_Exit(f != nullptr && f->error == CaptError::OutOfMemory && f->room.address_space &&
                       f->room.bytes <= figure / 2 + (std::uint64_t{1} << 20)
                   ? 0
                   : 1);
  } catch (const std::bad_alloc&) {
    std::_Exit(3);
  }
}

TEST(CaptBuild, ThePeakFigureHoldsUnderAnAddressSpaceCap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap does not combine with AddressSanitizer's shadow memory";
#endif
  const std::vector<Vec3f> points = default_range_cloud();
  const std::uint64_t figure = std::get<CaptFailure>(build_in_room(points, 0.0f, inf, 0)).bytes_needed;
  EXPECT_EXIT(build_under_a_cap(points, figure, true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(build_under_a_cap(points, figure, false), ::testing::ExitedWithCode(0), "");
}

// A room that the check finds ample (1 PiB, under an address-space limit) and that is then taken,
// as by another thread's build that passed its check at the same moment: every later read is the
// OS's.
vrell::MemoryRoom room_taken_after_the_check() {
  ++room_reads;
  return room_reads == 1 ? vrell::MemoryRoom{std::uint64_t{1} << 50, true} : vrell::memory_room();
}

// Under an address space capped `room` bytes above its size, the build allocates past the cap:
// exit 0 when it fails as the check fails (OutOfMemory, the peak's bytes more than the room read
// again, the limit's), 3 when the allocator's std::bad_alloc comes through with the room never
// read, 1 otherwise.
[[noreturn]] void build_in_a_taken_room(const std::vector<Vec3f>& points, std::uint64_t room) {
  cap_address_space(rlim_t(room));
  room_reads = 0;
  lanewright::PollMeter never;
  try {
    const auto built = vrell::capt_build(points, 0.0f, inf, 0.0f, never, room_taken_after_the_check);
    const auto* f = std::get_if<CaptFailure>(&built);
    const std::string text = f ? vrell::capt_failure_message(*f) : "";
    const bool as_the_check = f != nullptr && f->error == CaptError::OutOfMemory && room_reads == 2 &&
                              f->room.address_space && f->room.bytes <= room && f->bytes_needed > f->room.bytes &&
                              f->r_min == 0.0f && f->r_max == inf &&
                              text.starts_with("cannot build the point search tree: it would need ") &&
                              text.ends_with("left under this process's address-space limit; r_range=(0, inf) "
                                             "sizes the tree: give it the reaches you will query with");
    std::_Exit(as_the_check ? 0 : 1);
  } catch (const std::bad_alloc&) {
    std::_Exit(room_reads == 0 ? 3 : 1);
  }
}

// A room that the check finds ample (1 PiB, under an address-space limit) and that other work takes
// at that very moment: all but 1 MiB of what the limit leaves is mapped as the room is read. Every
// later read is the OS's.
vrell::MemoryRoom room_taken_at_the_check() {
  if (++room_reads > 1) return vrell::memory_room();
  rlimit limit{};
  std::size_t pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (getrlimit(RLIMIT_AS, &limit) != 0 || !f || std::fscanf(f, "%zu", &pages) != 1) std::_Exit(2);
  std::fclose(f);
  const std::uint64_t mapped = std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE)), spare = 1 << 20;
  if (limit.rlim_cur > mapped + spare &&
      mmap(nullptr, limit.rlim_cur - mapped - spare, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) ==
          MAP_FAILED)
    std::_Exit(2);
  return {std::uint64_t{1} << 50, true};
}

// The build of 30 000 points in a cube of side 2 with r_range (0, 0.2), under an address space
// capped 256 MiB above its size, reads the room first in its counting walk, where the rows
// counted pass kCaptUncheckedBytes while the walk keeps its blocks for the writing one, and that
// read leaves no room for the blocks' next growth: exit 0 when the failure says what the build
// held (more than its padded points by axis) and asked for beside the room read again (the
// limit's), and claims no need against that room; 3 for the allocator's bare failure, 1
// otherwise.
[[noreturn]] void build_in_a_room_taken_while_counting(const std::vector<Vec3f>& points) {
  cap_address_space(rlim_t(256) << 20);
  room_reads = 0;
  lanewright::PollMeter never;
  try {
    const auto built = vrell::capt_build(points, 0.0f, 0.2f, 0.0f, never, room_taken_at_the_check);
    const auto* f = std::get_if<CaptFailure>(&built);
    const std::string text = f ? vrell::capt_failure_message(*f) : "";
    const bool told = f != nullptr && f->error == CaptError::OutOfMemory && f->refused && room_reads == 2 &&
                      f->bytes_asked > 0 && f->bytes_held > points.size() * sizeof(Vec3f) &&
                      f->room.address_space && f->r_min == 0.0f && f->r_max == 0.2f &&
                      text.starts_with("cannot build the point search tree: an allocation of ") &&
                      text.find(" it held was refused, with ") != std::string::npos &&
                      text.find("more than") == std::string::npos &&
                      text.ends_with("left under this process's address-space limit after it let go of them; "
                                     "r_range=(0, 0.2) sizes the tree: give it the reaches you will query with");
    std::_Exit(told ? 0 : 1);
  } catch (const std::bad_alloc&) {
    std::_Exit(3);
  }
}

TEST(CaptBuild, AnAllocationRefusedWhileTheRowsAreCountedSaysWhatWasHeldAndAsked) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap does not combine with AddressSanitizer's shadow memory";
#endif
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::mt19937 rng(30000);
  EXPECT_EXIT(build_in_a_room_taken_while_counting(cloud(0, 30000, rng)), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// The tree of 3000 points with the default range (some 110 MB) passes the check and then cannot
// have its columns under a cap of 64 MiB: the build is refused with the check's figures, not the
// allocator's bare failure. A tree of 1000 points (some 12 MB) reads no room, so under a cap of
// 4 MiB the allocator's failure is what it gives. Each child is a fresh process: one forked from
// this one would find the heap that the tests before freed, mapped, and build in it.
TEST(CaptBuild, AnAllocationRefusedAfterTheCheckFailsAsTheCheckDoes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap does not combine with AddressSanitizer's shadow memory";
#endif
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_in_a_taken_room(default_range_cloud(), std::uint64_t{64} << 20), ::testing::ExitedWithCode(0), "");
  std::mt19937 rng(1000);
  EXPECT_EXIT(build_in_a_taken_room(cloud(0, 1000, rng), std::uint64_t{4} << 20), ::testing::ExitedWithCode(3), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
