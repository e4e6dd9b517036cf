# Collider.from_any of a list of shapes beside Collider() and one add a member, and a list given
# to collides_other beside the collider it makes, in instructions (callgrind):
# `make bench-conversions`, BENCH_CONVERSIONS_AGAINST=DIR... beside other builds of the module.
.PHONY: bench-conversions
bench-conversions:
	bash tools/run-bench conversions.py $(if $(BENCH_CONVERSIONS_AGAINST),--against $(abspath $(BENCH_CONVERSIONS_AGAINST)))
