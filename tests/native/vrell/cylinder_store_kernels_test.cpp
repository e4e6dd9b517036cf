// The capsule-pair, capsule-box and cylinder store families: every level agrees with scalar on
// random sets around the lane widths (guarded copies, so a read past the last row faults), with
// NaN radius rows that no member may count, rows no collider stores (NaN coordinates, bounds
// rows that do not enclose their element) and NaN queries that no member may hit; and the
// reject and accept filters keep their promise against the exact pair tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "column_kernels/capsules_cuboids/capsules_vs_capsule.h"
#include "column_kernels/capsules_cuboids/capsules_vs_cuboid.h"
#include "column_kernels/cylinders/capsules_vs_cylinder.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"
#include "column_kernels/cylinders/cuboids_vs_cylinder.h"
#include "column_kernels/cylinders/cylinders_vs_capsule.h"
#include "column_kernels/cylinders/cylinders_vs_cuboid.h"
#include "column_kernels/cylinders/cylinders_vs_cylinder.h"
#include "column_kernels/cylinders/cylinders_vs_plane.h"
#include "column_kernels/cylinders/cylinders_vs_sphere.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "store_kernels_util.h"

namespace {

using namespace vrell_test;
using lanewright::IsaLevel;
using vrell::Cylinder;
using vrell::Plane;
using vrell_test::nan;

Cylinder cylinder(Vec3f p1, Vec3f p2, float radius) {
  return vrell::derive_capsule_fields<vrell::CylinderKind>(p1, p2, radius);
}

Cylinder as_cylinder(const Capsule& c) { return cylinder(c.p1, vrell::add(c.p1, c.dir), c.radius); }

// A capsule whose axis is surely longer than the degenerate bound.
Capsule long_capsule(std::mt19937& rng, float where, float length, float size) {
  std::uniform_real_distribution<float> r(0.05f, size);
  const Vec3f p1 = random_point(rng, where);
  Vec3f dir = random_point(rng, length);
  dir.x += length * 0.25f;
  if (rng() % 8 == 0) dir.x = dir.y = 0, dir.z = length * 0.5f;
  return capsule(p1, vrell::add(p1, dir), r(rng));
}

// Item i's radius and its bound's radius set to NaN.
template <class Set>
void nan_radius(Set& set, std::uint64_t i) {
  set.items.buffer[6 * set.items.stride + i] = nan;
  set.bounds.buffer[3 * set.bounds.stride + i] = nan;
}

struct Scene {
  CapsuleSet caps, cyls;
  CuboidSet boxes;
  vrell::SphereSoa spheres;
  CapsuleSoa walked_caps, walked_cyls;
  Capsule cap;
  Cylinder cyl;
  Cuboid query_box;
  Sphere sphere;
  Plane plane;
  bool nan_query = false;
  bool consistent = true;  // every bounds row encloses its element
  std::string what;
};

Scene make_scene(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  const float where = std::vector<float>{2, 5, 12}[seed % 3];
  Scene s;
  std::vector<Capsule> caps;
  std::vector<Cylinder> cyls;
  std::vector<Cuboid> boxes;
  for (std::size_t i = 0; i < n; ++i) {
    caps.push_back(random_capsule(rng, where, 2, 0.6f));
    cyls.push_back(as_cylinder(random_capsule(rng, where, 2, 0.6f)));
    boxes.push_back(random_box(rng, where, 0.8f));
  }
  s.caps = capsule_set(caps), s.cyls = vrell::capsule_set_from_records(cyls), s.boxes = cuboid_set(boxes);
  if (seed % 3 == 1) {
    nan_radius(s.caps, rng() % n);
    nan_radius(s.cyls, rng() % n);
    s.consistent = false;
  }
  if (seed % 4 == 3) {
    unsettle_rows(rng, s.caps, 8, where);
    unsettle_rows(rng, s.cyls, 8, where);
    unsettle_rows(rng, s.boxes, 15, where);
    s.consistent = false;
  }
  std::vector<Sphere> spheres;
  std::vector<Capsule> walked_caps;
  std::vector<Cylinder> walked_cyls;
  for (int j = 0; j < 3; ++j) {
    spheres.push_back({random_point(rng, where), std::uniform_real_distribution<float>(0.0f, 0.7f)(rng)});
    walked_caps.push_back(random_capsule(rng, where, 2, 0.5f));
    walked_cyls.push_back(as_cylinder(long_capsule(rng, where, 2, 0.5f)));
  }
  s.spheres = sphere_store(spheres);
  s.walked_caps = capsule_set(walked_caps).items;
  s.walked_cyls = vrell::capsule_set_from_records(walked_cyls).items;
  s.cap = long_capsule(rng, where * 0.5f, 3, 0.7f);
  s.cyl = as_cylinder(long_capsule(rng, where * 0.5f, 3, 0.7f));
  s.query_box = random_box(rng, where * 0.5f, 1.0f);
  s.sphere = {random_point(rng, where * 0.5f), 0.8f};
  Vec3f axes[3];
  random_axes(rng, axes);
  s.plane = {axes[0], std::uniform_real_distribution<float>(-where, 0.0f)(rng)};
  if (seed % 5 == 4) {
    s.nan_query = true;
    s.cap.p1.x = s.cyl.p1.x = s.query_box.center.x = s.sphere.center.x = s.plane.d = nan;
    s.spheres.buffer[0] = nan;
    s.walked_caps.buffer[0] = s.walked_cyls.buffer[0] = nan;
  }
  s.caps = guarded_set(s.caps, 8), s.cyls = guarded_set(s.cyls, 8), s.boxes = guarded_set(s.boxes, 15);
  s.spheres = guarded_copy(s.spheres, 4);
  s.walked_caps = guarded_copy(s.walked_caps, 8), s.walked_cyls = guarded_copy(s.walked_cyls, 8);
  s.what = "n = " + std::to_string(n) + ", seed " + std::to_string(seed);
  return s;
}

float dir_len_sq(const Vec3f& d) { return (d.x * d.x + d.y * d.y) + d.z * d.z; }

// One family's answer on a scene at a level; `loop` families walk an argument store.
struct Family {
  const char* name;
  std::function<bool(IsaLevel, const Scene&)> run;
  bool nan_query_misses;  // a NaN query (not an argument store) gives false
};

#define VRELL_AT(family, level)                                                                     \
  kelvanor_test::LevelInstances<decltype(&vrell::family##_scalar)>{                                 \
      vrell::family##_scalar, vrell::family##_sse41, vrell::family##_avx, vrell::family##_avx2,     \
      vrell::family##_avx512}                                                                       \
      .at(level)

const Family families[] = {
    {"capsules_vs_capsule",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(capsules_vs_capsule, l)(s.caps, item_bounding_sphere(s.cap), s.cap.p1, s.cap.dir, s.cap.radius,
                                               dir_len_sq(s.cap.dir));
     },
     true},
    {"capsules_vs_capsules",
     [](IsaLevel l, const Scene& s) { return VRELL_AT(capsules_vs_capsules, l)(s.walked_caps, s.caps); }, false},
    {"capsules_vs_cuboid",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(capsules_vs_cuboid, l)(s.caps, item_bounding_sphere(s.query_box), s.query_box.axes,
                                              s.query_box.half_extents);
     },
     true},
    {"capsules_vs_cylinder",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(capsules_vs_cylinder, l)(s.caps, item_bounding_sphere(s.cyl), s.cyl.p1, s.cyl.dir, s.cyl.rdv,
                                                s.cyl.radius, dir_len_sq(s.cyl.dir));
     },
     true},
    {"cuboids_vs_capsule",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(cuboids_vs_capsule, l)(s.boxes, item_bounding_sphere(s.cap), s.cap.p1, s.cap.dir,
                                              s.cap.radius * s.cap.radius);
     },
     true},
    {"cuboids_vs_cylinder",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(cuboids_vs_cylinder, l)(s.boxes, item_bounding_sphere(s.cyl), s.cyl.p1, s.cyl.dir, s.cyl.rdv,
                                               s.cyl.radius * s.cyl.radius);
     },
     true},
    {"cuboids_vs_cylinders",
     [](IsaLevel l, const Scene& s) { return VRELL_AT(cuboids_vs_cylinders, l)(s.walked_cyls, s.boxes); }, false},
    {"cylinders_vs_cuboid",
     [](IsaLevel l, const Scene& s) {
       float xs[vrell::kAxisSamples], ys[vrell::kAxisSamples], zs[vrell::kAxisSamples];
       vrell::cuboid_corner_columns(s.query_box, xs, ys, zs);
       return VRELL_AT(cylinders_vs_cuboid, l)(s.cyls, item_bounding_sphere(s.query_box), s.query_box.axes,
                                               s.query_box.half_extents, xs, ys, zs);
     },
     true},
    {"cylinders_vs_plane", [](IsaLevel l, const Scene& s) { return VRELL_AT(cylinders_vs_plane, l)(s.cyls, s.plane); },
     true},
    {"cylinders_vs_sphere",
     [](IsaLevel l, const Scene& s) { return VRELL_AT(cylinders_vs_sphere, l)(s.cyls, s.sphere); }, true},
    {"cylinders_vs_spheres",
     [](IsaLevel l, const Scene& s) { return VRELL_AT(cylinders_vs_spheres, l)(s.spheres, s.cyls); }, false},
    {"cylinders_vs_capsule",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(cylinders_vs_capsule, l)(s.cyls, item_bounding_sphere(s.cap), s.cap.p1, s.cap.dir,
                                                s.cap.radius);
     },
     true},
    {"cylinders_vs_capsules",
     [](IsaLevel l, const Scene& s) { return VRELL_AT(cylinders_vs_capsules, l)(s.walked_caps, s.cyls); }, false},
    {"cylinders_vs_cylinder",
     [](IsaLevel l, const Scene& s) {
       return VRELL_AT(cylinders_vs_cylinder, l)(s.cyls, item_bounding_sphere(s.cyl), s.cyl.p1, s.cyl.dir,
                                                 s.cyl.radius, dir_len_sq(s.cyl.dir), s.cyl.rdv);
     },
     true},
    {"cylinders_vs_cylinders",
     [](IsaLevel l, const Scene& s) { return VRELL_AT(cylinders_vs_cylinders, l)(s.walked_cyls, s.cyls); }, false},
};

#undef VRELL_AT

// The scenes of a level, made one at a time (guarded buffers are few): about the lane widths.
template <class Visit>
void for_each_scene(IsaLevel level, Visit&& visit) {
  unsigned seed = 1;
  for (std::size_t n : walk_sizes(level))
    if (n > 0)
      for (int k = 0; k < 15; ++k) visit(make_scene(n, seed++));
}

class CylinderStoreKernels : public kelvanor_test::LevelTest {};

TEST_P(CylinderStoreKernels, EveryLevelAgreesWithScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  constexpr std::size_t kFamilies = std::size(families);
  int hits[kFamilies] = {}, misses[kFamilies] = {}, reported[kFamilies] = {};
  int scenes = 0;
  for_each_scene(level(), [&](const Scene& s) {
    ++scenes;
    for (std::size_t i = 0; i < kFamilies; ++i) {
      const Family& f = families[i];
      const bool want = f.run(IsaLevel::scalar, s);
      (want ? hits[i] : misses[i]) += 1;
      if (f.run(level(), s) != want && ++reported[i] <= 5)
        ADD_FAILURE() << f.name << " at " << kelvanor_test::level_name(level()) << " differs from scalar on "
                      << s.what << ": scalar " << want;
      if (s.nan_query && f.nan_query_misses) EXPECT_FALSE(want) << f.name << " hits a NaN query, " << s.what;
    }
  });
  // The scenes must exercise both answers.
  for (std::size_t i = 0; i < kFamilies; ++i) {
    EXPECT_GT(hits[i], scenes / 20) << families[i].name;
    EXPECT_GT(misses[i], scenes / 20) << families[i].name;
  }
}

const Family& family(const std::string& name) {
  for (const Family& f : families)
    if (name == f.name) return f;
  throw std::invalid_argument(name);
}

// Two axes of length L crossing at right angles, their closest points at s = t = 0.37 and h
// apart, with radii 0.05 L: touching for h = 0.09 L, apart for h = 0.11 L. The pair tests take
// axes for parallel only when the squared sine of their angle is at most 2^-23, whatever their
// length, so at every scale from 2^-10 to 2^10 and every level the capsule kernel decides the
// pair, the cylinder filter keeps the touching one, and the sample at the closest approach of
// the axes (no other sample reaches) accepts it in both sample filters and in the sample step
// of the exact capsule-cylinder test.
TEST_P(CylinderStoreKernels, CrossingAxesAreDecidedAtEveryScale) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (int e = -10; e <= 10; ++e) {
    const float L = std::ldexp(1.0f, e), r = 0.05f * L;
    for (bool touching : {true, false}) {
      const float h = (touching ? 0.09f : 0.11f) * L;
      const Capsule element = capsule({0, -0.37f * L, h}, {0, 0.63f * L, h}, r);
      Scene s;
      s.cap = capsule({-0.37f * L, 0, 0}, {0.63f * L, 0, 0}, r);
      s.cyl = as_cylinder(s.cap);
      s.caps = capsule_set({element});
      s.cyls = vrell::capsule_set_from_records(std::vector<Cylinder>{as_cylinder(element)});
      const std::string what = "L = 2^" + std::to_string(e) + (touching ? ", touching" : ", apart");
      for (IsaLevel l : {IsaLevel::scalar, level()})
        for (const char* name : {"capsules_vs_capsule", "cylinders_vs_cylinder", "capsules_vs_cylinder",
                                 "cylinders_vs_capsule"})
          EXPECT_EQ(family(name).run(l, s), touching) << name << ", " << what << " at " << kelvanor_test::level_name(l);
      EXPECT_EQ(vrell::cylinder_vs_capsule_before_gjk(as_cylinder(element), s.cap),
                touching ? vrell::Verdict::touching : vrell::Verdict::apart)
          << what;
    }
  }
}

// An axis of length about L passing the edge x = h0, y = h1 of a box (h = (L, L, 2 L) / 2) at
// 0.1 L out along both x and y, tilted across that edge so that its squared part across the
// edge is 8 a^2 with a = 0.03 L: its closest approach to the box, sqrt(2) 0.1 L, lies at t = 0.5,
// where only the edge parameter of the axis pair (0, 1) finds it. The edge guard of the 28
// parameters is relative to the axis's squared length (an axis a millimetre long keeps that
// parameter), so at every scale from 2^-10 to 2^10 and every level the capsule and cuboid
// families decide the pair, and the cylinder filters keep the touching one: a capsule or
// cylinder of radius sqrt(2 (0.1 L)^2 + a^2) touches, one of radius 0.98 sqrt(2) 0.1 L does not.
TEST_P(CylinderStoreKernels, AxesPassingABoxEdgeAreDecidedAtEveryScale) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (int e = -10; e <= 10; ++e) {
    const float L = std::ldexp(1.0f, e), g = 0.1f * L, a = 0.03f * L;
    const Cuboid b = box({0, 0, 0}, {0.5f * L, 0.5f * L, L});
    for (bool touching : {true, false}) {
      const float r = touching ? std::sqrt(2 * g * g + a * a) : 0.98f * std::sqrt(2.0f) * g;
      Scene s;
      const float x = 0.5f * L + g;  // the edge's x and y, moved out by g
      s.cap = capsule({x + a, x - a, -0.5f * L}, {x - a, x + a, 0.5f * L}, r);
      s.cyl = as_cylinder(s.cap);
      s.query_box = b;
      s.boxes = cuboid_set({b});
      s.caps = capsule_set({s.cap});
      s.cyls = vrell::capsule_set_from_records(std::vector<Cylinder>{s.cyl});
      const std::string what = "L = 2^" + std::to_string(e) + (touching ? ", touching" : ", apart");
      for (IsaLevel l : {IsaLevel::scalar, level()})
        for (const char* name :
             {"capsules_vs_cuboid", "cuboids_vs_capsule", "cuboids_vs_cylinder", "cylinders_vs_cuboid"})
          EXPECT_EQ(family(name).run(l, s), touching) << name << ", " << what << " at " << kelvanor_test::level_name(l);
    }
  }
}

KELVANOR_INSTANTIATE_LEVELS(CylinderStoreKernels);

// Filters against the exact pair tests on every element: a reject filter's false proves that no
// pair touches, an accept filter's true that one does.
TEST(CylinderStoreFilters, KeepTheirPromiseAgainstTheExactPairTests) {
  int rejected = 0, accepted = 0, candidates = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    Scene s = make_scene(1 + seed % 9, seed);
    if (s.nan_query || !s.consistent) continue;
    const auto any_cyl = [&](auto&& exact) {
      for (std::uint64_t i = 0; i < s.cyls.items.count; ++i)
        if (exact(vrell::capsule_soa_get<vrell::CylinderKind>(s.cyls.items, i))) return true;
      return false;
    };
    const bool touches_cyl = any_cyl([&](const Cylinder& c) { return vrell::cylinder_vs_cylinder(s.cyl, c); });
    const bool touches_cap = any_cyl([&](const Cylinder& c) { return vrell::cylinder_vs_capsule(c, s.cap); });
    bool touches_box = false;
    for (std::uint64_t j = 0; j < s.boxes.items.count; ++j)
      touches_box |= vrell::cylinder_vs_cuboid(s.cyl, vrell::cuboid_soa_get(s.boxes.items, j));
    const bool cyl_reject = vrell::cylinders_vs_cylinder_scalar(s.cyls, item_bounding_sphere(s.cyl), s.cyl.p1,
                                                                s.cyl.dir, s.cyl.radius, dir_len_sq(s.cyl.dir),
                                                                s.cyl.rdv);
    const bool box_reject = vrell::cuboids_vs_cylinder_scalar(s.boxes, item_bounding_sphere(s.cyl), s.cyl.p1,
                                                              s.cyl.dir, s.cyl.rdv, s.cyl.radius * s.cyl.radius);
    const bool cap_accept =
        vrell::cylinders_vs_capsule_scalar(s.cyls, item_bounding_sphere(s.cap), s.cap.p1, s.cap.dir, s.cap.radius);
    if (touches_cyl) EXPECT_TRUE(cyl_reject) << "cylinders_vs_cylinder rejects a touching pair, " << s.what;
    if (touches_box) EXPECT_TRUE(box_reject) << "cuboids_vs_cylinder rejects a touching pair, " << s.what;
    if (cap_accept) EXPECT_TRUE(touches_cap) << "cylinders_vs_capsule accepts no touching pair, " << s.what;
    rejected += !cyl_reject + !box_reject;
    accepted += cap_accept;
    candidates += (cyl_reject && !touches_cyl) + (box_reject && !touches_box);
  }
  EXPECT_GT(rejected, 50);
  EXPECT_GT(accepted, 20);
  RecordProperty("filter candidates without contact", candidates);
}

}  // namespace
