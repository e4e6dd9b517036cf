// The search tree's median selection against the C++ library's nth_element over whole rows:
// every row in the same place, for ranges of every size around the 64 rows of a bit mask, keys
// with many ties or none, orders that drive the pivots to their worst (down to the heap
// selection), and sub-ranges of a longer column, as the tree's partition hands them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pointcloud/column_select.h"
#include "vrell_test_util.h"

namespace {

using Row = std::array<float, 3>;
using vrell_test::inf;

// The keys of one case, for rows 0 .. n - 1; the other two coordinates are the row's index.
using Keys = std::vector<float> (*)(std::size_t n, std::mt19937& rng);

std::vector<float> distinct(std::size_t n, std::mt19937& rng) {
  std::vector<float> k(n);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& v : k) v = u(rng);
  return k;
}
std::vector<float> few_values(std::size_t n, std::mt19937& rng) {
  std::vector<float> k(n);
  for (float& v : k) v = float(rng() % 3);
  return k;
}
std::vector<float> all_equal(std::size_t n, std::mt19937&) { return std::vector<float>(n, 0.5f); }
std::vector<float> ascending(std::size_t n, std::mt19937&) {
  std::vector<float> k(n);
  for (std::size_t i = 0; i < n; ++i) k[i] = float(i);
  return k;
}
std::vector<float> descending(std::size_t n, std::mt19937&) {
  std::vector<float> k(n);
  for (std::size_t i = 0; i < n; ++i) k[i] = float(n - i);
  return k;
}
// Up then down, and the tree's padding: a tail of +inf.
std::vector<float> organ_pipe_padded(std::size_t n, std::mt19937&) {
  std::vector<float> k(n);
  for (std::size_t i = 0; i < n; ++i) k[i] = float(std::min(i, n - 1 - i));
  for (std::size_t i = n - n / 5; i < n; ++i) k[i] = inf;
  return k;
}
// A pivot of three values that is always the second least, so that each round cuts off a row or
// two and the rounds run out: the library then selects by a heap.
std::vector<float> median_of_three_killer(std::size_t n, std::mt19937&) {
  std::vector<float> k(n);
  const std::size_t half = n / 2;
  for (std::size_t i = 0; i < half; ++i) {
    k[i] = float(i % 2 == 0 ? i + 1 : half + i + (half % 2 == 0 ? 0 : 1));
    k[half + i] = float(2 * (i + 1));
  }
  if (n % 2 != 0) k[n - 1] = float(n);
  return k;
}
// Random orders of a few values: small ranges where the rounds sometimes run out too.
std::vector<float> shuffled_steps(std::size_t n, std::mt19937& rng) {
  std::vector<float> k(n);
  for (std::size_t i = 0; i < n; ++i) k[i] = float(i / 3);
  std::shuffle(k.begin(), k.end(), rng);
  return k;
}

struct Case {
  const char* name;
  Keys keys;
};
const Case cases[] = {{"distinct", distinct},
                      {"few values", few_values},
                      {"all equal", all_equal},
                      {"ascending", ascending},
                      {"descending", descending},
                      {"organ pipe, padded", organ_pipe_padded},
                      {"median-of-three killer", median_of_three_killer},
                      {"shuffled steps", shuffled_steps}};

// Rows `lead` .. lead + n - 1 of columns holding `lead` rows before and after them, selected on
// `axis` at `nth`, against the library's selection of the same rows.
void expect_as_the_library(const std::vector<float>& keys, std::size_t lead, std::size_t nth, unsigned axis,
                           const std::string& what) {
  const std::size_t n = keys.size(), total = n + 2 * lead;
  std::vector<Row> rows(total);
  for (std::size_t i = 0; i < total; ++i) {
    const float index = float(i);
    rows[i] = {index, -index, index};
    rows[i][axis] = i >= lead && i < lead + n ? keys[i - lead] : -7.0f;
  }
  std::vector<float> columns[3];
  for (int c = 0; c < 3; ++c)
    for (const Row& r : rows) columns[c].push_back(r[c]);
  std::nth_element(rows.begin() + std::ptrdiff_t(lead), rows.begin() + std::ptrdiff_t(lead + nth),
                   rows.begin() + std::ptrdiff_t(lead + n),
                   [axis](const Row& a, const Row& b) { return a[axis] < b[axis]; });
  float* const c[3] = {columns[0].data(), columns[1].data(), columns[2].data()};
  vrell::select_rows(c, lead, lead + nth, lead + n, axis);
  for (std::size_t i = 0; i < total; ++i)
    for (int a = 0; a < 3; ++a)
      ASSERT_TRUE(vrell_test::same_bits(columns[a][i], rows[i][a])) << what << ": row " << i << ", column " << a;
}

TEST(ColumnSelect, RowsEndWhereTheLibrarysSelectionLeavesThem) {
  std::mt19937 rng(5701);
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);
  for (std::size_t n : {255, 256, 257, 1000, 4097, 20000}) sizes.push_back(n);
  for (const Case& c : cases)
    for (std::size_t n : sizes)
      for (unsigned axis = 0; axis < 3; ++axis) {
        const std::vector<float> keys = c.keys(n, rng);
        const std::string what = std::string(c.name) + ", n " + std::to_string(n) + ", axis " + std::to_string(axis);
        expect_as_the_library(keys, 0, n / 2, axis, what);
        if (n > 0) {
          expect_as_the_library(keys, 5, rng() % n, axis, what + ", inside a longer column");
          expect_as_the_library(keys, 0, n - 1, axis, what + ", at the end");
        }
      }
}

}  // namespace
