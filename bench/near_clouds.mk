# A capsule, cylinder, box and hull just above a point cloud, as its query and as a collider's
# member: `make bench-near-clouds`, BENCH_NEAR_CLOUDS_AGAINST=DIR... beside other builds of the module in
# turns, BENCH_CALLGRIND=1 for instructions per call instead of times.
.PHONY: bench-near-clouds
bench-near-clouds:
	bash tools/run-bench near_clouds.py $(if $(BENCH_CALLGRIND),--callgrind) $(if $(BENCH_NEAR_CLOUDS_AGAINST),--against $(abspath $(BENCH_NEAR_CLOUDS_AGAINST)))
