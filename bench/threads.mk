# Thread scaling of calls on the free-threaded interpreter: `make bench-threads`.
# BENCH_THREADS_SECONDS sets how long one thread runs a workload (default 0.1), BENCH_THREADS_ITERATIONS
# fixes the iterations per thread instead, BENCH_THREADS_REPEAT sets the rounds whose median each
# figure is (default 7). The defaults take about twelve minutes on 8 CPUs, most of it in the
# shared-object rows.
.PHONY: bench-threads
bench-threads:
	bash tools/run-bench threads.py
