// Capsule stores against a half-space: the deciding configurations at every row position,
// every level against scalar on consistent sets with normals no longer than 1, the chunk rule
// of the lane members, and padded lanes on guarded stores.
#include <gtest/gtest.h>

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

// One NaN end value leaves the decision to the other end; the stored bounds of such a capsule
// are not finite, so it is tested here with a bounds row that passes the screen.
TEST_P(CapsulesVsPlane, ANaNEndIsDecidedByTheOtherEnd) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Capsule nan_dir = capsule_fields({0, 0, 0.2f}, {nan, 0, 0}, 0.5f, 0.0f);
  const Capsule nan_p1 = capsule_fields({0, nan, 0.2f}, {1, 0, 0}, 0.5f, 1.0f);
  for (const auto& [cap, hit] : {std::pair{nan_dir, true}, std::pair{nan_p1, false}}) {
    vrell::CapsuleSet set = capsule_set({cap});
    EXPECT_FALSE(capsules_vs_plane.at(level())(set, kBelowZero));  // its own bounds fail the screen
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

// Consistent sets at every walk size, normals of length <= 1: random capsules (some of zero
// length or along z) with random planes, capsules with NaN in p1 or the radius mixed in (they
// never hit), and a plane tangent to the lower end sphere of the last capsule within a few ulps.
std::vector<Case> consistent_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), shrink(0.2f, 1.0f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 6; ++kind) {
      std::vector<Capsule> caps;
      for (std::size_t i = 0; i < n; ++i) {
        Capsule c = random_capsule(rng, 6.0f, 3.0f, 1.0f);
        if (kind == 1 && rng() % 3 == 0) (rng() % 2 ? c.p1.y : c.radius) = nan;
        caps.push_back(c);
      }
      const vrell::Vec3f dir{u(rng), u(rng), u(rng)};
      const float len = vrell::length(dir);
      const vrell::Vec3f normal = vrell::scale(dir, shrink(rng) / (len > 0.1f ? len : 1.0f) * 0.999f);
      Plane plane{normal, u(rng) * 6.0f};
      if (kind >= 3 && n > 0) {
        const Capsule& c = caps.back();
        const float a = vrell::dot(normal, c.p1), b = vrell::dot(normal, vrell::add(c.p1, c.dir));
        plane.d = ((a < b ? a : b) - c.radius) * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f);
      }
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind),
                       std::make_shared<vrell::CapsuleSet>(capsule_set(std::move(caps))), plane});
    }
  }
  return cases;
}

TEST_P(CapsulesVsPlane, AgreesWithScalarOnConsistentSetsAndShortNormals) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), capsules_vs_plane, consistent_cases(level(), 41 + unsigned(level())),
      [](vrell::CapsulesVsPlane fn, const Case& c) { return fn(*c.set, c.plane); },
      [](const Case& c) { return c.what; });
}

// C2 reaches x <= 0 for the normal (2, 0, 0) (E = 0) but fails its screen (P = 0.5); C1 passes
// its screen (P = 0) and misses (E = 1). An infinite axis gives a NaN screen value and a hit
// decided by p1 alone. Either beside a chunk neighbour that passes the screen counts in the
// lane members only.
TEST_P(CapsulesVsPlane, LaneMembersCountAnyReachingCapsuleOfAScreenedChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  struct Pair {
    Plane plane;
    Capsule hidden, neighbour;
    float neighbour_bound;  // 0: the stored one
  };
  const Pair pairs[] = {
      {{{2, 0, 0}, 0.0f}, capsule_fields({1, 0, 0}, {1, 0, 0}, 2.0f, 1.0f),
       capsule_fields({1, 0, 0}, {0, 2, 0}, 1.0f, 0.25f), 0.0f},
      {kBelowOne, capsule_fields({0, 0, 0}, {inf, 0, 0}, 1.0f, 0.0f),
       capsule_fields({0, 0, 5}, {0, 0, 1}, 1.0f, 1.0f), 10.0f},
  };
  for (const Pair& p : pairs) {
    const Capsule far = capsule({50, 50, 50}, {50, 50, 51}, 0.5f);
    EXPECT_FALSE(capsules_vs_plane.at(level())(capsule_set({p.hidden}), p.plane));
    for (std::size_t neighbour : {std::size_t(1), L}) {
      std::vector<Capsule> caps(L + 1, far);
      caps[0] = p.hidden;
      caps[neighbour] = p.neighbour;
      vrell::CapsuleSet set = capsule_set(caps);
      if (p.neighbour_bound != 0.0f) set_sphere_row(set.bounds, neighbour, {{0, 0, 5.5f}, p.neighbour_bound});
      EXPECT_FALSE(capsules_vs_plane.scalar(set, p.plane));
      EXPECT_EQ(capsules_vs_plane.at(level())(set, p.plane), neighbour < L) << "neighbour " << neighbour;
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
