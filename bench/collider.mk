# Collider.collides per call beside a NumPy brute force of the same question, and the arm
# scene's time per step: `make bench-collider`.
.PHONY: bench-collider
bench-collider:
	bash tools/run-bench collider.py
