"""What a collider's changes cost, per call in microseconds, in one run: its five whole-collider
maps (`translated`, `rotated_mat`, `rotated_quat`, `transformed`, `scaled`), building it
(`from_any` of its members), one `add` to it (onto a copy made outside the timing), and its
memory (the C heap's growth while ten copies of it are held, over ten).

Its memory at HELD_SIZES members besides, each size in a fresh child interpreter: the bytes a
member of the collider that `from_any` makes (the heap's growth while it is held, less what stays
after it is freed, over the member count), and what the process still holds on the heap once the
collider is freed (beside the heap before it was made; the members' Python objects live
throughout).

The colliders hold N mixed members spread in a cube whose edge grows with the cube root of N, in
equal shares spheres, capsules, cuboids, cylinders and segments, and one member in fifty a convex
polygon and one in fifty a polytope (a box of eight corners); the last
collider holds a cloud of 20 000 points spread in a unit cube beside 100 members.

Timings: each row's fastest of REPEATS loops (as many calls as take about 10 ms, at most LOOP).
With `--against DIR...`, each DIR a folder holding another build of the module, the rows run in
child interpreters in turns, round by round, this build and each DIR, and the table gives each and
its ratio to this build's.

UPKEEP_SIZES (default 100,1000,10000,100000) sets the member counts, HELD_SIZES (default
10000,100000,1000000) those of the memory rows. Run with the interpreter the test setup builds
(`make bench-upkeep`).
"""
import json
import os
import ctypes
import sys
import time

import numpy as np

import timing

SIZES = tuple(int(x) for x in os.environ.get("UPKEEP_SIZES", "100,1000,10000,100000").split(","))
HELD_SIZES = tuple(int(x) for x in os.environ.get("HELD_SIZES", "10000,100000,1000000").split(","))
LOOP = 1000
REPEATS = 5
ROUNDS = 3
CLOUD = 20_000


def t(v):
    return tuple(float(x) for x in v)


def members(k, n, seed=5):
    """n mixed members in a cube of edge n ** (1/3) (about one member per unit volume)."""
    rng = np.random.default_rng(seed)
    edge = n ** (1 / 3)
    centres = rng.uniform(0, edge, (n, 3))
    dirs = rng.normal(size=(n, 3))
    dirs /= np.linalg.norm(dirs, axis=1, keepdims=True)
    out = []
    for i, (c, d) in enumerate(zip(centres, dirs)):
        if i % 50 == 1:
            out.append(k.ConvexPolygon(t(c), (0.0, 0.0, 1.0), [(-0.1, -0.1), (0.1, -0.1), (0.1, 0.1), (-0.1, 0.1)]))
            continue
        if i % 50 == 2:
            corners = [t(c + s) for s in np.array([(x, y, z) for x in (-.1, .1) for y in (-.1, .1) for z in (-.1, .1)])]
            planes = [((1.0, 0.0, 0.0), float(c[0] + .1)), ((-1.0, 0.0, 0.0), float(.1 - c[0])),
                      ((0.0, 1.0, 0.0), float(c[1] + .1)), ((0.0, -1.0, 0.0), float(.1 - c[1])),
                      ((0.0, 0.0, 1.0), float(c[2] + .1)), ((0.0, 0.0, -1.0), float(.1 - c[2]))]
            out.append(k.ConvexPolytope(planes, corners))
            continue
        kind = i % 5
        if kind == 0:
            out.append(k.Sphere(t(c), 0.1))
        elif kind == 1:
            out.append(k.Capsule(t(c - d * 0.1), t(c + d * 0.1), 0.05))
        elif kind == 2:
            out.append(k.Cuboid(t(c), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.1, 0.05, 0.08)))
        elif kind == 3:
            out.append(k.Cylinder(t(c - d * 0.1), t(c + d * 0.1), 0.05))
        else:
            out.append(k.LineSegment(t(c - d * 0.1), t(c + d * 0.1)))
    return out


def scenes(k):
    out = [(f"{n:,} members", members(k, n)) for n in SIZES]
    rng = np.random.default_rng(7)
    cloud = k.Pointcloud.from_numpy(rng.uniform(0.0, 1.0, (CLOUD, 3)), point_radius=0.005, r_range=(0.0, 0.03))
    out.append((f"cloud of {CLOUD:,} + 100", members(k, 100) + [cloud]))
    return out


def rows(k):
    q = k.Quat.from_axis_angle((0.0, 0.6, 0.8), 0.3)
    m = k.Mat3.from_quat(q)
    a = k.Affine3.from_rotation_translation(q, (1.0, 2.0, 3.0))
    extra = k.Capsule((0.5, 0.5, 0.5), (0.6, 0.5, 0.5), 0.01)
    out = []
    for label, shapes in scenes(k):
        c = k.Collider.from_any(shapes)
        out += [
            (f"{label}: translated", lambda c=c: c.translated((1.0, 2.0, 3.0))),
            (f"{label}: rotated_mat", lambda c=c: c.rotated_mat(m)),
            (f"{label}: rotated_quat", lambda c=c: c.rotated_quat(q)),
            (f"{label}: transformed", lambda c=c: c.transformed(a)),
            (f"{label}: scaled", lambda c=c: c.scaled(1.5)),
            (f"{label}: from_any", lambda s=shapes: k.Collider.from_any(s)),
            (f"{label}: add", (lambda c=c: add_timed(c, extra)), True),
            (f"{label}: bytes", (lambda c=c: memory(c)), True),
        ]
    return out


def add_timed(c, extra):
    """Microseconds of one add onto fresh copies of c (the copies made outside the timing)."""
    best = float("inf")
    for _ in range(REPEATS):
        copies = [c.translated((0.0, 0.0, 0.0)) for _ in range(20)]
        start = time.perf_counter()
        for x in copies:
            x.add(extra)
        best = min(best, (time.perf_counter() - start) / len(copies))
    return best * 1e6


class _Mallinfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


_libc = ctypes.CDLL(None)
_libc.mallinfo2.restype = _Mallinfo2


def heap_bytes():
    """The bytes the C heap has handed out and not taken back (mallinfo2: in use in the arenas plus
    mapped blocks), which holds every native record."""
    m = _libc.mallinfo2()
    return m.uordblks + m.hblkhd


def memory(c):
    """Bytes a copy of c holds on the C heap, over ten copies."""
    before = heap_bytes()
    held = [c.translated((0.0, 0.0, 0.0)) for _ in range(10)]
    grown = heap_bytes() - before
    del held
    return grown / 10


def held(n):
    """The memory rows of a collider of n members, in a fresh interpreter: bytes a member and what
    stays on the heap after it is freed."""
    import gc
    import kelvanor as k

    shapes = members(k, n)
    gc.collect()
    before = heap_bytes()
    c = k.Collider.from_any(shapes)
    held_with = heap_bytes()
    del c
    gc.collect()
    after = heap_bytes()
    return {f"{n:,} members: bytes a member": (held_with - after) / n,
            f"{n:,} members: MB held after free": (after - before) / 1e6}


def measure(row):
    name, call, *direct = row
    return call() if direct else timing.per_call(call, LOOP, REPEATS)


def child():
    import kelvanor as k

    print(json.dumps({row[0]: measure(row) for row in rows(k)}))


def print_rows(best, sides):
    names = list(best["this build"])
    print(f"{'row':44} " + " ".join(f"{s[-20:]:>20}" for s in sides) + "".join(f"  {'ratio':>7}" for _ in sides[1:]))
    for name in names:
        mine = best[sides[0]][name]
        cells = " ".join(f"{best[s][name]:>20,.2f}" for s in sides)
        ratios = "".join(f"  {mine / best[s][name]:7.2f}" if best[s][name] else f"  {'-':>7}" for s in sides[1:])
        print(f"{name:44} {cells}{ratios}")


def main():
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    envs = timing.builds(sys.argv[1:])
    here = os.path.dirname(os.path.abspath(__file__))
    best = timing.in_turns([os.path.join(here, "upkeep.py"), "--child"], envs, ROUNDS)
    sides = list(envs)
    print(f"microseconds per call (bytes per copy on the bytes rows): the least of {ROUNDS} rounds"
          + (" in turns" if len(envs) > 1 else ""))
    print_rows(best, sides)
    memory_rows = {side: {} for side in sides}
    for n in HELD_SIZES:
        for side, rows in timing.in_turns([os.path.join(here, "upkeep.py"), "--held", str(n)], envs, 1).items():
            memory_rows[side].update(rows)
    print()
    print("memory of the collider from_any makes, each size in a fresh interpreter")
    print_rows(memory_rows, sides)


if __name__ == "__main__":
    if sys.argv[1:] == ["--child"]:
        child()
    elif sys.argv[1:2] == ["--held"]:
        print(json.dumps(held(int(sys.argv[2]))))
    else:
        main()
