# Per-call benchmark of the Python classes: `make bench-percall`.
.PHONY: bench-percall
bench-percall:
	bash tools/run-bench percall.py
