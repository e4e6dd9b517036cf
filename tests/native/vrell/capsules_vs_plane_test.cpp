// Capsule stores against a half-space: the deciding configurations at every row position,
// every level against scalar on any set and normal, the screen widened for a long normal,
// capsules that fail their own screen at every row of a chunk, and padded lanes on guarded
// stores.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "store_families.h"
#include "store_kernels_util.h"

namespace {

using namespace vrell_test;
using vrell_test::inf;
using vrell_test::nan;
using kelvanor_test::lanes_of;
using lanewright::IsaLevel;
using vrell::Capsule;
using vrell::Plane;

const Plane kBelowZero{{0, 0, 1}, 0.0f};  // z <= 0
const Plane kBelowOne{{0, 0, 1}, 1.0f};
const Capsule kAbove = capsule({0, 0, 50}, {1, 0, 50}, 0.5f);

struct TableCase {
  const char* what;
  Capsule capsule;
  Plane plane;
  bool hit;
};

const TableCase table[] = {
    {"end spheres tangent, E = 0", capsule({0, 0, 1.5f}, {1, 0, 1.5f}, 0.5f), kBelowOne, true},
    {"end spheres above, E > 0", capsule({0, 0, 1.6f}, {1, 0, 1.6f}, 0.5f), kBelowOne, false},
    {"only the lower end counts: p2", capsule_fields({0, 0, 10}, {0, 0, -9.5f}, 0.5f, 0.0f), kBelowZero, true},
    {"only the lower end counts: p1", capsule_fields({0, 0, 0.5f}, {0, 0, 9.5f}, 0.5f, 0.0f), kBelowZero, true},
    {"the radius is not scaled by |n|", capsule({0, 0, 0.3f}, {0, 0, 0.3f}, 0.5f), {{0, 0, 2}, 0.0f}, false},
    {"degenerate axis: the sphere around p1", capsule({3, 3, 0.4f}, {3, 3, 0.4f}, 0.5f), kBelowZero, true},
    {"d = +inf", kAbove, {{0, 0, 1}, inf}, true},
    {"d = -inf", capsule({0, 0, -5}, {0, 0, -6}, 0.5f), {{0, 0, 1}, -inf}, false},
    {"NaN d", capsule({0, 0, -5}, {0, 0, -6}, 0.5f), {{0, 0, 1}, nan}, false},
    {"NaN normal", capsule({0, 0, -5}, {0, 0, -6}, 0.5f), {{nan, 0, 1}, 0.0f}, false},
    {"NaN radius", capsule({0, 0, -5}, {0, 0, -6}, nan), kBelowZero, false},
};

class CapsulesVsPlane : public kelvanor_test::LevelTest {};

TEST_P(CapsulesVsPlane, DecidingConfigurationsAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (const TableCase& c : table) {
    for (std::size_t n : row_positions(lanes_of(level()))) {
      const vrell::CapsuleSet set = capsule_set(ending_with(n, kAbove, c.capsule));
      EXPECT_EQ(capsules_vs_plane.scalar(set, c.plane), c.hit) << c.what << ", n = " << n;
      EXPECT_EQ(capsules_vs_plane.at(level())(set, c.plane), c.hit) << c.what << ", n = " << n;
    }
  }
}

// One NaN end value leaves the decision to the other end: with the row the set stores for such
// a capsule (the unbounded one), and with a finite bounds row that passes the screen.
TEST_P(CapsulesVsPlane, ANaNEndIsDecidedByTheOtherEnd) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Capsule nan_dir = capsule_fields({0, 0, 0.2f}, {nan, 0, 0}, 0.5f, 0.0f);
  const Capsule nan_p1 = capsule_fields({0, nan, 0.2f}, {1, 0, 0}, 0.5f, 1.0f);
  for (const auto& [cap, hit] : {std::pair{nan_dir, true}, std::pair{nan_p1, false}}) {
    vrell::CapsuleSet set = capsule_set({cap});
    EXPECT_EQ(capsules_vs_plane.scalar(set, kBelowZero), hit);
    EXPECT_EQ(capsules_vs_plane.at(level())(set, kBelowZero), hit);
    set_sphere_row(set.bounds, 0, {{0, 0, 0.2f}, 1.0f});
    EXPECT_EQ(capsules_vs_plane.scalar(set, kBelowZero), hit);
    EXPECT_EQ(capsules_vs_plane.at(level())(set, kBelowZero), hit);
  }
}

struct Case {
  std::string what;
  std::shared_ptr<vrell::CapsuleSet> set;
  Plane plane;
};

// Sets at every walk size, normals of length up to 3: random capsules (some of zero length or
// along z) with random planes, capsules with NaN in p1 or the radius mixed in (they never hit),
// a plane tangent to the lower end sphere of the last capsule within a few ulps, and the same
// with rows no collider stores (NaN rows, bounds rows that do not enclose their capsules).
std::vector<Case> any_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), normal_length(0.2f, 3.0f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 8; ++kind) {
      const int k = kind % 6;  // kinds 6 and 7: kinds 0 and 1 with unsettled rows
      std::vector<Capsule> caps;
      for (std::size_t i = 0; i < n; ++i) {
        Capsule c = random_capsule(rng, 6.0f, 3.0f, 1.0f);
        if (k == 1 && rng() % 3 == 0) (rng() % 2 ? c.p1.y : c.radius) = nan;
        caps.push_back(c);
      }
      const vrell::Vec3f dir{u(rng), u(rng), u(rng)};
      const float len = vrell::length(dir);
      const vrell::Vec3f normal = vrell::scale(dir, normal_length(rng) / (len > 0.1f ? len : 1.0f));
      Plane plane{normal, u(rng) * 6.0f};
      if (k >= 3 && n > 0) {
        const Capsule& c = caps.back();
        const float a = vrell::dot(normal, c.p1), b = vrell::dot(normal, vrell::add(c.p1, c.dir));
        plane.d = ((a < b ? a : b) - c.radius) * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f);
      }
      auto set = std::make_shared<vrell::CapsuleSet>(capsule_set(std::move(caps)));
      if (kind >= 6) unsettle_rows(rng, *set, vrell::kCapsuleColumns, 6.0f);
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), set, plane});
    }
  }
  return cases;
}

TEST_P(CapsulesVsPlane, AgreesWithScalarOnAnySetAndNormal) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), capsules_vs_plane, any_cases(level(), 41 + unsigned(level())),
      [](vrell::CapsulesVsPlane fn, const Case& c) { return fn(*c.set, c.plane); },
      [](const Case& c) { return c.what; });
}

// For the normal (2, 0, 0) C2 reaches x <= 0 (E = 0) while (dot(n, c) - r) - d = 0.5 > 0: only
// the screen widened to r |n| = 5 lets it through. Every level finds it, alone and at every
// row of a chunk beside C1, which passes its screen and misses (E = 1).
TEST_P(CapsulesVsPlane, ALongNormalWidensTheScreen) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Plane plane{{2, 0, 0}, 0.0f};
  const Capsule c2 = capsule({1, 0, 0}, {2, 0, 0}, 2.0f), c1 = capsule({1, 0, 0}, {1, 2, 0}, 1.0f);
  const Capsule far = capsule({50, 50, 50}, {50, 50, 51}, 0.5f);
  EXPECT_TRUE(capsules_vs_plane.scalar(capsule_set({c2}), plane));
  EXPECT_TRUE(capsules_vs_plane.at(level())(capsule_set({c2}), plane));
  EXPECT_FALSE(capsules_vs_plane.at(level())(capsule_set({c1}), plane));
  for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
    const vrell::CapsuleSet set = capsule_set(rows_with(at, far, c2, c1));
    EXPECT_TRUE(capsules_vs_plane.scalar(set, plane)) << "row " << at.tested;
    EXPECT_TRUE(capsules_vs_plane.at(level())(set, plane)) << "row " << at.tested;
  }
}

// A capsule that reaches the half-space but fails its own screen never counts, at any row of a
// chunk beside a chunk-mate that passes the screen and misses: every level answers false, as
// the scalar member does. The capsules: one whose bounds row was moved away, and one with an
// infinite axis, whose exact test p1 decides (E = -2); with the row the set stores (for the
// infinite axis the unbounded one) each is found at every level.
TEST_P(CapsulesVsPlane, ACapsuleFailingItsScreenNeverCountsAtAnyRowOfAChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Capsule far = capsule({50, 50, 50}, {50, 50, 51}, 0.5f);
  const Capsule mate = capsule_fields({0, 0, 5}, {0, 0, 1}, 1.0f, 1.0f);  // with a bound of radius 10
  const Capsule reaching = capsule({0, 0, 1.5f}, {1, 0, 1.5f}, 0.5f);
  const Capsule infinite_axis = capsule_fields({0, 0, 0}, {inf, 0, 0}, 1.0f, 0.0f);
  for (const Capsule& tested : {reaching, infinite_axis}) {
    const bool finite = !std::isinf(tested.dir.x);
    for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
      vrell::CapsuleSet set = capsule_set(rows_with(at, far, tested, mate));
      set_sphere_row(set.bounds, at.mate, {{0, 0, 5.5f}, 10.0f});
      const std::string where = "row " + std::to_string(at.tested) + (finite ? "" : ", infinite axis");
      EXPECT_TRUE(capsules_vs_plane.scalar(set, kBelowOne)) << where;
      EXPECT_TRUE(capsules_vs_plane.at(level())(set, kBelowOne)) << where;
      set_sphere_row(set.bounds, at.tested, {{0, 0, 50}, 1.0f});
      EXPECT_FALSE(capsules_vs_plane.scalar(set, kBelowOne)) << where;
      EXPECT_FALSE(capsules_vs_plane.at(level())(set, kBelowOne)) << where;
    }
  }
}

TEST_P(CapsulesVsPlane, PaddedLanesNeverHitAndTailsReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3, std::size_t(5)}) {
    for (bool last_reaches : {false, true}) {
      const Capsule last = last_reaches ? capsule({5, 5, 3}, {5, 5, 1.5f}, 0.5f) : kAbove;
      const vrell::CapsuleSet set = guarded_set(capsule_set(ending_with(n, kAbove, last)), vrell::kCapsuleColumns);
      EXPECT_EQ(capsules_vs_plane.scalar(set, kBelowOne), last_reaches) << n;
      EXPECT_EQ(capsules_vs_plane.at(level())(set, kBelowOne), last_reaches) << n;
    }
  }
}

KELVANOR_INSTANTIATE_LEVELS(CapsulesVsPlane);

}  // namespace
