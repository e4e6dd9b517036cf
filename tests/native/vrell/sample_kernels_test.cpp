// The four sample kernels of the capsule, cylinder and box pair tests: every level against the
// scalar instance on special values, NaN-laden and near-boundary inputs; a hit at each single
// sample position (the tails of the partial lane groups included); no read past the arrays.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cuboid/capsule_samples_vs_box.h"
#include "cuboid/segment_samples_in_box.h"
#include "cylinder/cuboid_corners_in_cylinder.h"
#include "cylinder/segment_samples_vs_cylinder.h"
#include "differential.h"

namespace {

using kelvanor_test::FloatSource;
using kelvanor_test::GuardedFloats;
using kelvanor_test::LevelInstances;
using vrell::kAxisSamples;
using vrell::kCapsuleBoxCandidates;
using vrell::Vec3f;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const LevelInstances<vrell::CapsuleSamplesVsBox> capsule_box = {
    vrell::capsule_samples_vs_box_scalar, vrell::capsule_samples_vs_box_sse41, vrell::capsule_samples_vs_box_avx,
    vrell::capsule_samples_vs_box_avx2, vrell::capsule_samples_vs_box_avx512};
const LevelInstances<vrell::SegmentSamplesInBox> in_box = {
    vrell::segment_samples_in_box_scalar, vrell::segment_samples_in_box_sse41, vrell::segment_samples_in_box_avx,
    vrell::segment_samples_in_box_avx2, vrell::segment_samples_in_box_avx512};
const LevelInstances<vrell::SegmentSamplesVsCylinder> vs_cylinder = {
    vrell::segment_samples_vs_cylinder_scalar, vrell::segment_samples_vs_cylinder_sse41,
    vrell::segment_samples_vs_cylinder_avx, vrell::segment_samples_vs_cylinder_avx2,
    vrell::segment_samples_vs_cylinder_avx512};
const LevelInstances<vrell::CuboidCornersInCylinder> corners = {
    vrell::cuboid_corners_in_cylinder_scalar, vrell::cuboid_corners_in_cylinder_sse41,
    vrell::cuboid_corners_in_cylinder_avx, vrell::cuboid_corners_in_cylinder_avx2,
    vrell::cuboid_corners_in_cylinder_avx512};

// The inputs of every family in one record: 28 parameters (the 8-sample families read the
// first 8), three point arrays, four vectors and four scalars.
struct Case {
  std::string what;
  int kind;
  std::array<float, kCapsuleBoxCandidates> t;
  std::array<float, kAxisSamples> xs, ys, zs;
  Vec3f a, b, c, d;
  float k, r1, r2, e;
};

const float (&first8(const std::array<float, kCapsuleBoxCandidates>& t))[kAxisSamples] {
  return *reinterpret_cast<const float(*)[kAxisSamples]>(t.data());
}
const float (&all28(const std::array<float, kCapsuleBoxCandidates>& t))[kCapsuleBoxCandidates] {
  return *reinterpret_cast<const float(*)[kCapsuleBoxCandidates]>(t.data());
}
const float (&eight(const std::array<float, kAxisSamples>& v))[kAxisSamples] {
  return *reinterpret_cast<const float(*)[kAxisSamples]>(v.data());
}

bool run_capsule_box(vrell::CapsuleSamplesVsBox fn, const Case& c) { return fn(all28(c.t), c.a, c.b, c.c, c.k); }
bool run_in_box(vrell::SegmentSamplesInBox fn, const Case& c) { return fn(first8(c.t), c.a, c.b, c.c); }
bool run_vs_cylinder(vrell::SegmentSamplesVsCylinder fn, const Case& c) {
  return fn(first8(c.t), c.a, c.b, c.c, c.d, c.k, c.r1, c.r2, c.e);
}
bool run_corners(vrell::CuboidCornersInCylinder fn, const Case& c) {
  return fn(eight(c.xs), eight(c.ys), eight(c.zs), c.a, c.b, c.k, c.r1);
}

// Puts case c on the boundary of one family's test: the deciding value is set to that of the
// sample nearest to the boundary, scaled by `nudge` (1 keeps the exact touch). Family 0: the
// squared radius of the box samples; 1: the half extents of the inside-box samples, from
// sample i; 2: the cylinder radius, the capsule radius 0; 3: the squared radius of the corners.
// The values are formed in the kernels' f32 order of operations.
void put_on_boundary(Case& c, int family, std::size_t i, float nudge) {
  auto point = [&](float t) { return Vec3f{c.b.x * t + c.a.x, c.b.y * t + c.a.y, c.b.z * t + c.a.z}; };
  float least = std::numeric_limits<float>::infinity();
  switch (family) {
    case 0:
      for (float t : c.t) {
        const Vec3f q = point(t);
        const float ex = std::fmax(std::fabs(q.x) - c.c.x, 0.0f), ey = std::fmax(std::fabs(q.y) - c.c.y, 0.0f),
                    ez = std::fmax(std::fabs(q.z) - c.c.z, 0.0f);
        least = std::fmin(least, (ex * ex + ey * ey) + ez * ez);
      }
      c.k = least * nudge;
      break;
    case 1: {
      const Vec3f q = point(c.t[i]);
      c.c = {std::fabs(q.x), std::fabs(q.y), std::fabs(q.z) * nudge};
      break;
    }
    case 2:
      for (std::size_t j = 0; j < kAxisSamples; ++j) {
        const Vec3f q = point(c.t[j]);
        const Vec3f v{q.x - c.c.x, q.y - c.c.y, q.z - c.c.z};
        const float m = ((c.d.x * v.x + c.d.y * v.y) + c.d.z * v.z) * c.k;
        const Vec3f r{v.x - c.d.x * m, v.y - c.d.y * m, v.z - c.d.z * m};
        least = std::fmin(least, (r.x * r.x + r.y * r.y) + r.z * r.z);
      }
      c.r1 = std::sqrt(least) * nudge, c.r2 = 0.0f;
      break;
    default:
      c.k = c.k * 0.25f;  // a smaller rdv puts more corners between the cap planes
      for (std::size_t j = 0; j < kAxisSamples; ++j) {
        const Vec3f w{c.xs[j] - c.a.x, c.ys[j] - c.a.y, c.zs[j] - c.a.z};
        const float t = ((w.x * c.b.x + w.y * c.b.y) + w.z * c.b.z) * c.k;
        const Vec3f g{w.x - t * c.b.x, w.y - t * c.b.y, w.z - t * c.b.z};
        if (0.0f <= t && t <= 1.0f) least = std::fmin(least, (g.x * g.x + g.y * g.y) + g.z * g.z);
      }
      c.r1 = least * nudge;
  }
}

// Kind 0: every value from the special-value source. Kind 1: ordinary geometry of about unit
// size, whose answers mix true and false. Kind 2: kind 1 with a few values made NaN, infinite
// or -0. Kind 3: kind 1 with one sample put on the boundary of each test (put_on_boundary), so
// that the f32 rounding decides.
std::vector<Case> make_cases(std::uint64_t seed, int count) {
  FloatSource src(seed);
  std::vector<Case> cases;
  for (int i = 0; i < count; ++i) {
    const int kind = i % 4;
    Case c;
    c.kind = kind;
    c.what = "case " + std::to_string(i) + " (kind " + std::to_string(kind) + ")";
    auto value = [&](float lo, float hi) { return kind == 0 ? src.next() : src.ordinary(lo, hi); };
    auto vec = [&](float lo, float hi) { return Vec3f{value(lo, hi), value(lo, hi), value(lo, hi)}; };
    for (float& t : c.t) t = value(-0.25f, 1.25f);
    for (auto* arr : {&c.xs, &c.ys, &c.zs})
      for (float& v : *arr) v = value(-3.0f, 3.0f);
    c.a = vec(-3.0f, 3.0f), c.b = vec(-3.0f, 3.0f), c.c = vec(0.0f, 2.0f), c.d = vec(-3.0f, 3.0f);
    c.k = value(0.0f, 1.0f), c.r1 = value(0.0f, 2.0f), c.r2 = value(0.0f, 1.5f), c.e = value(0.0f, 9.0f);
    if (kind == 2) {
      float* slots[] = {&c.t[src.bits() % 28], &c.xs[src.bits() % 8], &c.a.x, &c.b.y, &c.c.z, &c.d.x, &c.k,
                        &c.r1, &c.r2, &c.e};
      const float specials[] = {nan, -nan, std::numeric_limits<float>::infinity(), -0.0f};
      for (int n = 0; n < 3; ++n) *slots[src.bits() % 10] = specials[src.bits() % 4];
    }
    if (kind == 3) put_on_boundary(c, (i / 4) % 4, src.bits() % 8, 1.0f + float(int(src.bits() % 5) - 2) * 0x1p-23f);
    cases.push_back(c);
  }
  return cases;
}

std::string describe(const Case& c) { return c.what; }

class SampleKernels : public kelvanor_test::LevelTest {};

TEST_P(SampleKernels, EveryFamilyMatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = make_cases(7001 + unsigned(level()), 40000);
  kelvanor_test::expect_matches_scalar(level(), capsule_box, cases, run_capsule_box, describe);
  kelvanor_test::expect_matches_scalar(level(), in_box, cases, run_in_box, describe);
  kelvanor_test::expect_matches_scalar(level(), vs_cylinder, cases, run_vs_cylinder, describe);
  kelvanor_test::expect_matches_scalar(level(), corners, cases, run_corners, describe);
}

// Ordinary inputs must give both answers, or agreement proves little.
TEST(SampleKernels, OrdinaryCasesGiveBothAnswers) {
  const auto cases = make_cases(99, 4000);
  int hits[4] = {}, total = 0;
  for (const Case& c : cases) {
    if (c.kind != 1) continue;
    ++total;
    hits[0] += run_capsule_box(capsule_box.scalar, c);
    hits[1] += run_in_box(in_box.scalar, c);
    hits[2] += run_vs_cylinder(vs_cylinder.scalar, c);
    hits[3] += run_corners(corners.scalar, c);
  }
  for (int f = 0; f < 4; ++f) {
    EXPECT_GT(hits[f], total / 20) << "family " << f;
    EXPECT_LT(hits[f], total - total / 20) << "family " << f;
  }
}

// Exactly one sample position hits: a segment from far outside (t = 0) to the box's or
// cylinder's centre (t = 1), every parameter 0 but one. Positions 24 .. 27 lie in the partial
// group of the 8-lane sets, 16 .. 27 in that of the 16-lane set, 0 .. 7 in the padded group of
// the 16-lane set for the 8-sample families.
TEST_P(SampleKernels, HitAtEverySinglePosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Vec3f start{10.0f, 0.0f, 0.0f}, along{-10.0f, 0.0f, 0.0f}, h{1.0f, 1.0f, 1.0f};
  for (std::size_t hit = 0; hit <= kCapsuleBoxCandidates; ++hit) {
    float t[kCapsuleBoxCandidates] = {};
    if (hit < kCapsuleBoxCandidates) t[hit] = 1.0f;
    const bool want = hit < kCapsuleBoxCandidates;
    EXPECT_EQ(capsule_box.at(level())(t, start, along, h, 0.01f), want) << "position " << hit;
    if (hit > kAxisSamples) continue;
    const bool want8 = hit < kAxisSamples;
    const float(&t8)[kAxisSamples] = *reinterpret_cast<const float(*)[kAxisSamples]>(t);
    EXPECT_EQ(in_box.at(level())(t8, start, along, h), want8) << "position " << hit;
    // The cylinder from (-1, 0, 0) to (1, 0, 0) of radius 1; the capsule of radius 0.01.
    EXPECT_EQ(vs_cylinder.at(level())(t8, start, along, {-1, 0, 0}, {2, 0, 0}, 0.25f, 1.0f, 0.01f, 4.0f), want8)
        << "position " << hit;
    float xs[kAxisSamples], ys[kAxisSamples] = {}, zs[kAxisSamples] = {};
    for (std::size_t i = 0; i < kAxisSamples; ++i) xs[i] = i == hit ? 0.0f : 10.0f;
    EXPECT_EQ(corners.at(level())(xs, ys, zs, {-1, 0, 0}, {2, 0, 0}, 0.25f, 1.0f), want8) << "position " << hit;
  }
}

// The arrays end where an unreadable page begins, so a read past them crashes; the last element
// is the only hit, so every group is read.
TEST_P(SampleKernels, ReadNothingPastTheArrays) {
  KELVANOR_REQUIRE_LEVEL(level());
  GuardedFloats g28(kCapsuleBoxCandidates), g8x(kAxisSamples), g8y(kAxisSamples), g8z(kAxisSamples);
  float(&t28)[kCapsuleBoxCandidates] = *reinterpret_cast<float(*)[kCapsuleBoxCandidates]>(g28.data());
  for (float& t : t28) t = 0.0f;
  t28[kCapsuleBoxCandidates - 1] = 1.0f;
  const Vec3f start{10.0f, 0.0f, 0.0f}, along{-10.0f, 0.0f, 0.0f}, h{1.0f, 1.0f, 1.0f};
  EXPECT_TRUE(capsule_box.at(level())(t28, start, along, h, 0.0f));
  float(&t8)[kAxisSamples] = *reinterpret_cast<float(*)[kAxisSamples]>(g8x.data());
  for (float& t : t8) t = 0.0f;
  t8[kAxisSamples - 1] = 1.0f;
  EXPECT_TRUE(in_box.at(level())(t8, start, along, h));
  EXPECT_TRUE(vs_cylinder.at(level())(t8, start, along, {-1, 0, 0}, {2, 0, 0}, 0.25f, 1.0f, 0.0f, 4.0f));
  float(&xs)[kAxisSamples] = t8;
  float(&ys)[kAxisSamples] = *reinterpret_cast<float(*)[kAxisSamples]>(g8y.data());
  float(&zs)[kAxisSamples] = *reinterpret_cast<float(*)[kAxisSamples]>(g8z.data());
  for (std::size_t i = 0; i < kAxisSamples; ++i) xs[i] = 10.0f, ys[i] = zs[i] = 0.0f;
  xs[kAxisSamples - 1] = 0.0f;
  EXPECT_TRUE(corners.at(level())(xs, ys, zs, {-1, 0, 0}, {2, 0, 0}, 0.25f, 1.0f));
}

KELVANOR_INSTANTIATE_LEVELS(SampleKernels);

// The answers that decide the pair tests, at every level the processor runs (scalar included).
TEST(SampleKernelRules, NanAndBoundaryRulesAtEveryLevel) {
  std::vector<lanewright::IsaLevel> levels = {lanewright::IsaLevel::scalar};
  for (auto l : kelvanor_test::simd_levels())
    if (kelvanor_test::level_supported(l)) levels.push_back(l);
  const Vec3f h{1.0f, 1.0f, 1.0f};
  float t[kCapsuleBoxCandidates] = {};
  const float(&t8)[kAxisSamples] = *reinterpret_cast<const float(*)[kAxisSamples]>(t);
  for (auto l : levels) {
    SCOPED_TRACE(kelvanor_test::level_name(l));
    // A point exactly r from a face touches; a NaN coordinate counts as inside on its axis; a
    // NaN radius never touches.
    EXPECT_TRUE(capsule_box.at(l)(t, {1.5f, 0, 0}, {0, 0, 0}, h, 0.25f));
    EXPECT_FALSE(capsule_box.at(l)(t, {1.5f, 0, 0}, {0, 0, 0}, h, 0.2499f));
    EXPECT_TRUE(capsule_box.at(l)(t, {nan, 0.5f, 0}, {0, 0, 0}, h, 0.0f));
    EXPECT_FALSE(capsule_box.at(l)(t, {0, 0, 0}, {0, 0, 0}, h, nan));
    // On a face is inside; a NaN excess is 0; beyond by any amount is outside.
    EXPECT_TRUE(in_box.at(l)(t8, {1.0f, -1.0f, 1.0f}, {0, 0, 0}, h));
    EXPECT_TRUE(in_box.at(l)(t8, {nan, 0, 0}, {0, 0, 0}, h));
    EXPECT_FALSE(in_box.at(l)(t8, {std::nextafter(1.0f, 2.0f), 0, 0}, {0, 0, 0}, h));
    // Cylinder (0,0,0)-(0,0,2), radius 1. A point 0.5 above the top cap, capsule radius 0.5:
    // touches the cap disc; on the rim's diagonal at distance 0.5: touches; a hair beyond: not.
    const Vec3f C{0, 0, 0}, A{0, 0, 2};
    EXPECT_TRUE(vs_cylinder.at(l)(t8, {0, 0, 2.5f}, {0, 0, 0}, C, A, 0.25f, 1.0f, 0.5f, 4.0f));
    EXPECT_TRUE(vs_cylinder.at(l)(t8, {1.3f, 0, 2.4f}, {0, 0, 0}, C, A, 0.25f, 1.0f, 0.5f, 4.0f));
    EXPECT_FALSE(vs_cylinder.at(l)(t8, {1.4f, 0, 2.4f}, {0, 0, 0}, C, A, 0.25f, 1.0f, 0.5f, 4.0f));
    EXPECT_TRUE(vs_cylinder.at(l)(t8, {1.5f, 0, 1.0f}, {0, 0, 0}, C, A, 0.25f, 1.0f, 0.5f, 4.0f));
    EXPECT_FALSE(vs_cylinder.at(l)(t8, {nan, 0, 1.0f}, {0, 0, 0}, C, A, 0.25f, 1.0f, 0.5f, 4.0f));
    // A degenerate axis (rdv 0) tests the distance to p1.
    float xs[kAxisSamples] = {0.6f, 5, 5, 5, 5, 5, 5, 5}, ys[kAxisSamples] = {0.8f}, zs[kAxisSamples] = {};
    EXPECT_TRUE(corners.at(l)(xs, ys, zs, {0, 0, 0}, {0, 0, 0}, 0.0f, 1.0f));
    EXPECT_FALSE(corners.at(l)(xs, ys, zs, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.99f));
    xs[0] = nan;
    EXPECT_FALSE(corners.at(l)(xs, ys, zs, {0, 0, 0}, {0, 0, 1}, 1.0f, 24.0f));
  }
}

}  // namespace
