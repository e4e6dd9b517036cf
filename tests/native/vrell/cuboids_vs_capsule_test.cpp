// Cuboid stores against a capsule and against a capsule store: the deciding configurations at
// every row position (each candidate group deciding once), every level against scalar on any
// set, cuboids that fail their own screen at every row of a chunk, padded lanes on guarded
// stores, and the loops.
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
using vrell::Cuboid;
using vrell::Sphere;
using vrell::Vec3f;

const Cuboid kUnit = box({0, 0, 0}, {1, 1, 1});
const Cuboid kFar = box({100, 100, 100}, {1, 1, 1});

// A capsule query as the loops form it.
struct Query {
  Sphere bounds;
  Vec3f p1, dir;
  float radius_sq;
};

Query query(Vec3f p1, Vec3f p2, float radius) {
  const Vec3f dir = vrell::sub(p2, p1);
  const Vec3f c{p1.x + dir.x * 0.5f, p1.y + dir.y * 0.5f, p1.z + dir.z * 0.5f};
  return {{c, vrell::length(dir) * 0.5f + radius}, p1, dir, radius * radius};
}

bool run(vrell::CuboidsVsCapsule fn, const vrell::CuboidSet& set, const Query& q) {
  return fn(set, q.bounds, q.p1, q.dir, q.radius_sq);
}

struct TableCase {
  const char* what;
  Query query;
  bool hit;
};

const TableCase table[] = {
    {"an end decides: f(0) = 1 = r^2", query({2, -1, 0}, {2, 1, 0}, 1.0f), true},
    {"an end, radius 0.999", query({2, -1, 0}, {2, 1, 0}, 0.999f), false},
    {"a face plane decides: through the box, radius 0", query({-5, 0, 0}, {5, 0, 0}, 0.0f), true},
    {"an edge decides: f(0.5) = 0.5 <= 0.5625", query({3, 0, 0}, {0, 3, 0}, 0.75f), true},
    {"an edge, f(0.5) = 0.5 > 0.49", query({3, 0, 0}, {0, 3, 0}, 0.7f), false},
    {"a corner decides: f = 2/3 <= 0.7225", query({3, 3, 0}, {0, 0, 3}, 0.85f), true},
    {"past the corner: f = 2/3 > 0.64", query({3, 3, 0}, {0, 0, 3}, 0.8f), false},
    {"zero length: the sphere at p1", query({1.5f, 0, 0}, {1.5f, 0, 0}, 0.5f), true},
    {"zero length, radius 0.49", query({1.5f, 0, 0}, {1.5f, 0, 0}, 0.49f), false},
    {"parallel to axis 0", query({-3, 1.5f, 0}, {3, 1.5f, 0}, 0.5f), true},
    {"parallel to axis 0, radius 0.49", query({-3, 1.5f, 0}, {3, 1.5f, 0}, 0.49f), false},
    {"NaN radius squared", Query{{{0, 0, 0}, 5.0f}, {0, 0, 0}, {1, 0, 0}, nan}, false},
    {"NaN bounds", Query{{{0, 0, nan}, 5.0f}, {0, 0, 0}, {1, 0, 0}, 1.0f}, false},
};

class CuboidsVsCapsule : public kelvanor_test::LevelTest {};

TEST_P(CuboidsVsCapsule, DecidingConfigurationsAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (const TableCase& c : table) {
    for (std::size_t n : row_positions(lanes_of(level()))) {
      const vrell::CuboidSet set = cuboid_set(ending_with(n, kFar, kUnit));
      EXPECT_EQ(run(cuboids_vs_capsule.scalar, set, c.query), c.hit) << c.what << ", n = " << n;
      EXPECT_EQ(run(cuboids_vs_capsule.at(level()), set, c.query), c.hit) << c.what << ", n = " << n;
    }
  }
}

struct Case {
  std::string what;
  std::shared_ptr<vrell::CuboidSet> set;
  Query query;
};

// Sets of rotated boxes at every walk size: random thin and thick capsules around them, far
// boxes with a capsule around the origin, a capsule through a point at distance r from the last
// box's face (the rounding decides), and the same with rows no collider stores (NaN rows,
// bounds rows that do not enclose their boxes).
std::vector<Case> any_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> radius(0.0f, 1.0f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 8; ++kind) {
      const int k = kind % 6;  // kinds 6 and 7: kinds 0 and 1 with unsettled rows
      std::vector<Cuboid> boxes;
      for (std::size_t i = 0; i < n; ++i) {
        Cuboid b = random_box(rng, k == 2 ? 30.0f : 4.0f, 1.5f);
        if (k == 2) b.center.x = 12.0f + std::fabs(b.center.x);
        boxes.push_back(b);
      }
      const Vec3f p1 = random_point(rng, 4.0f);
      Query q = query(p1, vrell::add(p1, random_point(rng, 3.0f)), k == 1 ? 1.0f + 2.0f * radius(rng) : radius(rng));
      if (k == 2) q = query({-1, 0, 0}, {1, 0, 0}, 1.0f);
      if (k >= 3 && n > 0) {
        // Parallel to the last box's axis 1, through the face of axis 0, moved out by r (1 +- ulps).
        const Cuboid& b = boxes.back();
        const float r = radius(rng);
        const float out = b.half_extents.x + r * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f);
        const Vec3f mid = vrell::add(b.center, vrell::scale(b.axes[0], out));
        q = query(vrell::add(mid, b.axes[1]), vrell::sub(mid, b.axes[1]), r);
      }
      auto set = std::make_shared<vrell::CuboidSet>(cuboid_set(std::move(boxes)));
      if (kind >= 6) unsettle_rows(rng, *set, vrell::kCuboidColumns, 4.0f);
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), set, q});
    }
  }
  return cases;
}

TEST_P(CuboidsVsCapsule, AgreesWithScalarOnAnySet) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), cuboids_vs_capsule, any_cases(level(), 51 + unsigned(level())),
      [](vrell::CuboidsVsCapsule fn, const Case& c) { return run(fn, *c.set, c.query); },
      [](const Case& c) { return c.what; });
}

// A cuboid that touches the capsule but fails its own screen (its bounds row moved far away, or
// NaN bounds) never counts, at any row of a chunk beside a chunk-mate that passes the screen and
// misses: every level answers false, as the scalar member does. With the stored bounds the
// cuboid is found at every level, also one with a NaN centre (whose exact test passes: its row
// is the unbounded one).
TEST_P(CuboidsVsCapsule, ACuboidFailingItsScreenNeverCountsAtAnyRowOfAChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Query q = query({2, -1, 0}, {2, 1, 0}, 1.0f);
  const Cuboid passes_but_misses = box({2, 0, 2.5f}, {1, 1, 1});
  for (bool nan_centre : {false, true}) {
    const Cuboid tested = nan_centre ? box({nan, 0, 0}, {1, 1, 1}) : kUnit;
    for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
      vrell::CuboidSet set = cuboid_set(rows_with(at, kFar, tested, passes_but_misses));
      const std::string where = "row " + std::to_string(at.tested) + (nan_centre ? ", NaN centre" : "");
      EXPECT_TRUE(run(cuboids_vs_capsule.scalar, set, q)) << where;
      EXPECT_TRUE(run(cuboids_vs_capsule.at(level()), set, q)) << where;
      if (nan_centre) {
        set_sphere_row(set.bounds, at.tested, {{nan, 0, 0}, 1.7320508f});
        EXPECT_FALSE(run(cuboids_vs_capsule.scalar, set, q)) << where;
        EXPECT_FALSE(run(cuboids_vs_capsule.at(level()), set, q)) << where;
      }
      set_sphere_row(set.bounds, at.tested, {{50, 50, 50}, 1.0f});
      EXPECT_FALSE(run(cuboids_vs_capsule.scalar, set, q)) << where;
      EXPECT_FALSE(run(cuboids_vs_capsule.at(level()), set, q)) << where;
    }
  }
}

TEST_P(CuboidsVsCapsule, PaddedLanesNeverHitAndTailsReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  const Query around_origin = query({-1, 0, 0}, {1, 0, 0}, 0.5f);
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    for (bool last_touches : {false, true}) {
      const Cuboid last = last_touches ? box({0, 1.25f, 0}, {1, 1, 1}) : kFar;
      const vrell::CuboidSet set = guarded_set(cuboid_set(ending_with(n, kFar, last)), vrell::kCuboidColumns);
      EXPECT_EQ(run(cuboids_vs_capsule.scalar, set, around_origin), last_touches) << n;
      EXPECT_EQ(run(cuboids_vs_capsule.at(level()), set, around_origin), last_touches) << n;
    }
  }
}

TEST_P(CuboidsVsCapsule, LoopTakesEachCapsuleRowAsAQuery) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto loop = cuboids_vs_capsules.at(level());
  const vrell::CuboidSet set = cuboid_set({kFar, kUnit});
  const vrell::CapsuleSet misses =
      capsule_set({capsule({3, 0, 0}, {0, 3, 0}, 0.7f), capsule({0, 0, 3}, {0, 0, 9}, 1.9f)});
  vrell::CapsuleSet rows = misses;
  vrell::capsule_soa_push(rows.items, capsule({0, 0, 3}, {0, 0, 9}, 2.0f));  // touches
  EXPECT_TRUE(loop(rows.items, set));
  EXPECT_FALSE(loop(misses.items, set));
  EXPECT_FALSE(loop(vrell::CapsuleSoa{}, set));
  EXPECT_FALSE(loop(rows.items, vrell::CuboidSet{}));
  // A capsule with a NaN builds a NaN bounding sphere, which fails every screen.
  EXPECT_FALSE(loop(capsule_set({capsule({0, 0, 0}, {nan, 0, 0}, 5.0f)}).items, set));

  std::mt19937 rng(7);
  for (int iter = 0; iter < 200; ++iter) {
    std::vector<Cuboid> boxes;
    for (std::size_t i = 0, n = rng() % 40; i < n; ++i) boxes.push_back(random_box(rng, 6.0f, 1.0f));
    const vrell::CuboidSet s = cuboid_set(boxes);
    std::vector<vrell::Capsule> caps;
    bool want = false;
    for (std::size_t i = 0, m = rng() % 5; i < m; ++i) {
      const vrell::Capsule c = random_capsule(rng, 6.0f, 2.0f, 0.3f);
      caps.push_back(c);
      want = want || run(cuboids_vs_capsule.at(level()), s, query(c.p1, vrell::add(c.p1, c.dir), c.radius));
    }
    const vrell::CapsuleSoa store = capsule_set(caps).items;
    EXPECT_EQ(loop(store, s), want) << iter;
    EXPECT_EQ(cuboids_vs_capsules.scalar(store, s), want) << iter;
  }
}

KELVANOR_INSTANTIATE_LEVELS(CuboidsVsCapsule);

}  // namespace
