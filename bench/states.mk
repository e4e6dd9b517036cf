# `pickle.loads` of small and large states: `make bench-states`, or
# `make bench-states BENCH_STATES_AGAINST=DIR` beside another build of the module installed in DIR.
.PHONY: bench-states
bench-states:
	bash tools/run-bench states.py $(if $(BENCH_STATES_AGAINST),--against $(abspath $(BENCH_STATES_AGAINST)))
