# Per-call benchmark of collides with large convex polytopes: `make bench-convex`.
.PHONY: bench-convex
bench-convex:
	bash tools/run-bench convex.py
