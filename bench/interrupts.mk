# How soon a signal ends the decode of a 256 MB point-cloud state, beside the decode's own time:
# `make bench-interrupts`. BENCH_INTERRUPTS_POINTS sets the cloud's size (default 200000),
# BENCH_INTERRUPTS_REPEAT the runs whose median each figure is (default 3).
.PHONY: bench-interrupts
bench-interrupts:
	bash tools/run-bench interrupts.py
