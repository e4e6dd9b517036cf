# Conveniences over the scripts in tools/ (the scripts work without make).
.PHONY: test demo bench
test:
	bash tools/run-tests
demo:
	bash tools/run-demo
bench: bench-percall
-include bench/*.mk
