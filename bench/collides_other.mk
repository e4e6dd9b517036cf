# collides_other with a point cloud as the query of many members, and of many clouds against few
# members: `make bench-collides-other`, BENCH_COLLIDES_AGAINST=DIR... beside other builds of the module in
# turns, BENCH_CALLGRIND=1 for instructions per call instead of times.
.PHONY: bench-collides-other
bench-collides-other:
	bash tools/run-bench collides_other.py $(if $(BENCH_CALLGRIND),--callgrind) $(if $(BENCH_COLLIDES_AGAINST),--against $(abspath $(BENCH_COLLIDES_AGAINST)))
