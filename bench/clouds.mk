# A point cloud's tree memory, pickle and copies beside NumPy's: `make bench-clouds`.
.PHONY: bench-clouds
bench-clouds:
	bash tools/run-bench clouds.py
