# How the collider's queries grow with its member count, from 100 to 1 000 000 members:
# `make bench-scale`, BENCH_SCALE_AGAINST=DIR... beside other builds of the module in turns,
# SCALE_SIZES=100,1000 for a quick run, BENCH_FCL_PYTHON=an interpreter with python-fcl and NumPy
# for fcl's dynamic AABB tree beside them.
.PHONY: bench-scale
bench-scale:
	bash tools/run-bench scale.py $(if $(BENCH_SCALE_AGAINST),--against $(abspath $(BENCH_SCALE_AGAINST)))
