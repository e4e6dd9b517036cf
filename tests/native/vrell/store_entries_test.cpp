// The entry points of the capsule, cuboid and cylinder store pairs: empty stores answer false
// before the processor is probed; the density rule's boundary (k * 100 = n * 35 is dense) and
// what each branch reads; and every decider against the exact pair test on every element, at
// every level.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cuboid/pair_tests.h"
#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "dispatch_state.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "shapes/point_queries.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "store_kernels_util.h"

namespace {

using namespace vrell_test;
using lanewright::IsaLevel;
using vrell::Cylinder;
using vrell_test::inf;

Cylinder cylinder(Vec3f p1, Vec3f p2, float radius) {
  return vrell::derive_capsule_fields<vrell::CylinderKind>(p1, p2, radius);
}

std::vector<IsaLevel> supported_levels() {
  std::vector<IsaLevel> out = {IsaLevel::scalar};
  for (IsaLevel l : kelvanor_test::simd_levels())
    if (kelvanor_test::level_supported(l)) out.push_back(l);
  return out;
}

TEST(StoreEntries, EmptyStoresAnswerFalseBeforeProbing) {
  lanewright_test::DispatchState saved;
  const CuboidSet boxes = cuboid_set({box({0, 0, 0}, {1, 1, 1})});
  const CapsuleSet caps = capsule_set({capsule({0, 0, 0}, {1, 0, 0}, 1)});
  const CapsuleSet cyls = vrell::capsule_set_from_records(std::vector<Cylinder>{cylinder({0, 0, 0}, {1, 0, 0}, 1)});
  const vrell::SphereSoa spheres = sphere_store({{{0, 0, 0}, 1}});
  const Sphere everything{{0, 0, 0}, inf};
  const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
      {"cuboids_vs_spheres, no spheres", [&] { return vrell::cuboids_vs_spheres_dispatch({}, boxes); }},
      {"cuboids_vs_spheres, no cuboids", [&] { return vrell::cuboids_vs_spheres_dispatch(spheres, {}); }},
      {"cuboids_vs_capsules, no capsules", [&] { return vrell::cuboids_vs_capsules_dispatch({}, boxes); }},
      {"cuboids_vs_capsules, no cuboids", [&] { return vrell::cuboids_vs_capsules_dispatch(caps, {}); }},
      {"capsules_vs_spheres, no spheres", [&] { return vrell::capsules_vs_spheres_dispatch({}, caps); }},
      {"capsules_vs_spheres, no capsules", [&] { return vrell::capsules_vs_spheres_dispatch(spheres, {}); }},
      {"cylinders_vs_spheres, no spheres", [&] { return vrell::cylinders_vs_spheres_dispatch({}, cyls); }},
      {"cylinders_vs_spheres, no cylinders", [&] { return vrell::cylinders_vs_spheres_dispatch(spheres, {}); }},
      {"cuboids_vs_cylinders, no cylinders", [&] { return vrell::cuboids_vs_cylinders_collide({}, boxes); }},
      {"cuboids_vs_cylinders, no cuboids", [&] { return vrell::cuboids_vs_cylinders_collide(cyls, {}); }},
      {"cylinders_vs_capsules, no capsules", [&] { return vrell::cylinders_vs_capsules_collide({}, cyls); }},
      {"cylinders_vs_capsules, no cylinders", [&] { return vrell::cylinders_vs_capsules_collide(caps, {}); }},
      {"cuboids_vs_cuboid", [&] { return vrell::cuboids_vs_cuboid_collide(box({0, 0, 0}, {inf, inf, inf}), {}); }},
      {"capsules_vs_sphere", [&] { return vrell::capsules_vs_sphere_collide(everything, {}); }},
      {"cylinders_vs_capsule",
       [&] { return vrell::cylinders_vs_capsule_collide(capsule({0, 0, 0}, {1, 0, 0}, inf), {}); }},
      {"cylinders_vs_cylinder",
       [&] { return vrell::cylinders_vs_cylinder_collide(cylinder({0, 0, 0}, {1, 0, 0}, inf), {}); }},
  };
  for (const auto& [what, call] : calls) {
    saved.set(IsaLevel::unprobed, 0);
    EXPECT_FALSE(call()) << what;
    EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed) << what;
  }
  // The two filter dispatchers go to their kernels, which answer an empty set false.
  for (IsaLevel l : supported_levels()) {
    saved.set(l, 4);
    EXPECT_FALSE(vrell::capsules_vs_capsule_dispatch({}, everything, {0, 0, 0}, {1, 0, 0}, inf, 1.0f));
    EXPECT_FALSE(vrell::cylinders_vs_cylinder_dispatch({}, everything, {0, 0, 0}, {1, 0, 0}, inf, 1.0f, 1.0f));
  }
}

// The density rule made visible. Twenty elements: element 0 touches the query but its stored
// bound lies far away; elements 1 .. k are far away but their bounds equal the query's; the rest
// are far away with far bounds. The sparse branch screens element 0 out, and so do the dense
// branch's kernels at every level, element 1 of its chunk passing the screen or not; dense
// branches that read no stored bounds find it at every level.
struct Decider {
  const char* name;
  // The answer for k overlapping bounds out of 20.
  std::function<bool(std::uint64_t k)> run;
  bool dense_finds_it;
};

template <class Set>
void edit_bounds(Set& set, std::uint64_t k, const Sphere& query_bound) {
  set_sphere_row(set.bounds, 0, {{1000, 0, 0}, 1});
  for (std::uint64_t i = 1; i < set.items.count; ++i)
    set_sphere_row(set.bounds, i, i <= k ? query_bound : Sphere{{-1000, 0, 0}, 1});
}

template <class Shape, class Make, class Call>
std::function<bool(std::uint64_t)> decider(Shape touching, Shape far, Make make, Sphere query_bound, Call call) {
  return [=](std::uint64_t k) {
    std::vector<Shape> rows(20, far);
    rows[0] = touching;
    auto set = make(rows);
    edit_bounds(set, k, query_bound);
    return call(set);
  };
}

const Vec3f kFar{500, 500, 500};

std::vector<Decider> deciders() {
  const auto caps_of = [](std::vector<Capsule> v) { return capsule_set(std::move(v)); };
  const auto cyls_of = [](std::vector<Cylinder> v) { return vrell::capsule_set_from_records(std::move(v)); };
  const auto boxes_of = [](std::vector<Cuboid> v) { return cuboid_set(std::move(v)); };
  const Cuboid qbox = box({0, 0, 0}, {1, 1, 1});
  const Sphere qsphere{{0, 0, 0}, 1};
  const Capsule qcap = capsule({-2, 0, 0}, {2, 0, 0}, 0.25f);
  const Capsule qpoint = capsule({0, 0, 0.2f}, {0, 0, 0.2f}, 0.25f);
  const Cylinder qcyl = cylinder({-2, 0, 0}, {2, 0, 0}, 0.5f);
  const Cylinder qdisc = cylinder({0, 0, 0}, {0, 0, 1e-5f}, 0.5f);
  const Cylinder upright = cylinder({0, 0, -1}, {0, 0, 1}, 0.5f), far_cyl = cylinder(kFar, kFar, 0.1f);
  return {
      // The cuboid kernel screens every lane itself, and both branches decide a pair as the pair
      // test does: two boxes on the world's axes a unit in the last place apart along x (the
      // bound overlapping, as k counts it) by their faces, so that neither branch finds them,
      // where the separating axes with their 1e-6 slack would.
      {"cuboids_vs_cuboid",
       [=](std::uint64_t k) {
         std::vector<Cuboid> rows(20, box(kFar, {0.1f, 0.1f, 0.1f}));
         rows[0] = box({std::nextafter(2.0f, 3.0f), 0, 0}, {1, 1, 1});
         CuboidSet set = cuboid_set(rows);
         const Sphere bound0 = item_bounding_sphere(rows[0]);
         edit_bounds(set, k == 0 ? 0 : k - 1, item_bounding_sphere(qbox));
         if (k > 0) set_sphere_row(set.bounds, 0, bound0);
         return vrell::cuboids_vs_cuboid_collide(qbox, set);
       },
       false},
      {"capsules_vs_sphere",
       decider(capsule({-1, 0, 0}, {1, 0, 0}, 0.5f), capsule(kFar, kFar, 0.1f), caps_of, qsphere,
               [=](const CapsuleSet& s) { return vrell::capsules_vs_sphere_collide(qsphere, s); }),
       false},
      {"cylinders_vs_capsule",
       decider(upright, far_cyl, cyls_of, item_bounding_sphere(qcap),
               [=](const CapsuleSet& s) { return vrell::cylinders_vs_capsule_collide(qcap, s); }),
       false},
      // A capsule of zero length skips both lane filters' reject and tests every cylinder
      // behind the cylinder's own bounding sphere, not the stored one.
      {"cylinders_vs_capsule, zero length",
       decider(upright, far_cyl, cyls_of, item_bounding_sphere(qpoint),
               [=](const CapsuleSet& s) { return vrell::cylinders_vs_capsule_collide(qpoint, s); }),
       true},
      {"cylinders_vs_cylinder",
       decider(upright, far_cyl, cyls_of, item_bounding_sphere(qcyl),
               [=](const CapsuleSet& s) { return vrell::cylinders_vs_cylinder_collide(qcyl, s); }),
       false},
      // |dir|^2 <= 2^-23: every cylinder through the exact test, no kernel, no bound read.
      {"cylinders_vs_cylinder, degenerate axis",
       decider(upright, far_cyl, cyls_of, item_bounding_sphere(qdisc),
               [=](const CapsuleSet& s) { return vrell::cylinders_vs_cylinder_collide(qdisc, s); }),
       true},
  };
}

TEST(StoreEntries, DensityBoundaryIsInclusiveAndEachBranchReadsWhatItShould) {
  lanewright_test::DispatchState saved;
  for (const Decider& d : deciders()) {
    for (IsaLevel l : supported_levels()) {
      saved.set(l, 4);
      const std::string at = std::string(d.name) + " at " + kelvanor_test::level_name(l);
      EXPECT_FALSE(d.run(0)) << at << ": no stored bound overlaps";
      EXPECT_FALSE(d.run(6)) << at << ": 600 < 700 is sparse";
      EXPECT_EQ(d.run(7), d.dense_finds_it) << at << ": 700 >= 700 is dense";
      EXPECT_EQ(d.run(19), d.dense_finds_it) << at;
    }
  }
}

// Brute force over every element with the exact pair test, on random sets of both densities.
template <class Shape, class Set, class Get, class Exact>
bool any_element(const Set& set, Get get, Exact exact) {
  for (std::uint64_t i = 0; i < set.items.count; ++i)
    if (exact(get(set.items, i))) return true;
  return false;
}

Cylinder random_cylinder(std::mt19937& rng, float where) {
  const Capsule c = random_capsule(rng, where, 2.5f, 0.7f);
  return cylinder(c.p1, vrell::add(c.p1, c.dir), c.radius);
}

TEST(StoreEntries, DecidersAgreeWithTheExactPairTestOnEveryElement) {
  lanewright_test::DispatchState saved;
  const auto get_cyl = [](const CapsuleSoa& s, std::uint64_t i) { return vrell::capsule_soa_get<vrell::CylinderKind>(s, i); };
  const auto get_cap = [](const CapsuleSoa& s, std::uint64_t i) { return vrell::capsule_soa_get<vrell::CapsuleKind>(s, i); };
  const auto get_box = [](const CuboidSoa& s, std::uint64_t i) { return vrell::cuboid_soa_get(s, i); };
  int tally[2][2] = {};  // [dense][answer]
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const std::size_t n = std::vector<std::size_t>{1, 2, 3, 7, 20, 45}[seed % 6];
    const float where = std::vector<float>{1.5f, 4, 10}[seed % 3];
    std::vector<Cuboid> boxes;
    std::vector<Capsule> caps;
    std::vector<Cylinder> cyls;
    for (std::size_t i = 0; i < n; ++i) {
      boxes.push_back(random_box(rng, where, 0.8f));
      caps.push_back(random_capsule(rng, where, 2.5f, 0.6f));
      cyls.push_back(random_cylinder(rng, where));
    }
    const CuboidSet B = guarded_set(cuboid_set(boxes), 15);
    const CapsuleSet P = guarded_set(capsule_set(caps), 8);
    const CapsuleSet C = guarded_set(vrell::capsule_set_from_records(cyls), 8);
    const Cuboid qbox = random_box(rng, where * 0.5f, 1.2f);
    const Sphere qsphere{random_point(rng, where * 0.5f), 0.9f};
    const Capsule qcap = random_capsule(rng, where * 0.5f, 3, 0.6f);
    const Cylinder qcyl = random_cylinder(rng, where * 0.5f);
    const bool box_want =
        any_element<Cuboid>(B, get_box, [&](const Cuboid& e) { return vrell::cuboid_vs_cuboid(qbox, e); });
    const bool sphere_want = any_element<Capsule>(P, get_cap, [&](const Capsule& c) {
      const float reach = c.radius + qsphere.radius;
      return reach * reach >=
             vrell::length_squared(vrell::sub(qsphere.center, vrell::capsule_closest_point(c, qsphere.center)));
    });
    const bool cap_want =
        any_element<Cylinder>(C, get_cyl, [&](const Cylinder& c) { return vrell::cylinder_vs_capsule(c, qcap); });
    const bool cyl_want =
        any_element<Cylinder>(C, get_cyl, [&](const Cylinder& c) { return vrell::cylinder_vs_cylinder(qcyl, c); });
    bool boxes_cyls_want = false, caps_cyls_want = false;
    for (const Cylinder& c : cyls) {
      for (const Cuboid& b : boxes) boxes_cyls_want |= vrell::cylinder_vs_cuboid(c, b);
      for (const Capsule& p : caps) caps_cyls_want |= vrell::cylinder_vs_capsule(c, p);
    }
    const std::uint64_t k = vrell::spheres_count_vs_sphere_dispatch(C.bounds, item_bounding_sphere(qcyl));
    const bool dense = k * 100 >= n * 35 && k > 0;
    tally[dense][cyl_want] += 1;
    for (IsaLevel l : supported_levels()) {
      saved.set(l, 4);
      const std::string at = "seed " + std::to_string(seed) + " at " + kelvanor_test::level_name(l);
      EXPECT_EQ(vrell::cuboids_vs_cuboid_collide(qbox, B), box_want) << at;
      EXPECT_EQ(vrell::capsules_vs_sphere_collide(qsphere, P), sphere_want) << at;
      EXPECT_EQ(vrell::cylinders_vs_capsule_collide(qcap, C), cap_want) << at;
      EXPECT_EQ(vrell::cylinders_vs_cylinder_collide(qcyl, C), cyl_want) << at;
      EXPECT_EQ(vrell::cuboids_vs_cylinders_collide(C, B), boxes_cyls_want) << at;
      EXPECT_EQ(vrell::cylinders_vs_capsules_collide(P, C), caps_cyls_want) << at;
    }
  }
  // Both branches with both answers.
  for (int dense = 0; dense < 2; ++dense)
    for (int answer = 0; answer < 2; ++answer)
      EXPECT_GT(tally[dense][answer], 10) << "dense " << dense << ", answer " << answer;
}

}  // namespace
