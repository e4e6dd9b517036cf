# Thread scaling of calls on the free-threaded interpreter: `make bench-threads`.
# BENCH_THREADS_ITERATIONS sets the iterations per thread (default 400000).
.PHONY: bench-threads
bench-threads:
	bash tools/run-bench threads.py
