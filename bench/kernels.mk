# Kernel-family benchmarks: `make bench-kernels` builds and runs bench/native/vrell, then the
# NumPy float32 expressions of the same questions (bench/sets_numpy.py) with BENCH_PYTHON, an
# interpreter with NumPy. BENCH_KERNELS_ARGS passes options to Google Benchmark, e.g.
#   make bench-kernels BENCH_KERNELS_ARGS=--benchmark_filter=no_hit
BENCH_BUILD ?= build/bench
BENCH_JOBS ?= 4
BENCH_KERNELS_ARGS ?=
BENCH_PYTHON ?= python3

.PHONY: bench-kernels
bench-kernels:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANOR_MODULE=OFF -DKELVANOR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j$(BENCH_JOBS) --target vrell_bench
	$(BENCH_BUILD)/bench/native/vrell/vrell_bench $(BENCH_KERNELS_ARGS)
	$(BENCH_PYTHON) bench/sets_numpy.py
