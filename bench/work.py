"""Long native calls timed whole, in one run: a point search tree's build, a cloud's and a
collider's `scaled`, a polytope's and a collider's sweep, and a cloud's state decoded. These are
the calls whose work polls for signals (and lets other threads collect garbage) about once a
millisecond. Each figure is the fastest of several repeats, in ms a call.

With `--against DIR`, DIR a folder holding another build of the module (for example
`pip install --no-deps --no-build-isolation --target DIR .` at an earlier commit), the rows run
in two child interpreters in turns, round by round, one importing this build and one the build
in DIR, and the table gives both and their ratio: the cost of a change to those calls against
the build without it, both seeing the same state of the machine.

Run with the interpreter the test setup builds (`make bench-work`).
"""
import json
import os
import sys

import numpy as np

import timing
from timing import fastest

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


def child():
    import kelvanor as k

    print(json.dumps({name: fastest(call, 1) * 1e3 for name, call in rows(k)}))


def in_turns(against):
    """Each row's fastest time over the rounds, for this build and the one in `against`."""
    here = os.path.dirname(os.path.abspath(__file__))
    envs = {"this build": dict(os.environ), "against": dict(os.environ, PYTHONPATH=os.path.abspath(against))}
    return timing.in_turns([os.path.join(here, "work.py"), "--child"], envs, ROUNDS)


def main():
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    if len(sys.argv) == 3 and sys.argv[1] == "--against":
        best = in_turns(sys.argv[2])
        print(f"{'call':36} {'ms':>9} {'against':>9}  ratio   ({sys.argv[2]}; fastest of {ROUNDS} rounds)")
        for name, ms in best["this build"].items():
            other = best["against"][name]
            print(f"{name:36} {ms:9.1f} {other:9.1f}  {ms / other:5.2f}")
        return
    import kelvanor as k

    print(f"{'call':36} {'ms':>9}   (fastest of {REPEATS})")
    for name, call in rows(k):
        print(f"{name:36} {fastest(call, REPEATS) * 1e3:9.1f}")


if __name__ == "__main__":
    if sys.argv[1:] == ["--child"]:
        child()
    else:
        main()
