// The vertex projection families and the box extents: every level against the scalar
// instance on edge sizes, special values and guarded tails; the empty and NaN answers; the
// column form; and the interval list.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convex_polytope/projections.h"
#include "convex_polytope/rotated_extents.h"
#include "convex_test_util.h"
#include "differential.h"
#include "varying/fault.h"

namespace {

using convex_test::GuardedPoints;
using convex_test::unsigned_zero;
using kelvanor_test::LevelInstances;
using lanewright::IsaLevel;
using vrell::ProjectionRange;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Each table lists its instances from scalar up to AVX-512 by position. They share one function
// type, so two swapped entries would still compile but test the wrong level. The scalar entry is
// the reference.
const LevelInstances<vrell::ProjectMin> min_instances = {vrell::project_min_scalar, vrell::project_min_sse41,
                                                         vrell::project_min_avx, vrell::project_min_avx2,
                                                         vrell::project_min_avx512};
const LevelInstances<vrell::ProjectMinMax> min_max_instances = {
    vrell::project_min_max_scalar, vrell::project_min_max_sse41, vrell::project_min_max_avx,
    vrell::project_min_max_avx2, vrell::project_min_max_avx512};
const LevelInstances<vrell::ProjectMinSoa> min_soa_instances = {
    vrell::project_min_soa_scalar, vrell::project_min_soa_sse41, vrell::project_min_soa_avx,
    vrell::project_min_soa_avx2, vrell::project_min_soa_avx512};
const LevelInstances<vrell::ProjectMinMaxSoa> min_max_soa_instances = {
    vrell::project_min_max_soa_scalar, vrell::project_min_max_soa_sse41, vrell::project_min_max_soa_avx,
    vrell::project_min_max_soa_avx2, vrell::project_min_max_soa_avx512};
const LevelInstances<vrell::ProjectIntervals> intervals_instances = {
    vrell::project_intervals_scalar, vrell::project_intervals_sse41, vrell::project_intervals_avx,
    vrell::project_intervals_avx2, vrell::project_intervals_avx512};
const LevelInstances<vrell::RotatedExtentsFn> extents_instances = {
    vrell::rotated_extents_scalar, vrell::rotated_extents_sse41, vrell::rotated_extents_avx,
    vrell::rotated_extents_avx2, vrell::rotated_extents_avx512};

// A point set and an axis; the points live in guarded memory (reading past the last point
// faults) and as misaligned guarded columns.
struct Case {
  std::string what;
  std::shared_ptr<GuardedPoints> points;
  std::shared_ptr<kelvanor_test::Columns> columns;  // x, y, z
  Vec3f axis;
  std::vector<Vec3f> axes;  // for the interval list and the box extents
};

// Kinds: 0 ordinary, 1 special values everywhere, 2 all projections positive (the zero pad
// lanes would win the minimum), 3 all negative (they would win the maximum), 4 NaN in some
// points, 5 a NaN axis, 6 infinite coordinates.
std::vector<Case> cases_for(std::size_t lanes, std::uint64_t seed) {
  kelvanor_test::FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(lanes)) {
    for (int kind = 0; kind < 7; ++kind) {
      std::vector<Vec3f> v = convex_test::points(src, n, 8.0f, kind == 1);
      Vec3f axis = convex_test::point(src, 2.0f, kind == 1);
      // These coordinates have size 1 to 9 with one common sign, and the axis entries lie in 0.1
      // to 1, so a projection is at least 3 * 0.1 * 1 = 0.3 away from zero. A stray zero lane
      // would then be the minimum in kind 2 and the maximum in kind 3.
      if (kind == 2 || kind == 3) {
        const float sign = kind == 2 ? 1.0f : -1.0f;
        for (Vec3f& p : v) p = {sign * src.ordinary(1.0f, 9.0f), sign * src.ordinary(1.0f, 9.0f), sign * src.ordinary(1.0f, 9.0f)};
        axis = {src.ordinary(0.1f, 1.0f), src.ordinary(0.1f, 1.0f), src.ordinary(0.1f, 1.0f)};
      }
      // Points 0, 3, 6 and so on get the NaN; with n = 5 these are points 0 and 3. A NaN in y
      // spoils the whole projection even if the axis has y = 0, because NaN * 0 is NaN.
      if (kind == 4)
        for (std::size_t i = 0; i < n; i += 3) v[i].y = nan;
      if (kind == 5) axis.z = nan;
      // Without the test of n, n - 1 would wrap around for an empty set. For n = 1 and n = 2 both
      // infinities fall on one point, whose projection can then be inf - inf, which is NaN; from n
      // = 3 on they are on different points.
      if (kind == 6 && n > 0) v[n / 2].x = -inf, v[n - 1].z = inf;
      // Both layouts are filled only after the kinds have edited v, so the point and the column
      // families see the same values.
      auto guarded = std::make_shared<GuardedPoints>(v);
      auto columns = std::make_shared<kelvanor_test::Columns>(3, n, n % 3);
      for (std::size_t i = 0; i < n; ++i)
        columns->column(0)[i] = v[i].x, columns->column(1)[i] = v[i].y, columns->column(2)[i] = v[i].z;
      // axis goes first, so the NaN of kind 5 also reaches the interval list and the extents. The
      // other two are free draws: the sign rule of kinds 2 and 3 holds for the first axis alone.
      std::vector<Vec3f> axes = {axis, convex_test::point(src, 2.0f, kind == 1), convex_test::point(src, 2.0f, kind == 1)};
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), guarded, columns, axis, axes});
    }
  }
  return cases;
}

std::array<float, 2> as_pair(ProjectionRange r) { return {unsigned_zero(r.min), unsigned_zero(r.max)}; }

class Projections : public kelvanor_test::LevelTest {};

// One case list serves the six families. Each lambda calls the instance it is given and reduces
// the answer to floats, so the scalar and the vector answer pass through the same steps before
// they are compared.
TEST_P(Projections, EveryFamilyMatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 300 + unsigned(level()));
  const auto what = [](const Case& c) { return c.what; };
  kelvanor_test::expect_matches_scalar(
      level(), min_instances, cases,
      [](vrell::ProjectMin f, const Case& c) { return unsigned_zero(f(c.points->data(), c.points->size(), c.axis)); }, what);
  kelvanor_test::expect_matches_scalar(
      level(), min_max_instances, cases,
      [](vrell::ProjectMinMax f, const Case& c) { return as_pair(f(c.points->data(), c.points->size(), c.axis)); },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), min_soa_instances, cases,
      [](vrell::ProjectMinSoa f, const Case& c) {
        const std::size_t n = c.columns->size();
        return unsigned_zero(f(c.columns->column(0), n, c.columns->column(1), n, c.columns->column(2), n, c.axis));
      },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), min_max_soa_instances, cases,
      [](vrell::ProjectMinMaxSoa f, const Case& c) {
        const std::size_t n = c.columns->size();
        return as_pair(f(c.columns->column(0), n, c.columns->column(1), n, c.columns->column(2), n, c.axis));
      },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), intervals_instances, cases,
      [](vrell::ProjectIntervals f, const Case& c) {
        // With three axes and three slots the call has to write each slot; a slot left out would
        // put unset values into the comparison.
        ProjectionRange out[3];
        f(c.points->data(), c.points->size(), c.axes.data(), 3, out, 3);
        std::vector<float> flat;
        for (const ProjectionRange& r : out) flat.push_back(unsigned_zero(r.min)), flat.push_back(unsigned_zero(r.max));
        return flat;
      },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), extents_instances, cases,
      [](vrell::RotatedExtentsFn f, const Case& c) {
        std::vector<float> flat;
        // An empty set gives an empty list for either instance, so such a case passes without
        // calling f.
        if (c.points->size() == 0) return flat;  // the extents need a point
        const vrell::RotatedExtents e = f(c.points->data(), c.points->size(), c.axes.data());
        for (int k = 0; k < 3; ++k) flat.push_back(unsigned_zero(e.min[k])), flat.push_back(unsigned_zero(e.max[k]));
        return flat;
      },
      what);
}

TEST_P(Projections, TheColumnTailReadsOnlyItsRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    kelvanor_test::GuardedFloats x(n), y(n), z(n);
    // The x column counts from 1 to n, so on (1, 0, 0) the minimum is in the first row and the
    // maximum in the last. With 8 lanes and n = 9 the last row is the whole tail: skipping it
    // would give a maximum of 8, and counting a zero pad lane a minimum of 0.
    for (std::size_t i = 0; i < n; ++i) x.data()[i] = float(i + 1), y.data()[i] = -2.0f, z.data()[i] = 0.5f;
    const ProjectionRange r = min_max_soa_instances.at(level())(x.data(), n, y.data(), n, z.data(), n, {1, 0, 0});
    EXPECT_EQ(r.min, 1.0f) << n;
    EXPECT_EQ(r.max, float(n)) << n;
    EXPECT_EQ(min_soa_instances.at(level())(x.data(), n, y.data(), n, z.data(), n, {0, -1, 0}), 2.0f) << n;
  }
}

KELVANOR_INSTANTIATE_LEVELS(Projections);

// The answers that do not depend on the level, checked at every level this processor runs.
std::vector<IsaLevel> runnable_levels() {
  // Scalar is always in the list. A SIMD level joins only if the processor supports it, because
  // its instructions would fault elsewhere. The plain tests below loop over this list instead of
  // being instantiated per level.
  std::vector<IsaLevel> levels = {IsaLevel::scalar};
  for (IsaLevel l : kelvanor_test::simd_levels())
    if (kelvanor_test::level_supported(l)) levels.push_back(l);
  return levels;
}

// With nothing to count, the minimum stays inf and the maximum -inf, so min > max. NaN projections
// count as nothing, so five NaN points give the same answer as no points.
TEST(ProjectionValues, EmptyAndAllNaNSetsGiveTheEmptyInterval) {
  const std::vector<Vec3f> nan_points(5, Vec3f{nan, 1, 1});
  const std::vector<Vec3f> zero_times_inf(5, Vec3f{inf, 1, 1});  // 0 * inf on the axis (0, 1, 0)... is NaN
  for (IsaLevel l : runnable_levels()) {
    EXPECT_EQ(min_instances.at(l)(nullptr, 0, {1, 0, 0}), inf);
    EXPECT_EQ(min_max_instances.at(l)(nullptr, 0, {1, 0, 0}).max, -inf);
    EXPECT_EQ(min_soa_instances.at(l)(nullptr, 0, nullptr, 0, nullptr, 0, {1, 0, 0}), inf);
    EXPECT_EQ(min_max_instances.at(l)(nan_points.data(), 5, {1, 0, 0}).min, inf);
    EXPECT_EQ(min_max_instances.at(l)(nan_points.data(), 5, {1, 0, 0}).max, -inf);
    EXPECT_EQ(min_instances.at(l)(zero_times_inf.data(), 5, {0, 1, 0}), inf);
    EXPECT_EQ(min_instances.at(l)(zero_times_inf.data(), 5, {nan, 0, 0}), inf);
    // The slots start with ordinary numbers, so the infinities checked below must come from the
    // call, even though it has no points.
    ProjectionRange out[2] = {{1, 2}, {3, 4}};
    intervals_instances.at(l)(nullptr, 0, std::vector<Vec3f>{{1, 0, 0}, {0, 1, 0}}.data(), 2, out, 2);
    EXPECT_EQ(out[0].min, inf);
    EXPECT_EQ(out[1].max, -inf);
  }
}

TEST(ProjectionValues, NaNProjectionsAreSkippedAndInfinitiesCount) {
  // On (1, 0, 0) these points project to NaN, 2, NaN, 5 and -inf.
  const std::vector<Vec3f> v = {{nan, 0, 0}, {2, 0, 0}, {-1, nan, 0}, {5, 0, 0}, {-inf, 0, 0}};
  for (IsaLevel l : runnable_levels()) {
    // (-1, NaN, 0) projects to NaN on (1, 0, 0) as well: NaN * 0 is NaN.
    const ProjectionRange r = min_max_instances.at(l)(v.data(), v.size(), {1, 0, 0});
    EXPECT_EQ(r.min, -inf) << kelvanor_test::level_name(l);
    EXPECT_EQ(r.max, 5.0f) << kelvanor_test::level_name(l);
    // Taking four points leaves out the -inf. The minimum is then 2 and not the -1 in the third
    // point's x, because that point is skipped as a whole.
    EXPECT_EQ(min_instances.at(l)(v.data(), 4, {1, 0, 0}), 2.0f) << kelvanor_test::level_name(l);
  }
}

// The number of intervals written is the smaller of the axis count and the slot count. The y
// values 2 and 0 give [0, 2], the z values 3 and 4 give [3, 4].
TEST(ProjectionValues, TheIntervalListFillsOnlyTheSlotsItHasAxesFor) {
  const std::vector<Vec3f> v = {{1, 2, 3}, {-1, 0, 4}};
  const std::vector<Vec3f> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (IsaLevel l : runnable_levels()) {
    ProjectionRange fewer_slots[2] = {};
    intervals_instances.at(l)(v.data(), 2, axes.data(), 3, fewer_slots, 2);
    EXPECT_EQ(fewer_slots[1].min, 0.0f);
    EXPECT_EQ(fewer_slots[1].max, 2.0f);
    // No interval here has 7 as an end, so a slot that still holds it was not written.
    ProjectionRange more_slots[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
    intervals_instances.at(l)(v.data(), 2, axes.data(), 3, more_slots, 4);
    EXPECT_EQ(more_slots[2].min, 3.0f);
    EXPECT_EQ(more_slots[2].max, 4.0f);
    EXPECT_EQ(more_slots[3].min, 7.0f);  // untouched
  }
}

TEST(ColumnForm, LayoutAndSplit) {
  const std::vector<Vec3f> v = {{1, 2, 3}, {4, 5, 6}};
  // The x values come first, then y, then z. Two rows make six floats, and the z of row 1 is at
  // index 2 * 2 + 1 = 5.
  EXPECT_EQ(vrell::vertices_to_soa(v.data(), 2), (std::vector<float>{1, 4, 2, 5, 3, 6}));
  const std::vector<float> none = vrell::vertices_to_soa(nullptr, 0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.capacity(), 0u);
  const std::vector<float> buffer = vrell::vertices_to_soa(v.data(), 2);
  const vrell::ColumnSlices s = vrell::split_columns(buffer);
  EXPECT_EQ(s.rows, 2u);
  EXPECT_EQ(s.z[1], 6.0f);
  // The row count is a third of the buffer size, so 7 floats cannot be split.
  EXPECT_THROW(vrell::split_columns(std::vector<float>(7)), lanewright::InternalFault);
}

// The x count sets the number of rows, and y and z need at least that many. Counts 4, 3, 4 and 4,
// 4, 2 throw; 3, 4, 4 reads three rows and gives the least of 1, 2 and 3.
TEST(ColumnForm, AShortYOrZColumnIsAnInternalFault) {
  const float col[4] = {1, 2, 3, 4};
  for (IsaLevel l : runnable_levels()) {
    EXPECT_THROW(min_soa_instances.at(l)(col, 4, col, 3, col, 4, {1, 0, 0}), lanewright::InternalFault);
    EXPECT_THROW(min_max_soa_instances.at(l)(col, 4, col, 4, col, 2, {1, 0, 0}), lanewright::InternalFault);
    EXPECT_EQ(min_soa_instances.at(l)(col, 3, col, 4, col, 4, {1, 0, 0}), 1.0f);  // longer is fine
  }
}

}  // namespace
