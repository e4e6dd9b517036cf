# Point search tree benchmark: `make bench-capt` runs bench/native/vrell's capt benchmark, then
# the same clouds through SciPy's cKDTree (BENCH_PYTHON, with NumPy and SciPy), and the builds of
# both in turns, each beside the other.
BENCH_BUILD ?= build/bench
BENCH_JOBS ?= 4
BENCH_PYTHON ?= $(HOME)/.cache/kelvanor/venv-3.13t/bin/python
BENCH_CAPT_ARGS ?=

.PHONY: bench-capt
bench-capt:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANOR_MODULE=OFF -DKELVANOR_BENCH=ON
	cmake --build $(BENCH_BUILD) -j$(BENCH_JOBS) --target vrell_capt_bench
	$(BENCH_BUILD)/bench/native/vrell/vrell_capt_bench $(BENCH_CAPT_ARGS)
	$(BENCH_PYTHON) bench/native/vrell/capt_kdtree.py $(BENCH_BUILD)/bench/native/vrell/vrell_capt_bench
