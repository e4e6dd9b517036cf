// Benchmarks of the capsule and cuboid store families per member: n elements whose bounding
// spheres all reach the query while no element touches it (no_hit: every chunk is screened in
// and tested exactly, to the end), and the same set with row 0 touching (early_hit). The loops
// take an argument store of 8 such queries.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "member_sets/member_sets.h"
#include "shapes/derive.h"
#include "column_kernels/capsules_cuboids/capsules_vs_plane.h"
#include "column_kernels/capsules_cuboids/capsules_vs_sphere.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_cuboid.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_plane.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_sphere.h"
#include "varying/isa.h"

namespace {

using namespace vrell;
using lanewright::IsaLevel;

// Asks the processor for its features on every call. A level without a case of its own, such as
// scalar, counts as present, so a new level needs a case here before it is benchmarked.
bool supported(IsaLevel level) {
  lanewright::IsaFeatures f;
  lanewright::detect_isa_features(f);
  switch (level) {
    case IsaLevel::sse41: return f.sse41;
    case IsaLevel::avx: return f.avx;
    case IsaLevel::avx2: return f.avx2;
    case IsaLevel::avx512: return f.avx512;
    default: return true;
  }
}

// Runs parallel to kLevelNames: register_all reads both with the same index, so an entry added or
// moved in one must be added or moved in the other.
const IsaLevel kLevels[] = {IsaLevel::scalar, IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2, IsaLevel::avx512};
const char* const kLevelNames[] = {"scalar", "sse41", "avx", "avx2", "avx512"};

template <class Fn>
Fn at(const Fn (&members)[5], IsaLevel level) {
  // The member tables start at scalar, so the enum values must run from 1 for scalar to 5 for
  // avx512. The index is not checked, and a level of value 0 would wrap to a huge unsigned index.
  return members[unsigned(level) - 1];
}

// Axis-aligned, with faces 1 from the center and corners sqrt(3) = 1.73 from it. The gaps in the
// row functions below are worked out from these two distances.
Cuboid cube(Vec3f center) {
  return {center, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, true};
}
Capsule capsule(Vec3f p1, Vec3f p2, float r) { return derive_capsule_fields<CapsuleKind>(p1, p2, r); }

// The cube of row i for the sphere query (origin, radius 0.5): 1.6 from the origin along one of
// the six axis directions (D = 0.36 > 0.25, inside the bounds); row 0 at 1.4 when it hits.
Cuboid cube_around_origin(std::size_t i, bool hit) {
  // The 1.4 row leaves a gap of 0.4 to the face, and 0.16 < 0.25 is a hit. Even rows go to the
  // positive side and odd rows to the negative one.
  const float d = hit ? 1.4f : 1.6f, s = i % 2 ? -d : d;
  // Each axis serves two rows in turn, so the pattern repeats every six: row 3 has k = 1 and s =
  // -1.6, which puts its center at (0, -1.6, 0).
  const int k = int(i / 2 % 3);
  return cube({k == 0 ? s : 0.0f, k == 1 ? s : 0.0f, k == 2 ? s : 0.0f});
}

// Shape has to be named at the call, as in rows<Cuboid>, because it cannot be deduced from a plain
// function or a lambda through std::function.
template <class Shape>
std::vector<Shape> rows(std::size_t n, const std::function<Shape(std::size_t, bool)>& row, bool hit_first) {
  std::vector<Shape> v;
  // Only row 0 can receive the hit flag, so an early_hit set differs from its no_hit twin in that
  // row alone.
  for (std::size_t i = 0; i < n; ++i) v.push_back(row(i, hit_first && i == 0));
  return v;
}

SphereSoa spheres_of(const std::vector<Sphere>& list) {
  SphereSoa s;
  for (const Sphere& q : list) sphere_soa_push(s, q);
  return s;
}

// A benchmark body for one family: builds its inputs for (n, hit_first) and returns the call
// of the member of a level.
using Setup = std::function<std::function<bool(IsaLevel)>(std::size_t n, bool hit_first)>;

// Entries in this and the following tables must stand in the order scalar, sse41, avx, avx2,
// avx512, since at() picks them by level number. A swapped pair would still compile and would time
// the wrong member under a level's name.
const CuboidsVsSphere cuboids_vs_sphere[5] = {cuboids_vs_sphere_scalar, cuboids_vs_sphere_sse41, cuboids_vs_sphere_avx,
                                              cuboids_vs_sphere_avx2, cuboids_vs_sphere_avx512};
// Members that loop over an argument store take that store first and the tested set second, the
// reverse of the single-query members, which take the set first.
const CuboidsVsSpheres cuboids_vs_spheres[5] = {cuboids_vs_spheres_scalar, cuboids_vs_spheres_sse41,
                                                cuboids_vs_spheres_avx, cuboids_vs_spheres_avx2,
                                                cuboids_vs_spheres_avx512};
const CapsulesVsSphere capsules_vs_sphere[5] = {capsules_vs_sphere_scalar, capsules_vs_sphere_sse41,
                                                capsules_vs_sphere_avx, capsules_vs_sphere_avx2,
                                                capsules_vs_sphere_avx512};
const CapsulesVsSpheres capsules_vs_spheres[5] = {capsules_vs_spheres_scalar, capsules_vs_spheres_sse41,
                                                  capsules_vs_spheres_avx, capsules_vs_spheres_avx2,
                                                  capsules_vs_spheres_avx512};
const CuboidsVsPlane cuboids_vs_plane[5] = {cuboids_vs_plane_scalar, cuboids_vs_plane_sse41, cuboids_vs_plane_avx,
                                            cuboids_vs_plane_avx2, cuboids_vs_plane_avx512};
const CapsulesVsPlane capsules_vs_plane[5] = {capsules_vs_plane_scalar, capsules_vs_plane_sse41,
                                              capsules_vs_plane_avx, capsules_vs_plane_avx2,
                                              capsules_vs_plane_avx512};
const CuboidsVsCapsule cuboids_vs_capsule[5] = {cuboids_vs_capsule_scalar, cuboids_vs_capsule_sse41,
                                                cuboids_vs_capsule_avx, cuboids_vs_capsule_avx2,
                                                cuboids_vs_capsule_avx512};
const CuboidsVsCapsules cuboids_vs_capsules[5] = {cuboids_vs_capsules_scalar, cuboids_vs_capsules_sse41,
                                                  cuboids_vs_capsules_avx, cuboids_vs_capsules_avx2,
                                                  cuboids_vs_capsules_avx512};
const CuboidsVsCuboid cuboids_vs_cuboid[5] = {cuboids_vs_cuboid_scalar, cuboids_vs_cuboid_sse41, cuboids_vs_cuboid_avx,
                                              cuboids_vs_cuboid_avx2, cuboids_vs_cuboid_avx512};

// Capsules of radius 0.3 along y, 1.0 from the sphere query (origin, 0.5); row 0 at 0.7 when it hits.
Capsule capsule_beside_origin(std::size_t i, bool hit) {
  // The radii sum to 0.3 + 0.5 = 0.8, so an axis 1.0 away misses and one 0.7 away hits. The
  // bounds, of radius 1 + 0.3 = 1.3, reach the query either way because 1.3 + 0.5 > 1.0.
  const float x = hit ? 0.7f : 1.0f, s = i % 2 ? -x : x;
  return capsule({s, -1, 0}, {s, 1, 0}, 0.3f);
}

// Unit cubes 0.6 from the capsule (1.6, -1, 0) .. (1.6, 1, 0) of radius 0.5; row 0 at 0.4.
Cuboid cube_beside_capsule(std::size_t i, bool hit) { return cube({hit ? 0.2f : 0.0f, 0, 0.001f * float(i % 7)}); }

// Unit cubes 0.2 along x from the rotated query cube; row 0 overlaps it.
Cuboid cube_beside_box(std::size_t i, bool hit) { return cube({hit ? 0.5f : 0.0f, 0.001f * float(i % 5), 0}); }

// Each setup does the costly building once and returns a light closure that only calls the member,
// which keeps construction out of the timed loop. The name becomes the first part of the benchmark
// name.
const struct {
  const char* name;
  Setup setup;
} families[] = {
    {"cuboids_vs_sphere",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CuboidSet>(cuboid_set_from_records(rows<Cuboid>(n, cube_around_origin, hit)));
       // The closure shares ownership of the set, so the set outlives the setup call, and copying
       // the std::function does not copy the rows.
       return [set](IsaLevel l) { return at(cuboids_vs_sphere, l)(*set, Sphere{{0, 0, 0}, 0.5f}); };
     }},
    {"cuboids_vs_spheres",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CuboidSet>(cuboid_set_from_records(rows<Cuboid>(n, cube_around_origin, hit)));
       // Eight queries around the set's middle; all miss unless row 0 hits the first.
       auto args = std::make_shared<SphereSoa>(spheres_of(std::vector<Sphere>(8, Sphere{{0, 0, 0}, 0.5f})));
       // The eight queries are equal, so a no_hit call has to reject the whole set for every one
       // of them, while an early hit already lies in the first query's row 0.
       return [set, args](IsaLevel l) { return at(cuboids_vs_spheres, l)(*args, *set); };
     }},
    {"capsules_vs_sphere",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CapsuleSet>(capsule_set_from_records(rows<Capsule>(n, capsule_beside_origin, hit)));
       return [set](IsaLevel l) { return at(capsules_vs_sphere, l)(*set, Sphere{{0, 0, 0}, 0.5f}); };
     }},
    {"capsules_vs_spheres",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CapsuleSet>(capsule_set_from_records(rows<Capsule>(n, capsule_beside_origin, hit)));
       auto args = std::make_shared<SphereSoa>(spheres_of(std::vector<Sphere>(8, Sphere{{0, 0, 0}, 0.5f})));
       return [set, args](IsaLevel l) { return at(capsules_vs_spheres, l)(*args, *set); };
     }},
    {"cuboids_vs_plane",
     [](std::size_t n, bool hit) {
       // Cubes with their lowest face at z = 0.2 above z <= 0; row 0 reaches below when it hits.
       auto set = std::make_shared<CuboidSet>(cuboid_set_from_records(rows<Cuboid>(
           n, [](std::size_t i, bool h) { return cube({float(i % 64), float(i / 64 % 64), h ? 0.9f : 1.2f}); }, hit)));
       // The bounds reach down to 1.2 - 1.73 = -0.53, so the plane cannot be ruled out by the
       // sphere alone. A hitting row 0 has its lowest face at 0.9 - 1 = -0.1.
       return [set](IsaLevel l) { return at(cuboids_vs_plane, l)(*set, Plane{{0, 0, 1}, 0.0f}); };
     }},
    {"capsules_vs_plane",
     [](std::size_t n, bool hit) {
       // Level capsules of radius 0.5 at z = 1.2 above z <= 0 (bounds radius 1.5 reach below).
       auto set = std::make_shared<CapsuleSet>(capsule_set_from_records(rows<Capsule>(
           n,
           [](std::size_t i, bool h) {
             // The lowest point is at 1.2 - 0.5 = 0.7 for a miss and at 0.4 - 0.5 = -0.1 for a
             // hit. The grid of x and y starts over after 64 * 64 = 4096 rows.
             const float x = float(i % 64), y = float(i / 64 % 64), z = h ? 0.4f : 1.2f;
             return capsule({x, y, z}, {x + 2, y, z}, 0.5f);
           },
           hit)));
       return [set](IsaLevel l) { return at(capsules_vs_plane, l)(*set, Plane{{0, 0, 1}, 0.0f}); };
     }},
    {"cuboids_vs_capsule",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CuboidSet>(cuboid_set_from_records(
           rows<Cuboid>(n, cube_beside_capsule, hit)));
       // The cube face at x = 1 is 0.6 from this axis, and 0.36 > 0.25 is a miss. Row 0 moves its
       // face to 1.2, and 0.16 < 0.25 is a hit.
       const Capsule q = capsule({1.6f, -1, 0}, {1.6f, 1, 0}, 0.5f);
       // Bounding sphere of q, centered on the middle of its segment with radius 1 + 0.5. It must
       // be changed together with q, and so must the squared radius 0.25 passed below.
       const Sphere qb{{1.6f, 0, 0}, 1.5f};
       return [set, q, qb](IsaLevel l) { return at(cuboids_vs_capsule, l)(*set, qb, q.p1, q.dir, 0.25f); };
     }},
    {"cuboids_vs_capsules",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CuboidSet>(cuboid_set_from_records(
           rows<Cuboid>(n, cube_beside_capsule, hit)));
       auto args = std::make_shared<CapsuleSet>(
           capsule_set_from_records(std::vector<Capsule>(8, capsule({1.6f, -1, 0}, {1.6f, 1, 0}, 0.5f))));
       // This member takes the items of the argument store, not the store itself as the sphere
       // loops do.
       return [set, args](IsaLevel l) { return at(cuboids_vs_capsules, l)(args->items, *set); };
     }},
    {"cuboids_vs_cuboid",
     [](std::size_t n, bool hit) {
       auto set = std::make_shared<CuboidSet>(cuboid_set_from_records(
           rows<Cuboid>(n, cube_beside_box, hit)));
       const float c = 0.70710677f;
       // The query cube is turned by 45 degrees about z, so an edge rather than a face points at
       // the rows. The closure copies the array, which keeps the pointer handed to the member
       // valid for as long as the closure lives.
       const Vec3f axes[3] = {{c, c, 0}, {-c, c, 0}, {0, 0, 1}};
       const Vec3f half{1, 1, 1};
       const Sphere qb{{2.62f, 0, 0}, 1.7320508f};  // reaches 2.62 - sqrt(2) = 1.21 along -x
       return [set, axes, half, qb](IsaLevel l) { return at(cuboids_vs_cuboid, l)(*set, qb, axes, half); };
     }},
};

// Registers nine families times two cases times five levels, 90 benchmarks with four sizes each.
// Unsupported levels are registered too and report an error when run.
int register_all() {
  for (const auto& family : families) {
    for (bool hit_first : {false, true}) {
      for (int k = 0; k < 5; ++k) {
        const std::string name =
            std::string(family.name) + (hit_first ? "/early_hit/" : "/no_hit/") + kLevelNames[k];
        // The lambda runs long after these loops have ended, so it captures copies of the setup,
        // the level and the flag instead of references to loop variables.
        const Setup setup = family.setup;
        const IsaLevel level = kLevels[k];
        benchmark::RegisterBenchmark(name.c_str(),
                                     [setup, level, hit_first](benchmark::State& state) {
                                       // Has to come before the first call(level): running a
                                       // member whose instructions the processor lacks would end
                                       // the whole program instead of skipping one benchmark.
                                       if (!supported(level)) {
                                         state.SkipWithError("this processor lacks the instruction set");
                                         return;
                                       }
                                       const std::size_t n = std::size_t(state.range(0));
                                       const auto call = setup(n, hit_first);
                                       // One untimed call proves that the input gives the answer
                                       // the name promises. Without it, a no_hit input that
                                       // touches by mistake would stop early and report a
                                       // flattering time.
                                       if (call(level) != hit_first) {
                                         state.SkipWithError("the input does not give the intended answer");
                                         return;
                                       }
                                       for (auto _ : state) {
                                         bool hit = call(level);
                                         // Makes the result count as used, so the compiler cannot
                                         // drop the call.
                                         benchmark::DoNotOptimize(hit);
                                       }
                                       // A rate per row makes sense only when the whole set is
                                       // gone through, which an early hit does not do. The count
                                       // is n per call, also for the families with eight queries.
                                       if (!hit_first)
                                         state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
                                     })
            ->Arg(16)
            ->Arg(256)
            ->Arg(4096)
            ->Arg(65536);
      }
    }
  }
  return 0;
}

// Initializing this constant performs the registration during static initialization. It must stay
// below families and the tables, because objects of one source file are initialized in the order
// of their definitions.
const int registered = register_all();

}  // namespace
