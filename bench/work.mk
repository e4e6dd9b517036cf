# Long native calls timed whole (a tree build, scaled, sweeps, a state decode): `make bench-work`,
# or `make bench-work BENCH_WORK_AGAINST=DIR` beside another build of the module installed in DIR.
.PHONY: bench-work
bench-work:
	bash tools/run-bench work.py $(if $(BENCH_WORK_AGAINST),--against $(abspath $(BENCH_WORK_AGAINST)))
