# Lane benchmarks: `make bench-lanes` builds and runs bench/native/lanewright.
# BENCH_LANES_ARGS passes options to Google Benchmark, e.g.
#   make bench-lanes BENCH_LANES_ARGS=--benchmark_filter=calibration
BENCH_BUILD ?= build/bench
BENCH_JOBS ?= 4
BENCH_LANES_ARGS ?=

.PHONY: bench-lanes
bench-lanes:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANOR_MODULE=OFF -DKELVANOR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j$(BENCH_JOBS) --target lanewright_bench
	$(BENCH_BUILD)/bench/native/lanewright/lanewright_bench $(BENCH_LANES_ARGS)
