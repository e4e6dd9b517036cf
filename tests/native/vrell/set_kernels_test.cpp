// The any-hit kernel families of sphere sets and point sets (set_families.h), each run through
// the same checks: every SIMD instance gives the scalar answer on special values, ordinary
// values and elements placed within a few ulps of touching, at every edge size and column
// misalignment; the family's edge cases give their defined answers at every level and at every
// row position (a tail lane, a full group, a one-lane tail); padded tail lanes never hit and
// nothing past the last row is read; a hit in the first group ends the scan.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "set_families.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::FloatSource;
using kelvanor_test::GuardedFloats;
using lanewright::IsaLevel;
using set_families::Row;

constexpr std::size_t columns_of(bool point_set) { return point_set ? 3 : 4; }

template <class F>
struct Case {
  std::string what;
  std::shared_ptr<Columns> set;
  typename F::Query query;
};

template <class F>
bool run(typename F::Fn fn, const Case<F>& c) {
  const float* cols[4] = {c.set->column(0), c.set->column(1), c.set->column(2),
                          columns_of(F::point_set) == 4 ? c.set->column(3) : nullptr};
  return F::call(fn, cols, c.set->size(), c.query);
}

void put(Columns& s, bool point_set, std::size_t i, const Row& row) {
  s.column(0)[i] = row.x, s.column(1)[i] = row.y, s.column(2)[i] = row.z;
  if (!point_set) s.column(3)[i] = row.r;
}

Row get(const Columns& s, bool point_set, std::size_t i) {
  return {s.column(0)[i], s.column(1)[i], s.column(2)[i], point_set ? 0.0f : s.column(3)[i]};
}

// `needed` scaled by 1 + j * 2^-23 for j in -3 .. 3: the f32 rounding of the family's test decides.
float near(FloatSource& src, double needed) { return float(needed * (1.0 + double(int(src.bits() % 7) - 3) * 0x1p-23)); }

// Kind 0: special values everywhere. Kind 1: an ordinary query and ordinary elements around it.
// Kind 2: elements on the edge of touching (sphere sets: every radius; point sets: one element,
// the rest never touching, and the query's radius). Kind 3: a query around the origin, where
// padded lanes lie, with far elements and the last on the edge of touching.
template <class F>
std::vector<Case<F>> cases_for(std::size_t lanes, std::uint64_t seed) {
  FloatSource src(seed);
  std::vector<Case<F>> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(lanes)) {
    for (std::size_t misalign : {0, 1, 3}) {
      for (int kind = 0; kind < 8; ++kind) {
        const int k = kind < 4 ? kind : 1 + kind % 2;  // kinds 1 and 2 drawn three times
        auto set = std::make_shared<Columns>(columns_of(F::point_set), n, misalign);
        typename F::Query q = k == 0 ? F::special_query(src) : k == 3 ? F::origin_query() : F::random_query(src);
        for (std::size_t i = 0; i < n; ++i) {
          Row row{src.ordinary(-6.0f, 6.0f), src.ordinary(-6.0f, 6.0f), src.ordinary(-6.0f, 6.0f), src.ordinary(0.0f, 3.0f)};
          if (k == 0) row = {src.next(), src.next(), src.next(), src.next()};
          if (k == 3) row = {src.ordinary(50.0f, 60.0f), src.ordinary(50.0f, 60.0f), src.ordinary(50.0f, 60.0f), 1.0f};
          if (k == 2 && !F::point_set) row.r = near(src, F::needed(q, row));
          put(*set, F::point_set, i, row);
        }
        if ((k == 2 || k == 3) && n > 0) {
          const std::size_t i = k == 3 ? n - 1 : std::size_t(src.bits() % n);
          Row row{src.ordinary(-3.0f, 3.0f), src.ordinary(-3.0f, 3.0f), src.ordinary(-3.0f, 3.0f), 0.0f};
          if constexpr (F::point_set) {
            if (k == 2)
              for (std::size_t j = 0; j < n; ++j) put(*set, true, j, F::filler(q));
            F::set_radius(q, near(src, F::needed(q, row)));
          } else {
            row.r = near(src, F::needed(q, row));
          }
          put(*set, F::point_set, i, row);
        }
        cases.push_back({"n = " + std::to_string(n) + ", misalign " + std::to_string(misalign) + ", kind " +
                             std::to_string(k),
                         set, q});
      }
    }
  }
  return cases;
}

const std::vector<IsaLevel>& all_levels() {
  static const std::vector<IsaLevel> levels = {IsaLevel::scalar, IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2,
                                               IsaLevel::avx512};
  return levels;
}

template <class F>
class SetKernel : public ::testing::Test {};

using Families = ::testing::Types<set_families::SpheresVsLinear, set_families::SpheresVsPlane,
                                  set_families::SpheresVsCuboid, set_families::SpheresVsCapsule,
                                  set_families::SpheresVsCylinder, set_families::PointsVsPolytope,
                                  set_families::PointsVsLinear, set_families::PointsVsPlane,
                                  set_families::PointsVsCuboid, set_families::PointsVsCapsule,
                                  set_families::PointsVsCylinder, set_families::PointsVsPolygon>;

struct FamilyNames {
  template <class F>
  static std::string GetName(int) {
    return F::name;
  }
};
TYPED_TEST_SUITE(SetKernel, Families, FamilyNames);

TYPED_TEST(SetKernel, EveryLevelMatchesScalar) {
  using F = TypeParam;
  for (IsaLevel level : kelvanor_test::simd_levels()) {
    if (!kelvanor_test::level_supported(level)) continue;
    const auto cases = cases_for<F>(kelvanor_test::lanes_of(level), 500 + unsigned(level));
    kelvanor_test::expect_matches_scalar(level, F::instances, cases, run<F>, [](const Case<F>& c) { return c.what; });
  }
}

TYPED_TEST(SetKernel, EdgeCasesAtEveryLevelAndRowPosition) {
  using F = TypeParam;
  for (IsaLevel level : all_levels()) {
    if (!kelvanor_test::level_supported(level)) continue;
    const std::size_t L = kelvanor_test::lanes_of(level);
    for (const auto& c : F::edge_cases()) {
      for (std::size_t n : {std::size_t(1), L, L + 1}) {
        Columns set(columns_of(F::point_set), n);
        for (std::size_t i = 0; i + 1 < n; ++i) put(set, F::point_set, i, F::filler(c.query));
        put(set, F::point_set, n - 1, c.row);
        const float* cols[4] = {set.column(0), set.column(1), set.column(2), F::point_set ? nullptr : set.column(3)};
        EXPECT_EQ(F::call(F::instances.at(level), cols, n, c.query), c.hits)
            << kelvanor_test::level_name(level) << ": " << c.what << ", n = " << n;
      }
    }
  }
}

// Guarded columns: reading row n of any column faults.
struct GuardedColumns {
  GuardedColumns(std::size_t n, bool point_set) : x(n), y(n), z(n), r(point_set ? 1 : n), point_set(point_set) {}
  void put(std::size_t i, const Row& row) {
    x.data()[i] = row.x, y.data()[i] = row.y, z.data()[i] = row.z;
    if (!point_set) r.data()[i] = row.r;
  }
  GuardedFloats x, y, z, r;
  bool point_set;
};

TYPED_TEST(SetKernel, PaddedLanesNeverHitAndTheTailReadsOnlyItsRows) {
  using F = TypeParam;
  const auto q = F::origin_query();
  const Row far{100.0f, 100.0f, 100.0f, 1.0f};
  for (IsaLevel level : all_levels()) {
    if (!kelvanor_test::level_supported(level)) continue;
    const std::size_t L = kelvanor_test::lanes_of(level);
    for (std::size_t n : {std::size_t(1), L > 1 ? L - 1 : 2, L + 1, 2 * L + 3}) {
      GuardedColumns s(n, F::point_set);
      for (std::size_t i = 0; i < n; ++i) s.put(i, far);
      const float* cols[4] = {s.x.data(), s.y.data(), s.z.data(), s.r.data()};
      EXPECT_FALSE(F::call(F::instances.at(level), cols, n, q)) << kelvanor_test::level_name(level) << ", n = " << n;
      s.put(n - 1, F::origin_hit());
      EXPECT_TRUE(F::call(F::instances.at(level), cols, n, q)) << kelvanor_test::level_name(level) << ", n = " << n;
    }
  }
}

TYPED_TEST(SetKernel, AHitInTheFirstGroupEndsTheScan) {
  using F = TypeParam;
  for (IsaLevel level : all_levels()) {
    if (!kelvanor_test::level_supported(level)) continue;
    const std::size_t L = kelvanor_test::lanes_of(level);
    // The columns end after one group while n claims four: reading past the first group faults.
    GuardedColumns s(L, F::point_set);
    for (std::size_t i = 0; i < L; ++i) s.put(i, {100.0f, 100.0f, 100.0f, 1.0f});
    s.put(0, F::origin_hit());
    const float* cols[4] = {s.x.data(), s.y.data(), s.z.data(), s.r.data()};
    EXPECT_TRUE(F::call(F::instances.at(level), cols, 4 * L, F::origin_query())) << kelvanor_test::level_name(level);
  }
}

}  // namespace
