# How the collider's queries grow with its member count, from 1 000 to 1 000 000 members, on five
# scenes (a cube, a yard, a corridor, clusters, a voxel floor): `make bench-scale`,
# BENCH_SCALE_AGAINST=DIR... beside other builds of the module in turns, SCALE_SIZES=1000,10000 and
# SCALE_SCENES=yard,corridor for a quick run, BENCH_FCL_PYTHON=an interpreter with python-fcl and
# NumPy for fcl's dynamic AABB tree beside them, BENCH_SCALE_CALLGRIND=1 for instructions per call.
.PHONY: bench-scale
bench-scale:
	bash tools/run-bench scale.py $(if $(BENCH_SCALE_CALLGRIND),--callgrind) $(if $(BENCH_SCALE_AGAINST),--against $(abspath $(BENCH_SCALE_AGAINST)))
