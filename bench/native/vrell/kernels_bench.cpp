// Benchmarks of the kernel families per instance: spheres_vs_sphere over n spheres, scanning a
// set without a hit to the end, and ending at a hit in row 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "soa/spheres_vs_sphere.h"
#include "varying/isa.h"

namespace {

using lanewright::IsaLevel;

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

// n spheres of radius 0.5 on a grid from (10, 10, 10), all clear of the query (origin,
// radius 1); with `hit_first`, row 0 moves onto the query.
struct SphereSet {
  std::vector<float> x, y, z, r;
  SphereSet(std::size_t n, bool hit_first) : x(n), y(n), z(n), r(n, 0.5f) {
    for (std::size_t i = 0; i < n; ++i)
      x[i] = 10.0f + float(i % 64), y[i] = 10.0f + float(i / 64 % 64), z[i] = 10.0f + float(i / 4096);
    if (hit_first) x[0] = y[0] = z[0] = 0.25f;
  }
};

void run(benchmark::State& state, IsaLevel level, vrell::SpheresVsSphere fn, bool hit_first) {
  if (!supported(level)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  const std::size_t n = std::size_t(state.range(0));
  const SphereSet s(n, hit_first);
  const vrell::Vec3f center{0.0f, 0.0f, 0.0f};
  for (auto _ : state) {
    bool hit = fn(s.x.data(), s.y.data(), s.z.data(), s.r.data(), n, center, 1.0f);
    benchmark::DoNotOptimize(hit);
  }
  if (!hit_first) state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

const struct {
  const char* name;
  IsaLevel level;
  vrell::SpheresVsSphere fn;
} instances[] = {
    {"scalar", IsaLevel::scalar, vrell::spheres_vs_sphere_scalar},
    {"sse41", IsaLevel::sse41, vrell::spheres_vs_sphere_sse41},
    {"avx", IsaLevel::avx, vrell::spheres_vs_sphere_avx},
    {"avx2", IsaLevel::avx2, vrell::spheres_vs_sphere_avx2},
    {"avx512", IsaLevel::avx512, vrell::spheres_vs_sphere_avx512},
};

int register_all() {
  for (bool hit_first : {false, true}) {
    for (const auto& in : instances) {
      const std::string name = std::string("spheres_vs_sphere/") + (hit_first ? "early_hit/" : "no_hit/") + in.name;
      benchmark::RegisterBenchmark(name.c_str(), [in, hit_first](benchmark::State& s) { run(s, in.level, in.fn, hit_first); })
          ->Arg(16)
          ->Arg(256)
          ->Arg(4096)
          ->Arg(65536);
    }
  }
  return 0;
}

const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
