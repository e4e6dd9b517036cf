// Two sphere sets: whether any pair overlaps, and whether the sets are equal row by row within a
// tolerance. Every level against the scalar instance, the deciding cases, and the dispatchers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_abs_diff_eq.h"
#include "column_kernels/spheres/spheres_vs_spheres.h"
#include "varying/fault.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::FloatSource;
using kelvanor_test::LevelInstances;
using lanewright::IsaLevel;

// Runs the pair-overlap and row-equality kernels of each instruction level on generated sphere
// sets and requires the scalar instance's answer. Sets are stored as four columns, x, y, z and r;
// the generators build named cases, and small adapters spread their columns into the kernels' long
// argument lists. Hand-made cases then pin down touching, NaN, infinity and partly filled lane
// groups. The last tests call the dispatchers, which choose a level from process-wide state, so
// each of those that depends on the level sets it first.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The entries run from scalar to avx512 and are looked up by level. They share one signature, so
// the compiler would not notice two swapped entries.
const LevelInstances<vrell::SpheresVsSpheres> pair_instances = {
    vrell::spheres_vs_spheres_scalar, vrell::spheres_vs_spheres_sse41, vrell::spheres_vs_spheres_avx,
    vrell::spheres_vs_spheres_avx2, vrell::spheres_vs_spheres_avx512};
const LevelInstances<vrell::SpheresAbsDiffEq> eq_instances = {
    vrell::spheres_abs_diff_eq_scalar, vrell::spheres_abs_diff_eq_sse41, vrell::spheres_abs_diff_eq_avx,
    vrell::spheres_abs_diff_eq_avx2, vrell::spheres_abs_diff_eq_avx512};

struct PairCase {
  std::string what;
  std::shared_ptr<Columns> a, b;
};

// Each set passes its four columns followed by its own count, since the two sets may differ in
// size.
bool run_pair(vrell::SpheresVsSpheres fn, const Columns& a, const Columns& b) {
  return fn(a.column(0), a.column(1), a.column(2), a.column(3), a.size(), b.column(0), b.column(1), b.column(2),
            b.column(3), b.size());
}

// Kind 0: special values; 1: ordinary spheres; 2: far apart but for one pair within a few ulps
// of touching.
std::vector<PairCase> pair_cases(std::size_t L, std::uint64_t seed) {
  FloatSource src(seed);
  std::vector<PairCase> cases;
  // Only the second set runs through the edge sizes of L lanes; the swapped calls in the test
  // below put those sizes first.
  for (std::size_t na : {1, 2, 5}) {
    for (std::size_t nb : kelvanor_test::edge_sizes(L)) {
      for (int kind = 0; kind < 3; ++kind) {
        auto a = std::make_shared<Columns>(4, na, 1), b = std::make_shared<Columns>(4, nb, 3);
        const auto fill = [&](Columns& s, float offset) {
          for (std::size_t i = 0; i < s.size(); ++i) {
            for (std::size_t c = 0; c < 3; ++c) s.column(c)[i] = kind == 0 ? src.next() : offset + src.ordinary(-6, 6);
            s.column(3)[i] = kind == 0 ? src.next() : src.ordinary(0, kind == 1 ? 2.0f : 1.0f);
          }
        };
        fill(*a, 0.0f);
        // With the offset, b's centres lie in 34..46 on each axis and a's in -6..6. The gap of at
        // least 28 far exceeds the largest radius sum, 2, so no pair overlaps by chance.
        fill(*b, kind == 2 ? 40.0f : 0.0f);
        if (kind == 2 && nb > 0) {
          const std::size_t i = src.bits() % na, j = src.bits() % nb;
          for (std::size_t c = 0; c < 3; ++c) b->column(c)[j] = a->column(c)[i] + src.ordinary(-2, 2);
          // Measured in double from the stored float centres, so the rounding of b's position is
          // already included in the distance.
          const double dx = double(a->column(0)[i]) - b->column(0)[j], dy = double(a->column(1)[i]) - b->column(1)[j],
                       dz = double(a->column(2)[i]) - b->column(2)[j];
          // The radius b needs to touch sphere i exactly. It is negative when b's centre lies
          // inside that sphere, but the two radii still add up to the distance.
          const double d = std::sqrt(dx * dx + dy * dy + dz * dz) - a->column(3)[i];
          // The draw gives -3..3 steps of 2^-23, so the pair falls just short of touching, on it,
          // or just past it.
          b->column(3)[j] = float(d * (1.0 + double(int(src.bits() % 7) - 3) * 0x1p-23));
        }
        cases.push_back({std::to_string(na) + " x " + std::to_string(nb) + ", kind " + std::to_string(kind), a, b});
      }
    }
  }
  return cases;
}

// The fixture shares its name with the kernel's function type; the unqualified name means this
// class, and vrell::SpheresVsSpheres the type.
class SpheresVsSpheres : public kelvanor_test::LevelTest {};

TEST_P(SpheresVsSpheres, MatchesScalarInBothOrders) {
  KELVANOR_REQUIRE_LEVEL(level());
  // The seed depends on the level, so levels draw different data but each run repeats the same
  // cases.
  const auto cases = pair_cases(kelvanor_test::lanes_of(level()), 61 + unsigned(level()));
  kelvanor_test::expect_matches_scalar(
      level(), pair_instances, cases, [](auto fn, const PairCase& c) { return run_pair(fn, *c.a, *c.b); },
      [](const PairCase& c) { return c.what; });
  // Swapping the sets never changes the answer.
  for (const PairCase& c : cases) {
    // Swapped, an empty b would become the first set. The generator makes no empty first set, so
    // the kernels are not called with one here.
    if (c.b->size() == 0) continue;
    // The expected value is the scalar answer in the original order, so one check covers both the
    // level and the symmetry.
    EXPECT_EQ(run_pair(pair_instances.at(level()), *c.b, *c.a), run_pair(vrell::spheres_vs_spheres_scalar, *c.a, *c.b))
        << "swapped " << c.what;
  }
}

TEST_P(SpheresVsSpheres, PaddedLanesNeverCountAndNothingPastTheSecondSetIsRead) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  const auto fn = pair_instances.at(level());
  Columns a(4, 2);
  // If zero-filled padding lanes counted, they would be spheres at the origin inside this one and
  // turn the expected false into true. The second sphere's NaN radius must not match anything
  // either.
  a.column(0)[0] = a.column(1)[0] = a.column(2)[0] = 0.0f, a.column(3)[0] = 5.0f;  // covers the origin
  a.column(0)[1] = a.column(1)[1] = a.column(2)[1] = 0.0f, a.column(3)[1] = nan;
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    // L - 1 is 0 for a level with one lane.
    if (n == 0) continue;
    kelvanor_test::GuardedFloats x(n), y(n), z(n), r(n);
    for (std::size_t i = 0; i < n; ++i) x.data()[i] = 100.0f, y.data()[i] = z.data()[i] = 0.0f, r.data()[i] = 1.0f;
    EXPECT_FALSE(fn(a.column(0), a.column(1), a.column(2), a.column(3), 2, x.data(), y.data(), z.data(), r.data(), n))
        << n;
    // The distance 6 equals 5 + 1, and touching counts as overlap. The hit is in the last row, so
    // a kernel that drops its tail fails here.
    x.data()[n - 1] = 6.0f;  // touches the first sphere exactly
    EXPECT_TRUE(fn(a.column(0), a.column(1), a.column(2), a.column(3), 2, x.data(), y.data(), z.data(), r.data(), n))
        << n;
  }
}

struct EqCase {
  std::string what;
  std::shared_ptr<Columns> a, b;
  float tol;
};

// The columns alternate between the sets (a's x, b's x, a's y and so on), unlike in run_pair, and
// one count serves both, so a and b must have the same size.
bool eq(vrell::SpheresAbsDiffEq fn, const Columns& a, const Columns& b, float tol) {
  return fn(a.column(0), b.column(0), a.column(1), b.column(1), a.column(2), b.column(2), a.column(3), b.column(3),
            a.size(), tol);
}
bool run_eq(vrell::SpheresAbsDiffEq fn, const EqCase& c) { return eq(fn, *c.a, *c.b, c.tol); }

// b = a moved by differences within a few ulps of the tolerance, so that single rows decide;
// kind 0 draws special values, kind 1 ordinary ones with the tolerance one of the differences.
std::vector<EqCase> eq_cases(std::size_t L, std::uint64_t seed) {
  FloatSource src(seed);
  std::vector<EqCase> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(L)) {
    // Kinds 1 to 3 follow the same recipe and differ only in their random draws.
    for (int kind = 0; kind < 4; ++kind) {
      auto a = std::make_shared<Columns>(4, n, 1), b = std::make_shared<Columns>(4, n, 2);
      float tol = kind == 0 ? src.next() : src.ordinary(0.0f, 0.01f);
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
          if (kind == 0) {
            // Half of b's values copy a's, so that equal values occur among the special ones.
            a->column(c)[i] = src.next(), b->column(c)[i] = src.bits() % 2 ? a->column(c)[i] : src.next();
          } else {
            a->column(c)[i] = src.ordinary(-8, 8);
            // The factor is 1 + k * 2^-22 with k in -2..2, which puts the step just below, on or
            // just above the tolerance.
            const float step = tol * (1.0f + float(int(src.bits() % 5) - 2) * 0x1p-22f);
            // The sign is random, and about one value in four is left unmoved. The sum is rounded
            // to float, so the real difference may land on either side of tol.
            b->column(c)[i] = a->column(c)[i] + (src.bits() % 2 ? step : -step) * float(src.bits() % 4 != 0);
          }
        }
      }
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), a, b, tol});
    }
  }
  return cases;
}

class SpheresAbsDiffEq : public kelvanor_test::LevelTest {};

TEST_P(SpheresAbsDiffEq, MatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = eq_cases(kelvanor_test::lanes_of(level()), 71 + unsigned(level()));
  kelvanor_test::expect_matches_scalar(level(), eq_instances, cases, run_eq, [](const EqCase& c) { return c.what; });
}

// One row pair as the last of n rows whose other rows are equal (zeros), n = 1, L, L + 1.
struct RowCase {
  const char* what;
  float a, b;  // the values of one column; the other three columns are equal
  float tol;
  bool equal;
};

// A row is equal when |a - b| <= tol holds in every column. Any comparison with NaN is false, so
// NaN rows and inf - inf fail even under an infinite tolerance; testing for "not greater than tol"
// instead would accept them.
const RowCase row_cases[] = {
    {"a difference exactly the tolerance is equal", 1.0f, 1.5f, 0.5f, true},
    {"just above the tolerance", 1.0f, 1.5000001f, 0.5f, false},
    {"tolerance 0: +0 equals -0", 0.0f, -0.0f, 0.0f, true},
    {"tolerance 0: distinct values differ", 1.0f, 1.0000001f, 0.0f, false},
    {"a negative tolerance fails every row", 1.0f, 1.0f, -1.0f, false},
    {"a NaN tolerance fails every row", 1.0f, 1.0f, nan, false},
    {"NaN is not equal to itself", nan, nan, inf, false},
    {"two infinities of one sign differ by NaN", inf, inf, inf, false},
    {"an infinity and a finite value under an infinite tolerance", inf, 1.0f, inf, true},
    {"an infinity and a finite value under a finite tolerance", inf, 1.0f, 1e38f, false},
};

TEST_P(SpheresAbsDiffEq, RowCasesInEveryColumnAndPosition) {
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (IsaLevel lv : {IsaLevel::scalar, level()}) {
    // Unsupported levels are skipped one by one, so the scalar cases still run on a machine that
    // lacks the tested level.
    if (!kelvanor_test::level_supported(lv)) continue;
    for (const RowCase& c : row_cases) {
      for (std::size_t column = 0; column < 4; ++column) {
        // The deciding row is the last one: alone in a partial group, in the last lane of a full
        // group, or first after a full group.
        for (std::size_t n : {std::size_t(1), L, L + 1}) {
          Columns a(4, n), b(4, n);
          for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t i = 0; i < n; ++i) a.column(k)[i] = b.column(k)[i] = 0.0f;
          a.column(column)[n - 1] = c.a, b.column(column)[n - 1] = c.b;
          EXPECT_EQ(eq(eq_instances.at(lv), a, b, c.tol), c.equal)
              << kelvanor_test::level_name(lv) << ": " << c.what << ", column " << column << ", n = " << n;
        }
      }
    }
  }
}

TEST_P(SpheresAbsDiffEq, TheTailReadsOnlyItsRowsAndItsPadIsEqual) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    if (n == 0) continue;
    // Eight columns in the kernel's order, so cols[6] and cols[7] are the radii of the first and
    // second set.
    std::vector<std::unique_ptr<kelvanor_test::GuardedFloats>> cols;
    for (int c = 0; c < 8; ++c) {
      cols.push_back(std::make_unique<kelvanor_test::GuardedFloats>(n));
      for (std::size_t i = 0; i < n; ++i) cols.back()->data()[i] = 1e6f + float(i);  // padded lanes hold 0
    }
    const auto call = [&](float tol) {
      return eq_instances.at(level())(cols[0]->data(), cols[1]->data(), cols[2]->data(), cols[3]->data(),
                                      cols[4]->data(), cols[5]->data(), cols[6]->data(), cols[7]->data(), n, tol);
    };
    // With tolerance 0 the padding must compare equal on both sides; a pad on one side only would
    // differ by about 1e6.
    EXPECT_TRUE(call(0.0f)) << n;
    // Floats near 1e6 hold this sum exactly, so the last row differs by exactly 1: too much for
    // 0.5, just allowed by 1.
    cols[7]->data()[n - 1] += 1.0f;
    EXPECT_FALSE(call(0.5f)) << n;
    EXPECT_TRUE(call(1.0f)) << n;
  }
}

// The TEST_P bodies run only for the levels instantiated here.
KELVANOR_INSTANTIATE_LEVELS(SpheresVsSpheres);
KELVANOR_INSTANTIATE_LEVELS(SpheresAbsDiffEq);

// Lays the spheres out as four blocks of stride floats. With stride 32, row 1 has x at 1, y at 33,
// z at 65 and r at 97. The stride must be at least the number of spheres, or the columns would
// overlap. Unused rows stay zero.
vrell::SphereSoa store_of(const std::vector<vrell::Sphere>& spheres, std::uint64_t stride) {
  vrell::SphereSoa s;
  s.stride = stride;
  s.count = spheres.size();
  s.buffer.assign(4 * stride, 0.0f);
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    s.buffer[i] = spheres[i].center.x, s.buffer[stride + i] = spheres[i].center.y;
    s.buffer[2 * stride + i] = spheres[i].center.z, s.buffer[3 * stride + i] = spheres[i].radius;
  }
  return s;
}

TEST(SphereSetPairDispatch, EmptySetsAnswerWithoutProbingWhereTheFamiliesSaySo) {
  lanewright_test::DispatchState saved;
  // An infinite sphere would overlap any zero row past the count, so a false answer also shows
  // that those rows are ignored.
  const vrell::SphereSoa one = store_of({{{0, 0, 0}, inf}}, 32), none = store_of({}, 32);
  saved.set(IsaLevel::unprobed, 0);
  EXPECT_FALSE(vrell::spheres_vs_spheres_dispatch(one, none));
  EXPECT_FALSE(vrell::spheres_vs_spheres_dispatch(none, one));
  EXPECT_FALSE(vrell::spheres_abs_diff_eq_dispatch(one, none, inf));  // different counts
  EXPECT_FALSE(vrell::spheres_abs_diff_eq_dispatch(store_of({{{0, 0, 0}, 1}, {{0, 0, 0}, 1}}, 32), one, inf));
  // Still unprobed: the four calls above returned before choosing a level. This has to be checked
  // before the next call, which does trigger the probe.
  EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
  // Two empty sets are equal, and the comparison still goes through the level switch.
  EXPECT_TRUE(vrell::spheres_abs_diff_eq_dispatch(none, vrell::SphereSoa{}, -1.0f));
  EXPECT_NE(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
}

TEST(SphereSetPairDispatch, EveryLevelGivesTheScalarAnswerAndOnlyCountRowsTakePart) {
  lanewright_test::DispatchState saved;
  const std::vector<vrell::Sphere> rows = {{{0, 0, 0}, 1}, {{5, 0, 0}, 1}, {{0, 7, 0}, 0.5f}};
  // The same rows under strides 32 and 3, the second with no spare rows, so a column offset that
  // assumes a fixed stride would read wrong values.
  const vrell::SphereSoa a32 = store_of(rows, 32), a3 = store_of(rows, 3);
  vrell::SphereSoa a64 = store_of(rows, 64);
  a64.buffer[3] = 1e9f;  // a row past the count, in every column
  a64.buffer[64 + 3] = a64.buffer[128 + 3] = a64.buffer[192 + 3] = nan;
  // The nearest row is the first, at sqrt(8) = 2.828. The radii sum to 2.83 in one case and 2.82
  // in the other, so only near_b overlaps; the other two rows are out of reach of both.
  const vrell::SphereSoa near_b = store_of({{{2, 2, 0}, 1.83f}}, 32), far_b = store_of({{{2, 2, 0}, 1.82f}}, 32);
  // The value 9 is not tested for support below, yet the dispatchers must still give the scalar
  // answer for it.
  for (std::uint8_t value : {1, 2, 3, 4, 5, 9}) {
    const IsaLevel level = IsaLevel(value);
    if (value <= 5 && !kelvanor_test::level_supported(level)) continue;
    saved.set(level, 0);
    EXPECT_TRUE(vrell::spheres_vs_spheres_dispatch(a32, near_b)) << int(value);
    EXPECT_FALSE(vrell::spheres_vs_spheres_dispatch(a32, far_b)) << int(value);
    EXPECT_TRUE(vrell::spheres_vs_spheres_dispatch(near_b, a3)) << int(value);
    EXPECT_TRUE(vrell::spheres_abs_diff_eq_dispatch(a32, a3, 0.0f)) << int(value);
    EXPECT_TRUE(vrell::spheres_abs_diff_eq_dispatch(a3, a64, 0.0f)) << int(value);
    // Only the last radius differs, by 0.1, twice the tolerance.
    EXPECT_FALSE(vrell::spheres_abs_diff_eq_dispatch(a3, store_of({{{0, 0, 0}, 1}, {{5, 0, 0}, 1}, {{0, 7, 0}, 0.6f}}, 32),
                                                     0.05f))
        << int(value);
  }
}

TEST(SphereSetPairDispatch, CorruptedStoresAreInternalFaults) {
  vrell::SphereSoa bad = store_of({{{0, 0, 0}, 1}}, 32);
  // Stride 32 needs 4 * 32 = 128 floats. Cutting at 96 keeps x, y and z whole and removes the r
  // column entirely.
  bad.buffer.resize(96);  // the r column ends past the buffer
  const vrell::SphereSoa good = store_of({{{0, 0, 0}, 1}}, 32);
  // The damaged store is tried in both positions, since each argument needs its own check before
  // its columns are read.
  EXPECT_THROW(vrell::spheres_vs_spheres_dispatch(good, bad), lanewright::InternalFault);
  EXPECT_THROW(vrell::spheres_vs_spheres_dispatch(bad, good), lanewright::InternalFault);
  EXPECT_THROW(vrell::spheres_abs_diff_eq_dispatch(good, bad, 1.0f), lanewright::InternalFault);
}

}  // namespace
