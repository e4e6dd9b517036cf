// Benchmarks of the kernel families per instance, at n = 16, 256, 4096 and 65536 elements:
// every any-hit family scanning a set without a hit to the end (no_hit) and ending at a hit in
// row 0 (early_hit), the overlap count with every accumulator count. Columns start on 64-byte
// boundaries, so that full lane groups never straddle a cache line at any level.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plane/convex.h"
#include "plane/polygon_ref.h"
#include "shapes/records.h"
#include "column_kernels/points/points_vs_capsule.h"
#include "column_kernels/points/points_vs_cuboid.h"
#include "column_kernels/points/points_vs_cylinder.h"
#include "column_kernels/points/points_vs_linear.h"
#include "column_kernels/points/points_vs_plane.h"
#include "column_kernels/points/points_vs_polygon.h"
#include "column_kernels/points/points_vs_polytope.h"
#include "column_kernels/spheres/spheres_abs_diff_eq.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_capsule.h"
#include "column_kernels/spheres/spheres_vs_cuboid.h"
#include "column_kernels/spheres/spheres_vs_cylinder.h"
#include "column_kernels/spheres/spheres_vs_linear.h"
#include "column_kernels/spheres/spheres_vs_plane.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_spheres.h"
#include "varying/isa.h"

namespace {

using lanewright::IsaLevel;
using vrell::Vec3f;

// Run functions call this before they touch an instance. Scalar has no case and is accepted by the
// default.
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

// One 64-byte aligned column of n floats.
struct Column {
  // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
  // up to whole 64-byte blocks: n = 16 gives exactly 64 bytes, n = 17 gives 68 and so 128. The
  // memory starts out uninitialised; SphereSet fills every row it uses.
  explicit Column(std::size_t n)
      : data(static_cast<float*>(std::aligned_alloc(64, (n * 4 + 63) / 64 * 64)), &std::free) {}
  // Memory from aligned_alloc has to go back through free, not delete, hence the explicit deleter.
  // The pointer also makes a column movable but not copyable.
  std::unique_ptr<float, decltype(&std::free)> data;
  // Hands out a writable pointer even from a const column; the column keeps ownership.
  float* get() const { return data.get(); }
};

// n spheres of radius 0.5 on a grid from (10, 10, 10), clear of every query shape below (all of
// them within 2 of the origin); with `hit_first`, row 0 moves to (0.25, 0.25, 0.25), which
// every shape reaches.
struct SphereSet {
  // Separate columns for the coordinates and the radius, the layout the kernels take. The points
  // families simply leave r out.
  Column x, y, z, r;
  SphereSet(std::size_t n, bool hit_first) : x(n), y(n), z(n), r(n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Counts through x first, then y, then z, 64 steps each in x and y: row 4161 = 4096 + 64 + 1
      // lands on (11, 11, 11). At 65536 rows z goes from 10 to 25. A position depends on i alone,
      // not on n, so a shorter set equals the start of a longer one.
      x.get()[i] = 10.0f + float(i % 64), y.get()[i] = 10.0f + float(i / 64 % 64), z.get()[i] = 10.0f + float(i / 4096);
      r.get()[i] = 0.5f;
    }
    // Moves the centre to about 0.43 from the origin. Only row 0 changes, so a scan with an early
    // exit can stop in its first group of lanes.
    if (hit_first) x.get()[0] = y.get()[0] = z.get()[0] = 0.25f;
  }
};

// The order scalar, sse41, avx, avx2, avx512 is also the order of every function array given to
// add_family(), which pairs the two by index. An array in another order would run under the wrong
// name and the wrong processor check.
const struct {
  const char* name;
  IsaLevel level;
} levels[] = {{"scalar", IsaLevel::scalar}, {"sse41", IsaLevel::sse41}, {"avx", IsaLevel::avx},
              {"avx2", IsaLevel::avx2},     {"avx512", IsaLevel::avx512}};

// Runs call(set, n) over a set with or without a hit in row 0; call invokes one instance
// through its function pointer, as the dispatchers do.
template <class Call>
void run(benchmark::State& state, IsaLevel level, const Call& call, bool hit_first, std::size_t items_per_row) {
  // Has to precede the first call, because an unsupported instance would end the program and with
  // it all later benchmarks.
  if (!supported(level)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  const std::size_t n = std::size_t(state.range(0));
  // Allocated and filled before the timed loop, freshly for each run, so that setup does not
  // count.
  const SphereSet s(n, hit_first);
  for (auto _ : state) {
    bool hit = call(s, n);
    // Keeps the result in use, so that the compiler cannot drop the call. The value itself is not
    // checked.
    benchmark::DoNotOptimize(hit);
  }
  // An early hit leaves most rows unread, so an item rate over n rows would be meaningless there;
  // only full scans report one. items_per_row scales it for families that test several pairs per
  // row.
  if (!hit_first) state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n * items_per_row));
}

// Registers family/{no_hit,early_hit}/<level> for the five instances; bind(fn) gives the call.
template <class Fn, class Bind>
void add_family(const std::string& family, const std::array<Fn, 5>& fns, Bind bind, std::size_t items_per_row = 1) {
  // Gives 2 x 5 benchmarks per family, each at four sizes.
  for (bool hit_first : {false, true}) {
    for (int l = 0; l < 5; ++l) {
      const std::string name = family + (hit_first ? "/early_hit/" : "/no_hit/") + levels[l].name;
      // bind returns a small callable that holds the function pointer, which gives run() one call
      // shape for all families whatever their query arguments are.
      const auto call = bind(fns[l]);
      const IsaLevel level = levels[l].level;
      // Captures by value because the lambda runs after this function and its loop variables are
      // gone.
      benchmark::RegisterBenchmark(name.c_str(),
                                   [=](benchmark::State& st) { run(st, level, call, hit_first, items_per_row); })
          ->Arg(16)
          ->Arg(256)
          ->Arg(4096)
          ->Arg(65536);
    }
  }
}

// The queries: each reaches (0.25, 0.25, 0.25) and stays clear of the grid.
const Vec3f origin{0, 0, 0}, seg_o{-1, 0, 0}, seg_dir{2, 0, 0};
// The world axes, so the box spans -1 to 1 in each direction and holds the hit centre at 0.25,
// while the grid begins at 10.
const Vec3f box_axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const Vec3f box_half{1, 1, 1};
// The axis runs from z = -1 to z = 1: cyl_dir is the whole vector between the ends, not a unit
// vector, just as seg_dir leads from (-1, 0, 0) to (1, 0, 0).
const Vec3f cyl_p1{0, 0, -1}, cyl_dir{0, 0, 2};
// The six faces of the cube from -1 to 1, each as an outward unit normal and its offset: the same
// solid as the box above.
const std::vector<vrell::Plane> cube_planes = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
                                               {{0, -1, 0}, 1}, {{0, 0, 1}, 1}, {{0, 0, -1}, 1}};
// A 2 by 2 square in the plane z = 0.25, its corners listed counter-clockwise about the normal.
// The moved row 0 lies right in it, at distance 0, while the grid stays at least 9.75 above that
// plane.
const vrell::ConvexPolygon square =
    vrell::convex_polygon_with_axes({0, 0, 0.25f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});

// Each family passes its five instances in the order of levels and a binder that adds the fixed
// query. The queries are namespace or static objects, so the inner lambdas capture nothing but the
// function pointer.
int register_all() {
  using namespace vrell;
  // Naming the function pointer type in the array fixes Fn for the template, which then also fits
  // the parameter of the binder.
  add_family("spheres_vs_sphere", std::array<SpheresVsSphere, 5>{spheres_vs_sphere_scalar, spheres_vs_sphere_sse41,
                                                              spheres_vs_sphere_avx, spheres_vs_sphere_avx2,
                                                              spheres_vs_sphere_avx512},
             [](SpheresVsSphere f) {
               // The row 0 sphere has radius 0.5 and its centre is about 0.43 from the origin, so
               // it even covers the query's centre. The nearest grid sphere is centred over 17
               // away.
               return [f](const SphereSet& s, std::size_t n) { return f(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, origin, 1.0f); };
             });
  add_family("spheres_vs_linear", std::array<SpheresVsLinear, 5>{spheres_vs_linear_scalar, spheres_vs_linear_sse41,
                                                              spheres_vs_linear_avx, spheres_vs_linear_avx2,
                                                              spheres_vs_linear_avx512},
             [](SpheresVsLinear f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // The hit centre is sqrt(0.125), about 0.35, from the x axis and beside the
                 // segment, less than the sphere's own radius 0.5.
                 return f(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, seg_o, seg_dir, 0.25f, 0.0f, 1.0f);
               };
             });
  add_family("spheres_vs_plane", std::array<SpheresVsPlane, 5>{spheres_vs_plane_scalar, spheres_vs_plane_sse41,
                                                            spheres_vs_plane_avx, spheres_vs_plane_avx2,
                                                            spheres_vs_plane_avx512},
             [](SpheresVsPlane f) {
               // The normal is the z axis, so z alone decides: row 0 has z = 0.25, whereas the
               // lowest grid spheres still begin at 9.5 once their radius is taken off.
               return [f](const SphereSet& s, std::size_t n) { return f(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, {0, 0, 1}, 1.0f); };
             });
  add_family("spheres_vs_cuboid", std::array<SpheresVsCuboid, 5>{spheres_vs_cuboid_scalar, spheres_vs_cuboid_sse41,
                                                              spheres_vs_cuboid_avx, spheres_vs_cuboid_avx2,
                                                              spheres_vs_cuboid_avx512},
             [](SpheresVsCuboid f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // Row 0 has its centre inside the box, so it hits regardless of its radius.
                 return f(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, origin, box_axes, box_half);
               };
             });
  add_family("spheres_vs_capsule", std::array<SpheresVsCapsule, 5>{spheres_vs_capsule_scalar, spheres_vs_capsule_sse41,
                                                                spheres_vs_capsule_avx, spheres_vs_capsule_avx2,
                                                                spheres_vs_capsule_avx512},
             [](SpheresVsCapsule f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // The same axis as for the linear family, so row 0 is again about 0.35 from it.
                 return f(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, seg_o, seg_dir, 0.25f, 0.5f);
               };
             });
  add_family("spheres_vs_cylinder", std::array<SpheresVsCylinder, 5>{spheres_vs_cylinder_scalar, spheres_vs_cylinder_sse41,
                                                                  spheres_vs_cylinder_avx, spheres_vs_cylinder_avx2,
                                                                  spheres_vs_cylinder_avx512},
             [](SpheresVsCylinder f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // Here the axis is z. Row 0 is about 0.35 from it and, at z = 0.25, between the
                 // two ends.
                 return f(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, cyl_p1, cyl_dir, 0.25f, 1.0f, 4.0f);
               };
             });
  // Four spheres around the origin against the set: 4 n pair tests on a full scan.
  static const float ax[4] = {0, 0.5f, -0.5f, 0}, ay[4] = {0, 0, 0.5f, -0.5f}, az[4] = {0, 0, 0, 0.5f},
                     ar[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  add_family("spheres_vs_spheres", std::array<SpheresVsSpheres, 5>{spheres_vs_spheres_scalar, spheres_vs_spheres_sse41,
                                                                spheres_vs_spheres_avx, spheres_vs_spheres_avx2,
                                                                spheres_vs_spheres_avx512},
             [](SpheresVsSpheres f) {
               // The four query columns are static, so the lambda can use them without a capture
               // and they still exist when the benchmark runs. Row 0 hits the very first of the
               // four: the centres are about 0.43 apart and the radii add up to 1.
               return [f](const SphereSet& s, std::size_t n) {
                 return f(ax, ay, az, ar, 4, s.x.get(), s.y.get(), s.z.get(), s.r.get(), n);
               };
             },
             4);
  // The set against itself: equal to the end (no_hit), or unequal in row 0 against a set whose
  // row 0 moved (early_hit: the early exit). The second set is the first with the hit undone.
  add_family("spheres_abs_diff_eq", std::array<SpheresAbsDiffEq, 5>{spheres_abs_diff_eq_scalar, spheres_abs_diff_eq_sse41,
                                                                 spheres_abs_diff_eq_avx, spheres_abs_diff_eq_avx2,
                                                                 spheres_abs_diff_eq_avx512},
             [](SpheresAbsDiffEq f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // Has 65536 rows, the largest size registered, so it covers every n; a larger
                 // size would read past its end. All instances share this one set, which is built
                 // during the first call and thus inside that call's timed loop. Here the early
                 // exit gives the answer unequal, which run() treats like any other result.
                 static const SphereSet other(65536, false);
                 return f(s.x.get(), other.x.get(), s.y.get(), other.y.get(), s.z.get(), other.z.get(), s.r.get(),
                          other.r.get(), n, 0.0f);
               };
             });
  add_family("points_vs_polytope", std::array<PointsVsPolytope, 5>{points_vs_polytope_scalar, points_vs_polytope_sse41,
                                                                points_vs_polytope_avx, points_vs_polytope_avx2,
                                                                points_vs_polytope_avx512},
             [](PointsVsPolytope f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // Points families take no radius column. Row 0 lies behind all six planes, as
                 // 0.25 is below the offset 1, while each grid point is beyond three of them.
                 return f(s.x.get(), s.y.get(), s.z.get(), n, cube_planes.data(), cube_planes.size(), 0.5f);
               };
             });
  add_family("points_vs_linear", std::array<PointsVsLinear, 5>{points_vs_linear_scalar, points_vs_linear_sse41,
                                                            points_vs_linear_avx, points_vs_linear_avx2,
                                                            points_vs_linear_avx512},
             [](PointsVsLinear f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // The segment is the one used for the spheres, so row 0 is about 0.35 from it,
                 // now as a bare point.
                 return f(s.x.get(), s.y.get(), s.z.get(), n, seg_o, seg_dir, 0.25f, 0.5f, 0.0f, 1.0f);
               };
             });
  add_family("points_vs_plane", std::array<PointsVsPlane, 5>{points_vs_plane_scalar, points_vs_plane_sse41,
                                                          points_vs_plane_avx, points_vs_plane_avx2, points_vs_plane_avx512},
             [](PointsVsPlane f) {
               // Again only z counts: 0.25 for row 0 against 10 or more for the grid.
               return [f](const SphereSet& s, std::size_t n) { return f(s.x.get(), s.y.get(), s.z.get(), n, {0, 0, 1}, 1.5f); };
             });
  add_family("points_vs_cuboid", std::array<PointsVsCuboid, 5>{points_vs_cuboid_scalar, points_vs_cuboid_sse41,
                                                            points_vs_cuboid_avx, points_vs_cuboid_avx2,
                                                            points_vs_cuboid_avx512},
             [](PointsVsCuboid f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // The point of row 0 is inside the box itself, so the hit does not depend on the
                 // last argument.
                 return f(s.x.get(), s.y.get(), s.z.get(), n, origin, box_axes, box_half, 0.25f);
               };
             });
  add_family("points_vs_capsule", std::array<PointsVsCapsule, 5>{points_vs_capsule_scalar, points_vs_capsule_sse41,
                                                              points_vs_capsule_avx, points_vs_capsule_avx2,
                                                              points_vs_capsule_avx512},
             [](PointsVsCapsule f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // Row 0 is beside the axis segment, about 0.35 away; the nearest grid point is
                 // more than 14 from the x axis.
                 return f(s.x.get(), s.y.get(), s.z.get(), n, seg_o, seg_dir, 0.25f, 1.0f);
               };
             });
  add_family("points_vs_cylinder", std::array<PointsVsCylinder, 5>{points_vs_cylinder_scalar, points_vs_cylinder_sse41,
                                                                points_vs_cylinder_avx, points_vs_cylinder_avx2,
                                                                points_vs_cylinder_avx512},
             [](PointsVsCylinder f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // Row 0 is level with the middle part of the axis, about 0.35 from it, and the
                 // grid begins at z = 10, far above the upper end at 1.
                 return f(s.x.get(), s.y.get(), s.z.get(), n, cyl_p1, cyl_dir, 0.25f, 1.0f, 0.5f, 4.0f);
               };
             });
  add_family("points_vs_polygon", std::array<PointsVsPolygon, 5>{points_vs_polygon_scalar, points_vs_polygon_sse41,
                                                              points_vs_polygon_avx, points_vs_polygon_avx2,
                                                              points_vs_polygon_avx512},
             [](PointsVsPolygon f) {
               return [f](const SphereSet& s, std::size_t n) {
                 // polygon_ref() is evaluated on each call, so its cost is part of the time and
                 // shows most at n = 16.
                 return f(s.x.get(), s.y.get(), s.z.get(), n, polygon_ref(square), 0.25f);
               };
             });
  return 0;
}

// The overlap count: every instance, on a set of which nothing overlaps the query (the count
// always scans the whole set).
struct CountInstance {
  // Ends up in the benchmark name; the accumulator variants add a suffix such as _acc4 to the set.
  const char* name;
  IsaLevel level;
  // All variants share this signature, whatever their number of accumulators, so a single table
  // and loop cover them.
  vrell::SpheresCountVsSphere fn;
};

int register_counts() {
  using namespace vrell;
  // The macro writes six rows per set: #set makes the name and ## the function, so avx gives "avx"
  // with spheres_count_vs_sphere_avx and "avx_acc2" with spheres_count_vs_sphere_avx_acc2. Each
  // expansion ends in a comma, which is why the four uses stand side by side without one. With the
  // scalar row this makes 25 entries.
  static const CountInstance counts[] = {
      {"scalar", IsaLevel::scalar, spheres_count_vs_sphere_scalar},
#define VRELL_BENCH_COUNTS(set)                                                            \
  {#set, IsaLevel::set, spheres_count_vs_sphere_##set},                                    \
      {#set "_acc2", IsaLevel::set, spheres_count_vs_sphere_##set##_acc2},                 \
      {#set "_acc4", IsaLevel::set, spheres_count_vs_sphere_##set##_acc4},                 \
      {#set "_acc8", IsaLevel::set, spheres_count_vs_sphere_##set##_acc8},                 \
      {#set "_acc12", IsaLevel::set, spheres_count_vs_sphere_##set##_acc12},               \
      {#set "_acc16", IsaLevel::set, spheres_count_vs_sphere_##set##_acc16},
      VRELL_BENCH_COUNTS(sse41) VRELL_BENCH_COUNTS(avx) VRELL_BENCH_COUNTS(avx2) VRELL_BENCH_COUNTS(avx512)
#undef VRELL_BENCH_COUNTS
  };
  for (const CountInstance& in : counts) {
    const std::string name = std::string("spheres_count_vs_sphere/") + in.name;
    // Copies the row into the lambda. This does the work of run() itself, because the result is a
    // count and not a bool and there is no early-hit case.
    benchmark::RegisterBenchmark(name.c_str(), [in](benchmark::State& state) {
      // Tests the level of the row, which all accumulator variants of a set have in common.
      if (!supported(in.level)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
      }
      const std::size_t n = std::size_t(state.range(0));
      const SphereSet s(n, false);
      for (auto _ : state) {
        std::uint64_t count = in.fn(s.x.get(), s.y.get(), s.z.get(), s.r.get(), n, origin, 1.0f);
        benchmark::DoNotOptimize(count);
      }
      // Set without a condition, unlike in run(), since a count has to visit all n rows.
      state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
    })
        ->Arg(16)
        ->Arg(256)
        ->Arg(4096)
        ->Arg(65536);
  }
  return 0;
}

// The sum only serves to make both calls in one initialiser, before main. C++ leaves the order of
// the two operands open, so nothing may rely on which group is registered first. The query objects
// above are initialised earlier, as they come first in the file.
const int registered = register_all() + register_counts();

}  // namespace

// Supplies main, which runs the benchmarks registered by then.
BENCHMARK_MAIN();
