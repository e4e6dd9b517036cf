// Benchmarks of the point search tree: ns per capt_query_sphere and the build, for uniform
// clouds in the unit cube of 1k, 10k and 100k points, mean spacing s = n^(-1/3), trees built for
// reaches (0.5 s, 2 s), which serves every reach of the benchmark, or for (0, reach), the reach
// queried. capt_kdtree.py times SciPy's cKDTree on the same kind of clouds and
// query mixes (`make bench-capt` runs both).
//
// Query sets: 4096 centres with a given share of hits (10, 50 or 90 %) at a reach of 0.5, 1 or
// 2 s, drawn uniformly from the cube grown by 3 reaches on every side (misses at 2 s lie mostly
// around the cloud) and sorted into hits and misses by the tree itself, which is exact for these
// reaches; and 4096 centres along a path through the same cube, each a quarter spacing from the
// last (capt_query_path).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "pointcloud/capt.h"

namespace {

using vrell::Vec3f;

std::vector<Vec3f> uniform_cloud(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Vec3f> points(n);
  for (Vec3f& p : points) p = {u(rng), u(rng), u(rng)};
  return points;
}

float spacing(std::size_t n) { return float(std::cbrt(1.0 / double(n))); }

// wide: built for (0.5 s, 2 s), every reach of the benchmark; else for (0, reach) only.
vrell::CaptTree tree_for(const std::vector<Vec3f>& points, bool wide, float reach) {
  const float s = spacing(points.size());
  return std::get<vrell::CaptTree>(wide ? vrell::capt_build(points, 0.5f * s, 2.0f * s, 0.0f)
                                        : vrell::capt_build(points, 0.0f, reach, 0.0f));
}

std::vector<Vec3f> query_mix(const vrell::CaptTree& tree, float reach, int hit_percent, std::uint64_t seed) {
  constexpr std::size_t kQueries = 4096;
  const std::size_t hits_wanted = kQueries * std::size_t(hit_percent) / 100;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(-3.0f * reach, 1.0f + 3.0f * reach);
  std::vector<Vec3f> hits, misses;
  while (hits.size() < hits_wanted || misses.size() < kQueries - hits_wanted) {
    const Vec3f q{u(rng), u(rng), u(rng)};
    auto& pool = vrell::capt_query_sphere(tree, q, reach) ? hits : misses;
    if (pool.size() < kQueries) pool.push_back(q);
  }
  std::vector<Vec3f> mix(hits.begin(), hits.begin() + std::ptrdiff_t(hits_wanted));
  mix.insert(mix.end(), misses.begin(), misses.begin() + std::ptrdiff_t(kQueries - hits_wanted));
  std::shuffle(mix.begin(), mix.end(), rng);
  return mix;
}

void query(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const int hit_percent = int(state.range(1));
  const float reach = float(state.range(2)) / 100.0f * spacing(n);
  const bool wide = state.range(3) != 0;
  const std::vector<Vec3f> points = uniform_cloud(n, n);
  const vrell::CaptTree tree = tree_for(points, wide, reach);
  const std::vector<Vec3f> mix = query_mix(tree, reach, hit_percent, n + std::uint64_t(hit_percent));
  std::size_t hits = 0;
  for (auto _ : state)
    for (const Vec3f& q : mix) hits += vrell::capt_query_sphere(tree, q, reach) ? 1 : 0;
  benchmark::DoNotOptimize(hits);
  state.counters["query"] =
      benchmark::Counter(double(mix.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["hit%"] = double(hits) * 100.0 / double(mix.size()) / double(state.iterations());
  state.counters["rows/point"] = double(tree.starts.back()) / double(n);
}

// 4096 centres along a path: a walk from a random start, each step a quarter of the mean
// spacing in a random direction, turned back at the faces of the cube grown by 3 reaches, as
// a moving body's checks come one after the other. The mix of hits is what the walk meets.
std::vector<Vec3f> path(float reach, float step, std::uint64_t seed) {
  constexpr std::size_t kQueries = 4096;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(-3.0f * reach, 1.0f + 3.0f * reach);
  std::normal_distribution<float> g(0.0f, 1.0f);
  const float lo = -3.0f * reach, hi = 1.0f + 3.0f * reach;
  Vec3f p{u(rng), u(rng), u(rng)};
  std::vector<Vec3f> centres;
  for (std::size_t i = 0; i < kQueries; ++i) {
    const float dx = g(rng), dy = g(rng), dz = g(rng);
    const float len = std::sqrt((dx * dx + dy * dy) + dz * dz);
    float* c[3] = {&p.x, &p.y, &p.z};
    const float d[3] = {dx, dy, dz};
    for (int a = 0; a < 3; ++a) {
      *c[a] += d[a] / len * step;
      if (*c[a] < lo) *c[a] = 2 * lo - *c[a];
      if (*c[a] > hi) *c[a] = 2 * hi - *c[a];
    }
    centres.push_back(p);
  }
  return centres;
}

void query_path(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const float reach = float(state.range(1)) / 100.0f * spacing(n);
  const bool wide = state.range(2) != 0;
  const std::vector<Vec3f> points = uniform_cloud(n, n);
  const vrell::CaptTree tree = tree_for(points, wide, reach);
  const std::vector<Vec3f> walk = path(reach, 0.25f * spacing(n), n + 7);
  std::size_t hits = 0;
  for (auto _ : state)
    for (const Vec3f& q : walk) hits += vrell::capt_query_sphere(tree, q, reach) ? 1 : 0;
  benchmark::DoNotOptimize(hits);
  state.counters["query"] =
      benchmark::Counter(double(walk.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["hit%"] = double(hits) * 100.0 / double(walk.size()) / double(state.iterations());
}

void build(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  const bool default_range = state.range(1) != 0;
  const std::vector<Vec3f> points = uniform_cloud(n, n);
  const float s = spacing(n);
  std::uint64_t rows = 0;
  for (auto _ : state) {
    auto built = default_range ? vrell::capt_build(points, 0.0f, INFINITY, 0.0f)
                               : vrell::capt_build(points, 0.5f * s, 2.0f * s, 0.0f);
    rows = std::get<vrell::CaptTree>(built).starts.back();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows/point"] = double(rows) / double(n);
}

int register_all() {
  for (long n : {1000, 10000, 100000})
    for (long hit : {10, 50, 90})
      for (long reach : {50, 100, 200})
        for (long wide : {0, 1}) {
          const std::string name = "capt_query/n:" + std::to_string(n) + "/hit%:" + std::to_string(hit) +
                                   "/reach:" + std::to_string(double(reach) / 100.0).substr(0, 3) + "s" +
                                   (wide ? "/range:0.5s-2s" : "/range:0-reach");
          benchmark::RegisterBenchmark(name.c_str(), query)->Args({n, hit, reach, wide});
        }
  for (long n : {1000, 10000, 100000})
    for (long reach : {50, 100, 200})
      for (long wide : {0, 1}) {
        const std::string name = "capt_query_path/n:" + std::to_string(n) + "/reach:" +
                                 std::to_string(double(reach) / 100.0).substr(0, 3) + "s" +
                                 (wide ? "/range:0.5s-2s" : "/range:0-reach");
        benchmark::RegisterBenchmark(name.c_str(), query_path)->Args({n, reach, wide});
      }
  for (long n : {1000, 10000, 100000})
    benchmark::RegisterBenchmark(("capt_build/n:" + std::to_string(n) + "/range:0.5s-2s").c_str(), build)
        ->Args({n, 0})
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("capt_build/n:1000/range:0-inf", build)->Args({1000, 1})->Unit(benchmark::kMillisecond);
  return 0;
}

const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
