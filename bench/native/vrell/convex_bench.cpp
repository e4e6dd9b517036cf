// Benchmarks of the convex-set layer: GJK per call by pair kind and point count (shapes a
// small gap apart, so the iteration runs until the bounds meet, and overlapping), and every
// instance of the projection and plane-list families over n points or planes without an early
// exit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "convex_polytope/planes_separate.h"
#include "convex_polytope/projections.h"
#include "convex_polytope/rotated_extents.h"
#include "gjk/gjk.h"
#include "varying/isa.h"

namespace {

using lanewright::IsaLevel;
using vrell::GjkShape;
using vrell::Plane;
using vrell::Vec3f;

// The scalar level has no case of its own and falls to the default, so it runs on every processor.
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

// n points on the unit sphere around c (every one a hull vertex).
std::vector<Vec3f> sphere_points(std::size_t n, Vec3f c, unsigned seed) {
  // A fixed seed gives the same cloud in every run, so timings of different instances compare like
  // with like.
  std::mt19937 rng(seed);
  std::normal_distribution<float> g;
  std::vector<Vec3f> v(n);
  for (Vec3f& p : v) {
    // Three independent normal deviates have no preferred direction, so scaling the vector to
    // length 1 spreads the points evenly over the sphere; uniform coordinates would crowd towards
    // the corners of a cube.
    const Vec3f d{g(rng), g(rng), g(rng)};
    const float r = 1.0f / std::sqrt(vrell::length_squared(d));
    p = vrell::add(c, vrell::scale(d, r));
  }
  return v;
}

// A cube aligned with the world axes, so only its centre differs between pairs.
const vrell::Cuboid box_at(Vec3f c) { return {c, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.7f, 0.7f, 0.7f}, true}; }

// The second shape of a pair, centred at c (reach about 1).
GjkShape partner(int kind, Vec3f c, const std::vector<Vec3f>& cloud) {
  // The case numbers are the indices of kind_names. cloud is read only in the default case, so
  // callers that stay with kinds 0 to 3 may pass an empty one.
  switch (kind) {
    case 0: return vrell::gjk_point(c, 1.0f);
    case 1: return vrell::gjk_segment(vrell::add(c, {0, 0, -0.5f}), vrell::add(c, {0, 0, 0.5f}), 0.5f);
    case 2: return vrell::gjk_box(box_at(c));
    case 3: return vrell::gjk_cylinder(vrell::add(c, {0, 0, -0.5f}), vrell::add(c, {0, 0, 0.5f}), 0.7f);
    default: return vrell::gjk_point_set(cloud.data(), cloud.size(), 0.0f);
  }
}

// Same order as the cases of partner(); the benchmark names are taken from here, so a change to
// one needs the other.
const char* const kind_names[] = {"sphere", "capsule", "box", "cylinder", "point_set"};

void gjk_point_set_pair(benchmark::State& state, int kind, bool overlap) {
  const std::size_t n = std::size_t(state.range(0));
  // The two clouds use different seeds, so that b is not just a shifted copy of a.
  const std::vector<Vec3f> a = sphere_points(n, {0, 0, 0}, 1);
  // For two unit balls the centres are about 2.13 apart in the gap case, which leaves 0.13 between
  // them, and about 1.54 apart in the overlap case, well below the sum of radii 2. The small y and
  // z offsets keep the pair off a symmetric axis.
  const Vec3f c{overlap ? 1.5f : 2.1f, 0.3f, 0.2f};
  const std::vector<Vec3f> b = sphere_points(n, c, 2);
  // Shapes are made once before the loop, so only the GJK call is timed. a and b stay alive in
  // this scope for as long as the shapes made from their data are used.
  const GjkShape sa = vrell::gjk_point_set(a.data(), n, 0.0f), sb = partner(kind, c, b);
  for (auto _ : state) benchmark::DoNotOptimize(vrell::gjk_intersects(sa, sb));
}

void gjk_fixed_pair(benchmark::State& state, int kind_a, int kind_b, bool overlap) {
  // Stands in for the cloud, which kinds 1 to 3, the ones registered for this function, never
  // read.
  const std::vector<Vec3f> none;
  const GjkShape a = partner(kind_a, {0, 0, 0}, none);
  // For two boxes reaching 0.7 from their centres along x, the sum 1.4 exceeds the offset 1.3, so
  // they overlap, and falls short of 1.9, which leaves a gap of 0.5.
  const GjkShape b = partner(kind_b, {overlap ? 1.3f : 1.9f, 0.3f, 0.2f}, none);
  for (auto _ : state) benchmark::DoNotOptimize(vrell::gjk_intersects(a, b));
}

// One row per level with an entry for each function family, so that one benchmark body serves all
// levels through pointers.
struct ProjectionInstances {
  const char* name;
  IsaLevel level;
  vrell::ProjectMin min;
  vrell::ProjectMinMax min_max;
  vrell::ProjectMinSoa min_soa;
  vrell::ProjectMinMaxSoa min_max_soa;
  vrell::RotatedExtentsFn extents;
  vrell::PlanesSeparatePoint point;
  vrell::PlanesSeparateSphere sphere;
  vrell::PlanesSeparateCapsule capsule;
  vrell::PlanesSeparateCuboid cuboid;
};

// Every row exists on every processor, because taking an address runs nothing; per_item() checks
// the level before an entry is called. Entries must follow the field order, and each row's level
// must match its functions, or the check guards the wrong code.
const ProjectionInstances levels[] = {
    {"scalar", IsaLevel::scalar, vrell::project_min_scalar, vrell::project_min_max_scalar,
     vrell::project_min_soa_scalar, vrell::project_min_max_soa_scalar, vrell::rotated_extents_scalar,
     vrell::planes_separate_point_scalar, vrell::planes_separate_sphere_scalar, vrell::planes_separate_capsule_scalar,
     vrell::planes_separate_cuboid_scalar},
    {"sse41", IsaLevel::sse41, vrell::project_min_sse41, vrell::project_min_max_sse41, vrell::project_min_soa_sse41,
     vrell::project_min_max_soa_sse41, vrell::rotated_extents_sse41, vrell::planes_separate_point_sse41,
     vrell::planes_separate_sphere_sse41, vrell::planes_separate_capsule_sse41, vrell::planes_separate_cuboid_sse41},
    {"avx", IsaLevel::avx, vrell::project_min_avx, vrell::project_min_max_avx, vrell::project_min_soa_avx,
     vrell::project_min_max_soa_avx, vrell::rotated_extents_avx, vrell::planes_separate_point_avx,
     vrell::planes_separate_sphere_avx, vrell::planes_separate_capsule_avx, vrell::planes_separate_cuboid_avx},
    {"avx2", IsaLevel::avx2, vrell::project_min_avx2, vrell::project_min_max_avx2, vrell::project_min_soa_avx2,
     vrell::project_min_max_soa_avx2, vrell::rotated_extents_avx2, vrell::planes_separate_point_avx2,
     vrell::planes_separate_sphere_avx2, vrell::planes_separate_capsule_avx2, vrell::planes_separate_cuboid_avx2},
    {"avx512", IsaLevel::avx512, vrell::project_min_avx512, vrell::project_min_max_avx512,
     vrell::project_min_soa_avx512, vrell::project_min_max_soa_avx512, vrell::rotated_extents_avx512,
     vrell::planes_separate_point_avx512, vrell::planes_separate_sphere_avx512,
     vrell::planes_separate_capsule_avx512, vrell::planes_separate_cuboid_avx512},
};

template <class Body>
void per_item(benchmark::State& state, IsaLevel level, Body&& body) {
  // Checked before body() runs, since an instance above the processor's level would stop the
  // program with an illegal instruction.
  if (!supported(level)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  for (auto _ : state) body();
  // range(0) is the number of points or planes, so the rate is per item. It holds only because
  // each body goes through all n of them.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void projections(benchmark::State& state, const ProjectionInstances& in, int which) {
  const std::size_t n = std::size_t(state.range(0));
  const std::vector<Vec3f> v = sphere_points(n, {0, 0, 0}, 3);
  // The same vertices serve both layouts, so the array and column instances project identical
  // data. The columns lie one after the other: for n = 8, x starts at 0, y at 8 and z at 16.
  const std::vector<float> soa = vrell::vertices_to_soa(v.data(), n);
  const float *x = soa.data(), *y = x + n, *z = y + n;
  const Vec3f axis{0.3f, -0.5f, 0.8f};
  // An orthonormal frame turned about x: 0.6 and 0.8 square to 0.36 + 0.64 = 1, and the last two
  // axes have dot product -0.48 + 0.48 = 0.
  const Vec3f axes[3] = {{1, 0, 0}, {0, 0.6f, 0.8f}, {0, -0.8f, 0.6f}};
  per_item(state, in.level, [&] {
    // The switch is inside the timed body, so its small cost is part of each call and weighs most
    // at n = 8. The order of cases is that of projection_names.
    switch (which) {
      case 0: benchmark::DoNotOptimize(in.min(v.data(), n, axis)); break;
      case 1: benchmark::DoNotOptimize(in.min_max(v.data(), n, axis)); break;
      case 2: benchmark::DoNotOptimize(in.min_soa(x, n, y, n, z, n, axis)); break;
      case 3: benchmark::DoNotOptimize(in.min_max_soa(x, n, y, n, z, n, axis)); break;
      default: benchmark::DoNotOptimize(in.extents(v.data(), n, axes));
    }
  });
}

// n planes none of which separates the query (it sits inside all of them).
void plane_sets(benchmark::State& state, const ProjectionInstances& in, int which) {
  const std::size_t n = std::size_t(state.range(0));
  const std::vector<Vec3f> normals = sphere_points(n, {0, 0, 0}, 4);
  std::vector<Plane> planes(n);
  // Unit normals with offset 2 put every plane at distance 2 from the origin. The query centre is
  // about 0.37 from it, so even the cuboid, with corners 0.87 further out, reaches at most 1.24
  // and no plane can end the scan early.
  for (std::size_t i = 0; i < n; ++i) planes[i] = {normals[i], 2.0f};
  const Vec3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  per_item(state, in.level, [&] {
    // The order of cases is that of plane_names in register_all().
    switch (which) {
      case 0: benchmark::DoNotOptimize(in.point(planes.data(), n, {0.1f, 0.2f, 0.3f})); break;
      case 1: benchmark::DoNotOptimize(in.sphere(planes.data(), n, {0.1f, 0.2f, 0.3f}, 0.5f)); break;
      case 2: benchmark::DoNotOptimize(in.capsule(planes.data(), n, {0.1f, 0.2f, 0.3f}, {-0.3f, 0, 0}, 0.5f)); break;
      default: benchmark::DoNotOptimize(in.cuboid(planes.data(), n, {0.1f, 0.2f, 0.3f}, axes, {0.5f, 0.5f, 0.5f}));
    }
  });
}

int register_all() {
  for (bool overlap : {false, true}) {
    const std::string mode = overlap ? "overlap" : "gap";
    for (int kind = 0; kind < 5; ++kind) {
      const std::string name = "gjk/point_set_vs_" + std::string(kind_names[kind]) + "/" + mode;
      // kind and overlap are copied into the lambda, which runs after the loop variables are gone.
      auto* b = benchmark::RegisterBenchmark(name.c_str(), [kind, overlap](benchmark::State& s) {
        gjk_point_set_pair(s, kind, overlap);
      });
      for (int n : {8, 64, 512, 4096, 10000}) b->Arg(n);
    }
    // Pairs of indices into kind_names: box with box, then cylinder with capsule, box and
    // cylinder.
    const int fixed[][2] = {{2, 2}, {3, 1}, {3, 2}, {3, 3}};
    for (const auto& f : fixed) {
      const std::string name = "gjk/" + std::string(kind_names[f[0]]) + "_vs_" + kind_names[f[1]] + "/" + mode;
      // f refers to a row of a local array; capturing it by value copies both numbers, so the
      // lambda does not depend on the array after this function returns.
      benchmark::RegisterBenchmark(name.c_str(), [f, overlap](benchmark::State& s) { gjk_fixed_pair(s, f[0], f[1], overlap); });
    }
  }
  const char* const projection_names[] = {"project_min", "project_min_max", "project_min_soa", "project_min_max_soa",
                                          "rotated_extents"};
  const char* const plane_names[] = {"planes_separate_point", "planes_separate_sphere", "planes_separate_capsule",
                                     "planes_separate_cuboid"};
  // which picks both the name here and the case in projections(), so the bound 5 has to match the
  // two.
  for (int which = 0; which < 5; ++which) {
    for (const ProjectionInstances& in : levels) {
      const std::string name = std::string(projection_names[which]) + "/" + in.name;
      // Capturing in by reference works because levels has static storage and outlives every
      // benchmark run.
      auto* b = benchmark::RegisterBenchmark(name.c_str(), [&in, which](benchmark::State& s) { projections(s, in, which); });
      for (int n : {8, 64, 512, 4096, 16384}) b->Arg(n);
    }
  }
  for (int which = 0; which < 4; ++which) {
    for (const ProjectionInstances& in : levels) {
      const std::string name = std::string(plane_names[which]) + "/" + in.name;
      auto* b = benchmark::RegisterBenchmark(name.c_str(), [&in, which](benchmark::State& s) { plane_sets(s, in, which); });
      for (int n : {8, 64, 512, 4096, 16384}) b->Arg(n);
    }
  }
  return 0;
}

// Registers the benchmarks during static initialisation, before main; it stands after the tables
// it reads.
const int registered = register_all();

}  // namespace
