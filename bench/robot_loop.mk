# A 7-link arm moved through 1 000 configurations and checked against itself and a scene, and
# the collider motions of 1, 4 and 16 members beside one query: `make bench-robot-loop`,
# BENCH_ROBOT_AGAINST=DIR... beside other builds of the module in turns, BENCH_CALLGRIND=1 for
# instructions instead of times.
.PHONY: bench-robot-loop
bench-robot-loop:
	bash tools/run-bench robot_loop.py $(if $(BENCH_CALLGRIND),--callgrind) $(if $(BENCH_ROBOT_AGAINST),--against $(abspath $(BENCH_ROBOT_AGAINST)))
