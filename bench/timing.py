"""What the benchmarks of whole calls share: the fastest of several runs of one call, and the
least of rounds of child interpreters run in turns, one for each build compared."""
import json
import os
import subprocess
import sys
import time


def fastest(call, runs, clock=time.perf_counter):
    """Seconds of the fastest of `runs` runs of call(), by `clock` (the process's CPU time with
    time.process_time)."""
    best = float("inf")
    for _ in range(runs):
        start = clock()
        call()
        best = min(best, clock() - start)
    return best


def per_call(call, loop, repeats):
    """Microseconds per call: the fastest of `repeats` loops of `loop` calls, or of as many as take
    about 10 ms where a call is slow."""
    start = time.perf_counter()
    call()
    n = max(1, min(loop, int(0.01 / max(time.perf_counter() - start, 1e-9))))

    def run():
        for _ in range(n):
            call()
    return fastest(run, repeats) / n * 1e6


def builds(args):
    """This build and those in the folders that follow `--against` in `args`: {side: environment},
    this build first, each other one importing the module from its folder."""
    against = [a for a in args[args.index("--against") + 1:] if not a.startswith("--")] if "--against" in args else []
    envs = {"this build": dict(os.environ)}
    for d in against:
        envs[os.path.abspath(d)] = dict(os.environ, PYTHONPATH=os.path.abspath(d))
    return envs


def in_turns(command, envs, rounds):
    """Each row's least value over `rounds` rounds of `command` (a script and its arguments, which
    prints a JSON object of row: value) run with this interpreter in turns, in each round once in
    each environment of `envs` (side: environment), so that every side sees the same state of the
    machine; a dict of side: {row: value}. A value that is not a number (what a run found) is
    kept as the last round gives it."""
    best = {side: {} for side in envs}
    for _ in range(rounds):
        for side, env in envs.items():
            out = subprocess.run([sys.executable, *command], env=env, capture_output=True, text=True,
                                 check=True).stdout
            for name, value in json.loads(out).items():
                number = isinstance(value, (int, float))
                best[side][name] = min(best[side].get(name, float("inf")), value) if number else value
    return best


def beside(script, against, rounds, args=()):
    """in_turns of the bench script `script --child *args` with this build and with the build in
    the folder `against`: {"this build": {...}, "against": {...}}."""
    here = os.path.dirname(os.path.abspath(__file__))
    envs = {"this build": dict(os.environ), "against": dict(os.environ, PYTHONPATH=os.path.abspath(against))}
    return in_turns([os.path.join(here, script), "--child", *args], envs, rounds)


def dump_counts(label):
    """Under callgrind: the instructions since the last dump, written as a dump named `label`."""
    subprocess.run(["callgrind_control", "-d", label, str(os.getpid())], check=True, capture_output=True)


def callgrind_dumps(command, env, options=()):
    """Runs `command` (a bench script and its arguments) with this interpreter under valgrind's
    callgrind with `options`, in the environment `env`; the instructions of each dump the child
    made with dump_counts(f"{label}-{row}"): {label: {row: instructions}}."""
    import tempfile
    found = {}
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", *options, f"--callgrind-out-file={out}", sys.executable,
                        *command], env=env, check=True, capture_output=True)
        for name in os.listdir(d):
            with open(os.path.join(d, name)) as f:
                text = f.read().splitlines()
            trigger = [line for line in text if line.startswith("desc: Trigger: dump ")]
            if not trigger:
                continue
            label, _, row = trigger[0].rsplit(" ", 1)[1].rpartition("-")
            total = next(line for line in text if line.startswith("summary:"))
            found.setdefault(label, {})[int(row)] = int(total.split()[1])
    return found
