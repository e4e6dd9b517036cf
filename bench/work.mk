# Long native calls timed whole (a tree build, scaled, sweeps, a state decode): `make bench-work`,
# or `make bench-work BENCH_WORK_AGAINST=DIR` beside another build of the module installed in DIR.
# `make bench-work-gil` times them alone and beside a busy thread on the machine's GIL interpreter.
.PHONY: bench-work bench-work-gil
bench-work:
	bash tools/run-bench work.py $(if $(BENCH_WORK_AGAINST),--against $(abspath $(BENCH_WORK_AGAINST)))
bench-work-gil:
	KELVANOR_PYTHON_VARIANT=gil bash tools/run-bench work.py --busy $(if $(BENCH_WORK_AGAINST),--against $(abspath $(BENCH_WORK_AGAINST)))
