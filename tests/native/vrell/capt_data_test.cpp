// The search tree from stored fields: a built tree comes back identical and answers alike; the
// lane exponent, the list count and every length, order and offset of the layout are checked,
// and each failure is an error text, never a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "pointcloud/capt.h"
#include "pointcloud/capt_data.h"
#include "vrell_test_util.h"

namespace {

using vrell::CaptData;
using vrell::CaptTree;
using vrell::Vec3f;
using vrell_test::inf;

// The seed is fixed, so each call returns the same tree and a test can build it again instead of
// sharing one. The 37 points are padded to 64 leaves, which gives 63 split values, 64 boxes and 65
// starts.
CaptTree built_tree() {
  std::mt19937 rng(110);
  std::vector<Vec3f> points;
  for (int i = 0; i < 37; ++i) points.push_back(vrell_test::random_point(rng, 2.0f));
  return std::get<CaptTree>(vrell::capt_build(points, 0.1f, 1.0f, 0.05f));
}

// Copies the tree into plain stored fields in the aggregate's member order. The columns start as
// an empty list and are then copied element by element into vectors, so the result owns its data
// and can be broken without touching the tree.
CaptData data_of(const CaptTree& t) {
  CaptData d{t.tests, t.aabbs, t.starts, {}, t.r_point, t.lanes_log2};
  for (const auto& column : t.afforded) d.afforded.emplace_back(column.data(), column.data() + column.size());
  return d;
}

// Returns an empty string when the data is accepted, so a comparison with an expected error text
// also fails if nothing was refused. The argument is taken by value: a caller that passes an
// lvalue keeps its data for another change.
std::string error_of(CaptData d) {
  auto rebuilt = vrell::capt_from_data(std::move(d));
  return std::holds_alternative<std::string>(rebuilt) ? std::get<std::string>(rebuilt) : "";
}

TEST(CaptFromData, ABuiltTreeComesBackIdentical) {
  const CaptTree t = built_tree();
  auto rebuilt = vrell::capt_from_data(data_of(t));
  ASSERT_TRUE(std::holds_alternative<CaptTree>(rebuilt)) << std::get<std::string>(rebuilt);
  const CaptTree& r = std::get<CaptTree>(rebuilt);
  EXPECT_EQ(r.tests, t.tests);
  EXPECT_EQ(r.starts, t.starts);
  ASSERT_EQ(r.aabbs.size(), t.aabbs.size());
  for (std::size_t j = 0; j < t.aabbs.size(); ++j)
    EXPECT_TRUE(vrell_test::same_bits(r.aabbs[j].lo, t.aabbs[j].lo) && vrell_test::same_bits(r.aabbs[j].hi, t.aabbs[j].hi));
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(r.afforded[c].size(), t.afforded[c].size());
    for (std::size_t i = 0; i < t.afforded[c].size(); ++i)
      EXPECT_TRUE(vrell_test::same_bits(r.afforded[c].data()[i], t.afforded[c].data()[i]));
    // The stored exponent 3 asks for 4 * 2^3 = 32 bytes, and the address itself is tested here.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.afforded[c].data()) % 32, 0u);
  }
  EXPECT_EQ(r.r_point, t.r_point);
  EXPECT_EQ(r.lanes_log2, 3u);
  // The radius 0.05 to 0.9 plus the point radius 0.05 gives a reach of 0.1 to 0.95, inside the 0.1
  // to 1.0 range the tree was built for.
  std::mt19937 rng(1110);
  for (int i = 0; i < 500; ++i) {
    const Vec3f q = vrell_test::random_point(rng, 2.5f);
    const float radius = std::uniform_real_distribution<float>(0.05f, 0.9f)(rng);
    EXPECT_EQ(vrell::capt_query_sphere(r, q, radius), vrell::capt_query_sphere(t, q, radius));
  }
}

// The exponent s = lanes_log2 mod 64 sets the column alignment 4 * 2^s, up to a page; larger
// ones are refused, 61 .. 63 included, and 64 counts as 0 while the stored value stays.
TEST(CaptFromData, TheLaneExponentSetsTheAlignment) {
  // Worked values: 10 gives 4 * 1024 = 4096, the largest accepted; 11 would give 8192. 67 mod 64
  // is 3, hence 32, while 125 and 0xFFFFFFFF reduce to 61 and 63. For 62 and 63 the product no
  // longer fits in 64 bits, so it could wrap to 0 and look small.
  const struct {
    std::uint32_t lanes_log2;
    std::size_t alignment;  // 0: refused
  } cases[] = {{0, 4}, {3, 32}, {4, 64}, {10, 4096}, {11, 0}, {40, 0}, {60, 0}, {61, 0},
               {62, 0}, {63, 0}, {64, 4}, {67, 32}, {125, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) {
    // Everything but the exponent stays valid, so a refusal can come from the exponent alone.
    CaptData d = data_of(built_tree());
    d.lanes_log2 = c.lanes_log2;
    auto rebuilt = vrell::capt_from_data(std::move(d));
    if (c.alignment == 0) {
      ASSERT_TRUE(std::holds_alternative<std::string>(rebuilt)) << c.lanes_log2;
      EXPECT_EQ(std::get<std::string>(rebuilt), "invalid size or alignment for the afforded columns (lanes_log2 " +
                                                    std::to_string(c.lanes_log2) + ")");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<CaptTree>(rebuilt)) << c.lanes_log2;
    const CaptTree& t = std::get<CaptTree>(rebuilt);
    EXPECT_EQ(t.lanes_log2, c.lanes_log2);
    for (const auto& column : t.afforded) {
      EXPECT_EQ(column.alignment(), c.alignment);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(column.data()) % c.alignment, 0u) << c.lanes_log2;
    }
  }
}

TEST(CaptFromData, ThreeColumnsAreExpectedAfterTheExponent) {
  // Three is left out because it is the valid count.
  for (std::size_t lists : {0, 1, 2, 4}) {
    CaptData d = data_of(built_tree());
    // An added fourth list is a copy of the first, equal in length, so the error must come from
    // the count and not from differing lengths.
    d.afforded.resize(lists, d.afforded.empty() ? std::vector<float>() : d.afforded[0]);
    EXPECT_EQ(error_of(d), "expected 3 afforded arrays, got " + std::to_string(lists));
    // Now both the exponent and the count are wrong; the exponent's error has to win, which pins
    // the order of the two checks.
    d.lanes_log2 = 61;
    EXPECT_EQ(error_of(d), "invalid size or alignment for the afforded columns (lanes_log2 61)");
  }
}

// Every layout the query relies on, broken one at a time.
TEST(CaptFromData, ABrokenLayoutIsRefused) {
  const struct {
    const char* what;
    std::function<void(CaptData&)> brk;
    // Left empty where the text contains the row count, which is known only once the tree is
    // built; the loop below fills it in.
    std::string error;
  } cases[] = {
      {"two split values", [](CaptData& d) { d.tests.resize(2); }, "expected 2^d - 1 split values, got 2"},
      {"no split value for 64 leaves", [](CaptData& d) { d.tests.pop_back(); }, "expected 2^d - 1 split values, got 62"},
      {"a box short", [](CaptData& d) { d.aabbs.pop_back(); }, "expected 64 leaf boxes, got 63"},
      {"a box too many", [](CaptData& d) { d.aabbs.push_back({}); }, "expected 64 leaf boxes, got 65"},
      {"a start short", [](CaptData& d) { d.starts.pop_back(); }, "expected 65 leaf starts, got 64"},
      {"no starts", [](CaptData& d) { d.starts.clear(); }, "expected 65 leaf starts, got 0"},
      {"a shorter y column", [](CaptData& d) { d.afforded[1].pop_back(); }, ""},
      {"a longer z column", [](CaptData& d) { d.afforded[2].push_back(0); }, ""},
      {"starts decrease", [](CaptData& d) { d.starts[5] = d.starts[6] + 8; }, "leaf starts decrease at leaf 5"},
      {"starts end past the columns", [](CaptData& d) { d.starts.back() += 8; }, ""},
      {"a start past the columns", [](CaptData& d) { d.starts[63] = 0xFFFFFFF0u; }, "leaf starts decrease at leaf 63"},
  };
  const CaptData intact = data_of(built_tree());
  // The counts written into the table (62, 63, 64, 65) hold only for a tree of 64 leaves, so stop
  // here if the build gives another size.
  ASSERT_EQ(intact.tests.size(), 63u);
  const std::size_t rows = intact.afforded[0].size();
  for (const auto& c : cases) {
    // A fresh copy per case keeps one case's damage out of the next.
    CaptData d = intact;
    c.brk(d);
    std::string want = c.error;
    // The column whose length changed tells which case this is. Once a text is set, the later
    // branches are skipped, and what remains is the case that moved the last start 8 rows past the
    // end.
    if (want.empty() && d.afforded[1].size() != rows)
      want = "afforded arrays differ in length: " + std::to_string(rows) + ", " + std::to_string(rows - 1) + ", " +
             std::to_string(rows);
    if (want.empty() && d.afforded[2].size() != rows)
      want = "afforded arrays differ in length: " + std::to_string(rows) + ", " + std::to_string(rows) + ", " +
             std::to_string(rows + 1);
    if (want.empty())
      want = "leaf starts end at " + std::to_string(rows + 8) + ", beyond the " + std::to_string(rows) + " afforded rows";
    EXPECT_EQ(error_of(std::move(d)), want) << c.what;
  }
}

TEST(CaptFromData, EmptyColumnsAllocateNothing) {
  // The smallest valid layout: 2^0 - 1 = 0 split values, one leaf box, two starts and no rows.
  CaptData d{{}, {{{inf, inf, inf}, {inf, inf, inf}}}, {0, 0}, {{}, {}, {}}, 0.0f, 3};
  auto rebuilt = vrell::capt_from_data(std::move(d));
  ASSERT_TRUE(std::holds_alternative<CaptTree>(rebuilt));
  const CaptTree& t = std::get<CaptTree>(rebuilt);
  for (const auto& column : t.afforded) EXPECT_EQ(column.data(), nullptr);
  // With an infinite radius the squared distance to the box at infinity is not greater than the
  // squared radius, so the box does not reject. The false must then come from the empty row range,
  // with null columns behind it.
  EXPECT_FALSE(vrell::capt_query_sphere(t, {0, 0, 0}, inf));
  // A stored tree of one empty leaf with a huge (accepted) alignment allocates nothing either.
  CaptData page{{}, {{{0, 0, 0}, {0, 0, 0}}}, {0, 0}, {{}, {}, {}}, 0.0f, 10};
  auto paged = vrell::capt_from_data(std::move(page));
  ASSERT_TRUE(std::holds_alternative<CaptTree>(paged));
  EXPECT_EQ(std::get<CaptTree>(paged).afforded[0].data(), nullptr);
}

}  // namespace
