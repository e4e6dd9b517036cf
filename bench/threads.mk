# Thread scaling of calls on the free-threaded interpreter: `make bench-threads`.
# BENCH_THREADS_ITERATIONS sets the iterations per thread (default 200000), BENCH_THREADS_REPEAT the rounds (default 15).
.PHONY: bench-threads
bench-threads:
	bash tools/run-bench threads.py
