# Where pairs decided by GJK switch from touching to apart, beside float64: `make bench-touch`.
.PHONY: bench-touch
bench-touch:
	bash tools/run-bench touch.py
