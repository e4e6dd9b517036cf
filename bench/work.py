"""Long native calls timed whole, in one run: a point search tree's build, a cloud's and a
collider's `scaled`, a polytope's and a collider's sweep, and a cloud's state decoded. These are
the calls whose work polls for signals (and lets other threads collect garbage) about once a
millisecond. Each figure is the fastest of several repeats, in ms a call.

With `--against DIR`, DIR a folder holding another build of the module (for example
`pip install --no-deps --no-build-isolation --target DIR .` at an earlier commit), the rows run
in two child interpreters in turns, round by round, one importing this build and one the build
in DIR, and the table gives both and their ratio: the cost of a change to those calls against
the build without it, both seeing the same state of the machine.

With `--busy`, each row is also timed beside a Python thread that runs `while True: pass`, the
call made on the main thread and on a worker, and the table gives those times as ratios to the
row's time alone: on an interpreter with the GIL, what the other thread costs the call (`make
bench-work-gil` runs it on the machine's GIL interpreter).

Run with the interpreter the test setup builds (`make bench-work`).
"""
import json
import sys
import threading

import numpy as np

from timing import beside, fastest

REPEATS = 5
ROUNDS = 5


def rows(k):
    """(name, call) of each row, with what the calls need made first."""
    rng = np.random.default_rng(11)
    points = rng.uniform(0, 1, (300_000, 3))
    cloud = k.Pointcloud.from_numpy(points, 0.001, (0.0, 0.01))
    collider = k.Collider.from_any([cloud])
    normals = rng.normal(size=(400, 3))
    normals /= np.linalg.norm(normals, axis=1)[:, None]
    polytope = k.ConvexPolytope([(tuple(n), 1.0) for n in normals.tolist()], normals.tolist())
    swept = k.Collider.from_any([polytope])
    state = k.Pointcloud.from_numpy(points[:50_000], 0.001, (0.0, 0.02)).__getnewargs_ex__()[1]
    return [
        ("tree build, 300 000 points", lambda: k.Pointcloud.from_numpy(points, 0.001, (0.0, 0.01))),
        ("Pointcloud.scaled", lambda: cloud.scaled(2.0)),
        ("Collider.scaled (a cloud)", lambda: collider.scaled(2.0)),
        ("ConvexPolytope.stretch, 400 planes", lambda: polytope.stretch((0.3, 0.2, 0.1))),
        ("Collider.try_stretch_d", lambda: swept.try_stretch_d((0.3, 0.2, 0.1))),
        (f"state decode, {len(state['__pickle_state__']) / 1e6:.0f} MB", lambda: k.Pointcloud(**state)),
    ]


def beside_busy_thread(call, on_worker, repeats):
    """The fastest of `repeats` runs of call() while another thread spins, made on this thread
    or on a worker."""
    stop = False

    def spin():
        while not stop:
            pass

    spinner = threading.Thread(target=spin)
    spinner.start()
    try:
        if not on_worker:
            return fastest(call, repeats)
        took = []
        worker = threading.Thread(target=lambda: took.append(fastest(call, repeats)))
        worker.start()
        worker.join()
        return took[0]
    finally:
        stop = True
        spinner.join()


def timings(k, busy, repeats):
    """{figure: ms} of each row, the fastest of `repeats` runs: alone, and with busy also
    "<row>|busy, main" and "<row>|busy, worker"."""
    out = {}
    for name, call in rows(k):
        out[name] = fastest(call, repeats) * 1e3
        if busy:
            out[f"{name}|busy, main"] = beside_busy_thread(call, False, repeats) * 1e3
            out[f"{name}|busy, worker"] = beside_busy_thread(call, True, repeats) * 1e3
    return out


def child(busy):
    import kelvanor as k

    print(json.dumps(timings(k, busy, 1)))


def busy_ratios(figures, name):
    return (f"{figures[f'{name}|busy, main'] / figures[name]:6.2f} "
            f"{figures[f'{name}|busy, worker'] / figures[name]:7.2f}")


def main():
    args = sys.argv[1:]
    busy = "--busy" in args
    args = [a for a in args if a != "--busy"]
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    busy_head = f" {'main':>6} {'worker':>7}" if busy else ""
    if len(args) == 2 and args[0] == "--against":
        best = beside("work.py", args[1], ROUNDS, ["--busy"] * busy)
        against_head = f" {'main*':>6} {'worker*':>7}" if busy else ""
        print(f"{'call':36} {'ms':>9} {'against':>9}  ratio{busy_head}{against_head}"
              f"   ({args[1]}; fastest of {ROUNDS} rounds{'; busy: ratios to alone, * against' if busy else ''})")
        mine, other = best["this build"], best["against"]
        for name in (name for name in mine if "|" not in name):
            line = f"{name:36} {mine[name]:9.1f} {other[name]:9.1f}  {mine[name] / other[name]:5.2f}"
            if busy:
                line += f" {busy_ratios(mine, name)} {busy_ratios(other, name)}"
            print(line)
        return
    import kelvanor as k

    print(f"{'call':36} {'ms':>9}{busy_head}   (fastest of {REPEATS}{'; busy: ratios to alone' if busy else ''})")
    figures = timings(k, busy, REPEATS)
    for name in (name for name in figures if "|" not in name):
        print(f"{name:36} {figures[name]:9.1f}" + (f" {busy_ratios(figures, name)}" if busy else ""))


if __name__ == "__main__":
    if sys.argv[1:2] == ["--child"]:
        child("--busy" in sys.argv)
    else:
        main()
