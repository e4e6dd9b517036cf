// The plane-list separation families: every level against the scalar instance for every
// count up to 3L + L - 1 with the separating plane in each lane, special values, guarded
// plane arrays; and the answers at the edges (on the plane, NaN, infinities, negative radius).
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convex_polytope/planes_separate.h"
#include "convex_test_util.h"
#include "differential.h"

namespace {

using convex_test::GuardedPlanes;
using kelvanor_test::LevelInstances;
using lanewright::IsaLevel;
using vrell::Plane;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const LevelInstances<vrell::PlanesSeparatePoint> point_instances = {
    vrell::planes_separate_point_scalar, vrell::planes_separate_point_sse41, vrell::planes_separate_point_avx,
    vrell::planes_separate_point_avx2, vrell::planes_separate_point_avx512};
const LevelInstances<vrell::PlanesSeparateSphere> sphere_instances = {
    vrell::planes_separate_sphere_scalar, vrell::planes_separate_sphere_sse41, vrell::planes_separate_sphere_avx,
    vrell::planes_separate_sphere_avx2, vrell::planes_separate_sphere_avx512};
const LevelInstances<vrell::PlanesSeparateCapsule> capsule_instances = {
    vrell::planes_separate_capsule_scalar, vrell::planes_separate_capsule_sse41, vrell::planes_separate_capsule_avx,
    vrell::planes_separate_capsule_avx2, vrell::planes_separate_capsule_avx512};
const LevelInstances<vrell::PlanesSeparateCuboid> cuboid_instances = {
    vrell::planes_separate_cuboid_scalar, vrell::planes_separate_cuboid_sse41, vrell::planes_separate_cuboid_avx,
    vrell::planes_separate_cuboid_avx2, vrell::planes_separate_cuboid_avx512};

// One query of each family.
struct Query {
  Vec3f a, b;
  float radius;
  Vec3f axes[3];
  Vec3f half_extents;
};

struct Case {
  std::string what;
  std::shared_ptr<GuardedPlanes> planes;
  Query q;
};

// The planes of a box [-1, 1]^3 scaled by `size` (its faces), the query near a face.
std::vector<Plane> cube_faces(float size) {
  return {{{1, 0, 0}, size}, {{-1, 0, 0}, size}, {{0, 1, 0}, size},
          {{0, -1, 0}, size}, {{0, 0, 1}, size}, {{0, 0, -1}, size}};
}

// For every count 0 .. 4L - 1: planes that never separate (a huge d) but one, placed in each
// lane position in turn, that separates a query by a margin near the rounding (kind 0); random
// special values (kind 1); a negative radius with the zero pad plane around (kind 2).
std::vector<Case> cases_for(std::size_t lanes, std::uint64_t seed) {
  kelvanor_test::FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t count = 0; count < 4 * lanes; ++count) {
    for (int kind = 0; kind < 3; ++kind) {
      for (std::size_t at = 0; at < (kind == 0 ? count : 1); ++at) {
        std::vector<Plane> planes(count);
        for (Plane& p : planes) p = {convex_test::point(src, 1.0f, kind == 1), kind == 1 ? src.next() : 1e6f};
        Query q{convex_test::point(src, 4.0f, kind == 1), convex_test::point(src, 4.0f, kind == 1),
                kind == 1 ? src.next() : src.ordinary(0.0f, 1.0f),
                {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                {src.ordinary(0.0f, 1.0f), src.ordinary(0.0f, 1.0f), src.ordinary(0.0f, 1.0f)}};
        if (kind == 1)
          for (Vec3f& axis : q.axes) axis = convex_test::point(src, 1.0f, true);
        if (kind == 0) {
          // d about the query's projection, within a few ulps, so that rounding decides.
          Plane& p = planes[at];
          const float along = vrell::dot(p.normal, q.a);
          p.d = along - q.radius + along * float(int(src.bits() % 9) - 4) * 0x1p-23f;
        }
        if (kind == 2) q.radius = -src.ordinary(0.1f, 2.0f), q.a = {0, 0, 0}, q.b = {0, 0, 0};
        cases.push_back({"count " + std::to_string(count) + ", kind " + std::to_string(kind) + ", at " +
                             std::to_string(at),
                         std::make_shared<GuardedPlanes>(planes), q});
      }
    }
  }
  return cases;
}

class PlanesSeparate : public kelvanor_test::LevelTest {};

TEST_P(PlanesSeparate, EveryFamilyMatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 500 + unsigned(level()));
  const auto what = [](const Case& c) { return c.what; };
  kelvanor_test::expect_matches_scalar(
      level(), point_instances, cases,
      [](vrell::PlanesSeparatePoint f, const Case& c) { return f(c.planes->data(), c.planes->size(), c.q.a); }, what);
  kelvanor_test::expect_matches_scalar(
      level(), sphere_instances, cases,
      [](vrell::PlanesSeparateSphere f, const Case& c) {
        return f(c.planes->data(), c.planes->size(), c.q.a, c.q.radius);
      },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), capsule_instances, cases,
      [](vrell::PlanesSeparateCapsule f, const Case& c) {
        return f(c.planes->data(), c.planes->size(), c.q.a, c.q.b, c.q.radius);
      },
      what);
  kelvanor_test::expect_matches_scalar(
      level(), cuboid_instances, cases,
      [](vrell::PlanesSeparateCuboid f, const Case& c) {
        return f(c.planes->data(), c.planes->size(), c.q.a, c.q.axes, c.q.half_extents);
      },
      what);
}

KELVANOR_INSTANTIATE_LEVELS(PlanesSeparate);

std::vector<IsaLevel> runnable_levels() {
  std::vector<IsaLevel> levels = {IsaLevel::scalar};
  for (IsaLevel l : kelvanor_test::simd_levels())
    if (kelvanor_test::level_supported(l)) levels.push_back(l);
  return levels;
}

const Vec3f identity[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The faces of [-1, 1]^3 and queries on and beyond the face x = 1, answered the same at every
// level (the plane sits last of 19, so SIMD levels find it in a tail chunk).
struct EdgeCase {
  const char* what;
  int family;  // 0 point, 1 sphere, 2 capsule, 3 cuboid
  Vec3f a, b;
  float radius;
  Vec3f half_extents;
  bool separated;
};

const EdgeCase edge_cases[] = {
    {"point on the plane", 0, {1, 0, 0}, {}, 0, {}, false},
    {"point just beyond", 0, {1.0000001f, 0, 0}, {}, 0, {}, true},
    {"sphere touching from outside", 1, {3, 0, 0}, {}, 2, {}, false},
    {"sphere just clear", 1, {3.0000005f, 0, 0}, {}, 2, {}, true},
    {"radius 0 is the point test", 1, {1.0000001f, 0, 0}, {}, 0, {}, true},
    {"negative radius separates a centre inside", 1, {0.5f, 0, 0}, {}, -0.75f, {}, true},
    {"NaN centre never separates", 1, {nan, 9, 9}, {}, 1, {}, false},
    {"capsule with one end inside", 2, {5, 0, 0}, {0.5f, 0, 0}, 0.1f, {}, false},
    {"capsule with both ends beyond", 2, {5, 0, 0}, {1.5f, 0, 0}, 0.1f, {}, true},
    {"capsule with a NaN end acts as a sphere at the other", 2, {nan, 0, 0}, {1.5f, 0, 0}, 0.1f, {}, true},
    {"capsule with a NaN end acts as a sphere at the other, inside", 2, {nan, 0, 0}, {1.05f, 0, 0}, 0.1f, {}, false},
    {"cuboid with a corner on the plane", 3, {2, 0, 0}, {}, 0, {1, 1, 1}, false},
    {"cuboid just beyond", 3, {2.0000005f, 0, 0}, {}, 0, {1, 1, 1}, true},
    {"cuboid of no extent is the point test", 3, {1.0000001f, 0, 0}, {}, 0, {0, 0, 0}, true},
    {"NaN cuboid centre never separates", 3, {nan, 0, 0}, {}, 0, {0, 0, 0}, false},
};

bool answer(IsaLevel l, const std::vector<Plane>& planes, const EdgeCase& c) {
  switch (c.family) {
    case 0: return point_instances.at(l)(planes.data(), planes.size(), c.a);
    case 1: return sphere_instances.at(l)(planes.data(), planes.size(), c.a, c.radius);
    case 2: return capsule_instances.at(l)(planes.data(), planes.size(), c.a, c.b, c.radius);
    default: return cuboid_instances.at(l)(planes.data(), planes.size(), c.a, identity, c.half_extents);
  }
}

TEST(PlanesSeparateValues, EdgesOfTheStrictTest) {
  std::vector<Plane> planes(18, Plane{{0, 0, 0}, inf});  // never separate
  planes.push_back({{1, 0, 0}, 1});
  for (IsaLevel l : runnable_levels())
    for (const EdgeCase& c : edge_cases) EXPECT_EQ(answer(l, planes, c), c.separated) << c.what << " at " << kelvanor_test::level_name(l);
}

TEST(PlanesSeparateValues, EmptyListsNaNPlanesAndInfiniteOffsets) {
  std::vector<Plane> faces = cube_faces(1.0f);
  for (IsaLevel l : runnable_levels()) {
    const char* name = kelvanor_test::level_name(l);
    EXPECT_FALSE(point_instances.at(l)(faces.data(), 0, {100, 0, 0})) << name;
    EXPECT_FALSE(sphere_instances.at(l)(nullptr, 0, {100, 0, 0}, -5)) << name;
    EXPECT_FALSE(cuboid_instances.at(l)(nullptr, 0, {100, 0, 0}, identity, {1, 1, 1})) << name;
    // A NaN plane does not separate; the others still count.
    std::vector<Plane> with_nan = faces;
    with_nan[0].d = nan;
    EXPECT_FALSE(point_instances.at(l)(with_nan.data(), 6, {5, 0, 0})) << name;
    EXPECT_TRUE(point_instances.at(l)(with_nan.data(), 6, {0, -5, 0})) << name;
    // d = +inf never separates; dot and d the same infinity do not either.
    const Plane open{{1, 0, 0}, inf};
    EXPECT_FALSE(point_instances.at(l)(&open, 1, {1e38f, 0, 0})) << name;
    EXPECT_FALSE(point_instances.at(l)(&open, 1, {inf, 0, 0})) << name;
    EXPECT_FALSE(sphere_instances.at(l)(&open, 1, {inf, 0, 0}, 0)) << name;
  }
}

TEST(PlanesSeparateDispatch, TheDispatchersGiveTheScalarAnswers) {
  const std::vector<Plane> faces = cube_faces(2.0f);
  const vrell::Cuboid box{{2.5f, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
  EXPECT_FALSE(vrell::planes_separate_point_dispatch(faces.data(), 6, {2, 2, 2}));
  EXPECT_TRUE(vrell::planes_separate_sphere_dispatch(faces.data(), 6, {0, 0, 4}, 1.5f));
  EXPECT_FALSE(vrell::planes_separate_capsule_dispatch(faces.data(), 6, {0, 0, 4}, {0, 0, -4}, 0.1f));
  EXPECT_FALSE(vrell::planes_separate_cuboid_dispatch(faces.data(), 6, box));
  EXPECT_TRUE(vrell::planes_separate_cuboid_dispatch(faces.data(), 6, {{3.5f, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.4f, 9, 9}, true}));
}

}  // namespace
