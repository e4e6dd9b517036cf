# A point cloud's build beside SciPy's cKDTree of the same points, in CPU time: `make bench-capt-build`,
# BENCH_CAPT_BUILD_AGAINST=DIR... beside other builds of the module in turns.
.PHONY: bench-capt-build
bench-capt-build:
	bash tools/run-bench capt_build.py $(if $(BENCH_CAPT_BUILD_AGAINST),--against $(abspath $(BENCH_CAPT_BUILD_AGAINST)))
