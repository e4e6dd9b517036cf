// The point search tree's build: the small trees whose layout is known in full, the partition
// and every leaf's rows against a replay of the build rules with explicit candidate lists,
// non-finite input, and the row total checked before the columns exist.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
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

// ---- The build rules replayed with explicit candidate lists -------------------------------

struct Replay {
  std::vector<Vec3f> points;  // the partitioned array: leaf j's own point at j
  const std::vector<float>& tests;
  float rmin2, r_max;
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

  void node(std::size_t i, unsigned k, std::size_t begin, std::size_t end, std::vector<Vec3f> candidates,
            Cell cell) {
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
      f[a] = std::max(l * l, h * h);
    }
    if (rmin2 >= (f[0] + f[1]) + f[2]) return;
    for (const Vec3f& q : candidates) {
      Aabb& b = boxes[j];
      b.lo = {std::min(b.lo.x, q.x), std::min(b.lo.y, q.y), std::min(b.lo.z, q.z)};
      b.hi = {std::max(b.hi.x, q.x), std::max(b.hi.y, q.y), std::max(b.hi.z, q.z)};
      rows[j].push_back(q);
    }
  }
};

// Checks the whole tree: the partition (the leaves' own points are the input, every split value
// is (max of the lower half + min of the upper half) * 0.5 on its axis with the halves apart),
// and every leaf's rows (own point, candidates in list order, filler) and box against the
// replay.
void expect_tree_follows_the_rules(const std::vector<Vec3f>& input, float r_min, float r_max,
                                   const std::string& what) {
  const CaptTree t = build_ok(input, r_min, r_max);
  const std::size_t L = input.size() < 2 ? 1 : std::bit_ceil(input.size());
  ASSERT_EQ(t.tests.size(), L - 1) << what;
  ASSERT_EQ(t.aabbs.size(), L) << what;
  ASSERT_EQ(t.starts.size(), L + 1) << what;
  ASSERT_EQ(t.starts[0], 0u) << what;
  for (const auto& c : t.afforded) ASSERT_EQ(c.size(), t.starts[L]) << what;

  Replay replay{std::vector<Vec3f>(L), t.tests, r_min * r_min, r_max, std::vector<std::vector<Vec3f>>(L),
                std::vector<Aabb>(L)};
  for (std::size_t j = 0; j < L; ++j) {
    ASSERT_EQ((t.starts[j + 1] - t.starts[j]) % 8, 0u) << what;
    replay.points[j] = t.starts[j + 1] > t.starts[j] ? row(t, t.starts[j]) : filler;
  }
  std::vector<Vec3f> own(replay.points.begin(), replay.points.begin() + std::ptrdiff_t(input.size()));
  std::vector<Vec3f> given = input;
  const auto less = [](const Vec3f& a, const Vec3f& b) {
    return std::array{a.x, a.y, a.z} < std::array{b.x, b.y, b.z};
  };
  std::sort(own.begin(), own.end(), less);
  std::sort(given.begin(), given.end(), less);
  for (std::size_t i = 0; i < given.size(); ++i) ASSERT_TRUE(same_bits(own[i], given[i])) << what << ", point " << i;
  for (std::size_t j = input.size(); j < L; ++j) ASSERT_TRUE(same_bits(replay.points[j], filler)) << what;

  for (std::size_t i = 0, depth = 0, width = L; i + 1 < L; ++i) {
    if (i + 1 == std::size_t(1) << (depth + 1)) ++depth, width /= 2;
    const unsigned k = unsigned(depth % 3);
    const std::size_t begin = (i + 1 - (std::size_t(1) << depth)) * width, mid = begin + width / 2;
    float m = -inf, u = inf;
    for (std::size_t p = begin; p < mid; ++p) m = std::max(m, Replay::at(replay.points[p], k));
    for (std::size_t p = mid; p < begin + width; ++p) u = std::min(u, Replay::at(replay.points[p], k));
    ASSERT_LE(m, u) << what << ", node " << i;
    ASSERT_TRUE(same_bits(t.tests[i], (m + u) * 0.5f)) << what << ", node " << i;
  }

  replay.node(0, 0, 0, L, {}, {});
  for (std::size_t j = 0; j < L; ++j) {
    const std::string leaf = what + ", leaf " + std::to_string(j);
    expect_rows(leaf_rows(t, j), replay.rows[j].empty() ? replay.rows[j] : with_filler(replay.rows[j]), leaf);
    expect_box(t.aabbs[j], replay.boxes[j].lo, replay.boxes[j].hi, leaf + ", box");
  }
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
      default:  // coordinates near the f32 limit: split sums overflow
        points.push_back({u(rng) * 3.4e38f, u(rng) > 0 ? 3.3e38f : -3.3e38f, u(rng)});
    }
  }
  return points;
}

TEST(CaptBuild, PartitionAndLeavesFollowTheRules) {
  std::mt19937 rng(1108);
  const float ranges[][2] = {{0.0f, inf}, {0.0f, 0.3f},  {0.1f, 0.5f}, {-0.2f, 0.4f}, {0.5f, 0.1f},
                             {0.0f, nan}, {nan, 0.6f},   {0.0f, -0.1f}, {inf, inf},  {0.02f, 1e38f}};
  for (int kind = 0; kind < 4; ++kind)
    for (std::size_t n : {0, 1, 2, 3, 5, 8, 17, 33, 100, 257, 600})
      for (const auto& r : ranges)
        expect_tree_follows_the_rules(cloud(kind, n, rng), r[0], r[1],
                                      "kind " + std::to_string(kind) + ", n " + std::to_string(n) + ", range (" +
                                          std::to_string(r[0]) + ", " + std::to_string(r[1]) + ")");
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
}

// With the default range every leaf affords every point, so 200 000 points need about 4e10
// rows (some 480 GB of columns). The build must refuse them from the count, with the partition
// as its only memory: the child runs with its address space capped at 1 GiB above its current
// size, and exits 0 when the build failed with TooManyPoints and a plausible row figure.
[[noreturn]] void build_default_range_under_a_cap(const std::vector<Vec3f>& points) {
  std::size_t pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
  const rlimit limit{cap, cap};
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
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

}  // namespace
