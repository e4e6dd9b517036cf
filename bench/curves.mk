# Per-call benchmark of the curve classes beside SciPy: `make bench-curves`.
.PHONY: bench-curves
bench-curves:
	bash tools/run-bench curves.py
