"""The walks over a caller's items, in instructions per call under valgrind's callgrind, which
counts the same whatever the machine's load: each row's walk collected alone (inclusive of what
it calls), the mean of CALLS calls after one, in this build and in each `--against DIR` (a folder
holding another build of the module).

The rows: Polyline of a list of 200 000 points (the curves' point list), Pointcloud of a list of
the first 100 000 of them with r_range=(0, 0.01) (the point list up to the tree's limit; the
tree's build is not counted), and Collider.from_any of a list of 10 000 shapes, spheres,
capsules and boxes in turns (the collider converter, the members' adds included).

Run with the interpreter the test setup builds (`make bench-walks`).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

import timing

CALLS = 5


def rows(k):
    """(name, the walk's function as callgrind's --toggle-collect names it, call)."""
    points = np.random.default_rng(1).uniform(-1, 1, (200000, 3)).tolist()
    cloud_points = points[:100000]
    shapes = []
    for i, p in enumerate(points[:10000]):
        q = (p[0] + 0.01, p[1], p[2])
        shapes.append([k.Sphere(p, 0.01), k.Capsule(p, q, 0.01),
                       k.Cuboid(p, [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.01, 0.01, 0.01))][i % 3])
    return [
        ("Polyline(list), 200 000 points", "kv::curve_class::read_points(*", lambda: k.Polyline(points)),
        ("Pointcloud(list), 100 000 points", "kv::read_points_3d(*", lambda: k.Pointcloud(cloud_points, (0.0, 0.01))),
        ("Collider.from_any(list), 10 000", "kv::extract_collider(*", lambda: k.Collider.from_any(shapes)),
    ]


def child(row):
    """Under callgrind: the row's call once, a dump, CALLS calls, a dump named for the row."""
    import kelvanor as k

    def dump(label):
        subprocess.run(["callgrind_control", "-d", label, str(os.getpid())], check=True, capture_output=True)

    _, _, call = rows(k)[row]
    call()
    dump("warm")
    for _ in range(CALLS):
        call()
    dump("counted")


def count(env, row, function):
    """Instructions per call inside `function` of one row, in the build `env` imports."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect={function}", f"--callgrind-out-file={out}",
                        sys.executable, os.path.abspath(__file__), "--child", str(row)],
                       env=dict(env, PYTHONHASHSEED="0"), check=True, capture_output=True)
        for name in os.listdir(d):
            lines = open(os.path.join(d, name)).read().splitlines()
            if "desc: Trigger: dump counted" in lines:
                return int(next(line for line in lines if line.startswith("summary:")).split()[1]) / CALLS
    raise RuntimeError(f"no dump of row {row}")


def main():
    args = sys.argv[1:]
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(args)
    import kelvanor as k
    table = rows(k)
    print(f"instructions per call inside the walk (callgrind, the mean of {CALLS} after one)")
    sides = list(envs)
    print(f"{'row':34} " + " ".join(f"{s[-24:]:>24}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
    for row, (name, function, _) in enumerate(table):
        counts = [count(envs[s], row, function) for s in sides]
        ratios = "".join(f"  {counts[0] / c:7.4f}" for c in counts[1:])
        print(f"{name:34} " + " ".join(f"{c:>24,.0f}" for c in counts) + ratios)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--child"]:
        child(int(sys.argv[2]))
    else:
        main()
