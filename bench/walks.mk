# The walks over a caller's items in instructions per call under callgrind: `make bench-walks`,
# BENCH_WALKS_AGAINST=DIR... beside other builds of the module.
.PHONY: bench-walks
bench-walks:
	bash tools/run-bench walks.py $(if $(BENCH_WALKS_AGAINST),--against $(abspath $(BENCH_WALKS_AGAINST)))
