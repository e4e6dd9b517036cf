// Benchmarks of the lane operations and of the accumulator calibration, per level.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lane_bench.h"
#include "varying/calibrate.h"
#include "varying/isa.h"

namespace {

using lanewright::IsaLevel;
using lanewright_bench::LaneLoop;
using lanewright_bench::LaneLoops;

// Must stay a multiple of 16, which the loops require; 4096 floats are 16 KiB per array.
constexpr std::size_t elements = 4096;

// Asks the processor on each call. A level without its own case needs no extension and counts as
// supported.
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

// Fixed inputs, the same in every run. a stays within 0.25 to 8.25 and b within 1 to 10, so a / b
// never divides by zero and its root is real. The periods 17 and 13 share no factor, so a pair
// repeats only after 221 elements and a <= b comes out both ways.
struct Data {
  std::vector<float> a, b;
  Data() : a(elements), b(elements) {
    for (std::size_t i = 0; i < elements; ++i) {
      a[i] = float(i % 17) * 0.5f + 0.25f;
      b[i] = float(i % 13) * 0.75f + 1.0f;
    }
  }
};

void run_loop(benchmark::State& state, const LaneLoops& loops, LaneLoop loop) {
  // Must come before the first call of loop: running instructions the processor lacks would end
  // the whole program. SkipWithError does not leave the function, hence the return.
  if (!supported(loops.level)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  // Built once, by the first run that gets here, and outside the timed loop.
  static const Data data;
  for (auto _ : state) {
    float r = loop(data.a.data(), data.b.data(), elements);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(elements));
}

void run_pass(benchmark::State& state, IsaLevel level, lanewright::CalibrationPass pass, unsigned k) {
  if (!supported(level)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  static const Data data;
  for (auto _ : state) {
    float r = pass(data.a.data(), elements, k);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(elements));
}

void run_calibration(benchmark::State& state, IsaLevel level, lanewright::CalibrationPass pass) {
  if (!supported(level)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  unsigned count = 0;
  // Each iteration is one whole calibration; the counter reports the choice of the last one.
  for (auto _ : state) count = lanewright::calibrate_accumulator_count_with(pass, lanewright::monotonic_clock());
  state.counters["chosen_count"] = count;
}

struct Level {
  IsaLevel level;
  const LaneLoops& (*loops)();
  lanewright::CalibrationPass pass;
};

const Level levels[] = {
    {IsaLevel::sse41, lanewright_bench::lane_loops_sse41, lanewright::calibration_pass_sse41},
    {IsaLevel::avx, lanewright_bench::lane_loops_avx, lanewright::calibration_pass_avx},
    {IsaLevel::avx2, lanewright_bench::lane_loops_avx2, lanewright::calibration_pass_avx2},
    {IsaLevel::avx512, lanewright_bench::lane_loops_avx512, lanewright::calibration_pass_avx512},
};

int register_all() {
  for (const Level& l : levels) {
    // Runs at registration for every level, before any supported() check, so this call itself must
    // work on every processor.
    const LaneLoops& loops = l.loops();
    const std::string set = loops.set;
    const struct {
      const char* name;
      LaneLoop loop;
    } ops[] = {{"add_mul", loops.add_mul}, {"min_max", loops.min_max}, {"div_sqrt", loops.div_sqrt},
               {"compare_select", loops.compare_select}, {"hsum", loops.hsum}, {"hmin", loops.hmin},
               {"load_partial", loops.load_partial}};
    // The lambdas run long after this function has returned: they copy the loop pointer and refer
    // to the table behind loops, which must therefore live on.
    for (const auto& op : ops)
      benchmark::RegisterBenchmark(("lanes/" + std::string(op.name) + "/" + set).c_str(),
                                   [&loops, loop = op.loop](benchmark::State& s) { run_loop(s, loops, loop); });
    for (unsigned k : lanewright::calibration_candidates)
      benchmark::RegisterBenchmark(("calibration_pass/" + set + "/k" + std::to_string(k)).c_str(),
                                   [l, k](benchmark::State& s) { run_pass(s, l.level, l.pass, k); });
    benchmark::RegisterBenchmark(("calibration/" + set).c_str(),
                                 [l](benchmark::State& s) { run_calibration(s, l.level, l.pass); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  return 0;
}

// Initialising this constant registers everything before main starts.
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
