# What a collider's maps, from_any, add and copies cost: `make bench-upkeep`,
# BENCH_UPKEEP_AGAINST=DIR... beside other builds of the module in turns.
.PHONY: bench-upkeep
bench-upkeep:
	bash tools/run-bench upkeep.py $(if $(BENCH_UPKEEP_AGAINST),--against $(abspath $(BENCH_UPKEEP_AGAINST)))
