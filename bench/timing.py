"""What the benchmarks of whole calls share: the fastest of several runs of one call, and the
figures of a script's child run beside the same run with another build of the module."""
import json
import os
import subprocess
import sys
import time


def fastest(call, runs):
    """Seconds of the fastest of `runs` runs of call()."""
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def in_turns(script, against, rounds, args=()):
    """Each figure's smallest value over `rounds` rounds of `script --child *args` (which prints a
    JSON object of figures), run in turns with this build and with the build in the folder
    `against`, so that both see the same state of the machine: {"this build": {...}, "against":
    {...}}."""
    here = os.path.dirname(os.path.abspath(__file__))
    envs = {"this build": dict(os.environ), "against": dict(os.environ, PYTHONPATH=os.path.abspath(against))}
    best = {side: {} for side in envs}
    for _ in range(rounds):
        for side, env in envs.items():
            out = subprocess.run([sys.executable, os.path.join(here, script), "--child", *args], env=env,
                                 capture_output=True, text=True, check=True).stdout
            for name, value in json.loads(out).items():
                best[side][name] = min(best[side].get(name, float("inf")), value)
    return best
