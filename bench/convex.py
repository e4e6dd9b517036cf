"""Per-call cost of `collides` with a large convex polytope, in one run.

A shape class reads an exact ConvexPolytope or ConvexPolygon argument in place, so a call costs
the same for 8 and for 1000 vertices when the test itself stops early (here: the capsule's
bounding sphere misses the polytope's box). The rows beside them read the same polytope from a
plain object, which builds a record (its lists converted and its box fitted) on every call, and
the C floor is a built-in call with one argument.

Run with the interpreter the test setup builds (`make bench-convex`). Prints ns per call, the
median of several repeats.
"""
import statistics
import sys
import timeit
import types

import numpy as np

import kelvanor as k

REPEATS = 7


def ns_per_call(stmt, g, number=100_000):
    runs = timeit.Timer(stmt, globals=g).repeat(repeat=REPEATS, number=number)
    return statistics.median(runs) / number * 1e9


def sphere_points(n, rng):
    p = rng.normal(size=(n, 3))
    return (p / np.linalg.norm(p, axis=1)[:, None]).tolist()


def main():
    rng = np.random.default_rng(0)
    cube = [((1.0, 0, 0), 1.0), ((-1.0, 0, 0), 1.0), ((0, 1.0, 0), 1.0), ((0, -1.0, 0), 1.0), ((0, 0, 1.0), 1.0),
            ((0, 0, -1.0), 1.0)]
    small = k.ConvexPolytope(cube, [(x, y, z) for x in (-1.0, 1.0) for y in (-1.0, 1.0) for z in (-1.0, 1.0)])
    big = k.ConvexPolytope(cube, sphere_points(1000, rng))
    plain = types.SimpleNamespace(planes=big.planes, vertices=big.vertices)
    far = k.Capsule((10.0, 0, 0), (10.0, 0, 2.0), 0.5)
    near = k.Capsule((0.5, 0, 0), (0.5, 0, 2.0), 0.25)  # p1 inside every plane: accepted after the planes
    g = dict(small=small, big=big, plain=plain, far=far, near=near, c=complex(1, 2), math=__import__("math"),
             x=1.0, y=2.0)
    rows = [
        ("C floor: math.hypot(x, y)", "math.hypot(x, y)"),
        ("C floor: c.conjugate()", "c.conjugate()"),
        ("far capsule.collides(8 vertices)", "far.collides(small)"),
        ("far capsule.collides(1000 vertices)", "far.collides(big)"),
        ("near capsule.collides(8 vertices)", "near.collides(small)"),
        ("near capsule.collides(1000 vertices)", "near.collides(big)"),
        ("8 vertices.collides(far capsule)", "small.collides(far)"),
        ("1000 vertices.collides(far capsule)", "big.collides(far)"),
        ("1000 vertices.collides(near capsule)", "big.collides(near)"),
    ]
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    print(f"{'call':44} {'ns/call':>10}")
    for name, stmt in rows:
        print(f"{name:44} {ns_per_call(stmt, g):10.1f}")
    # A plain object is converted on every call: its lists read and the box fitted.
    label = "far capsule.collides(plain, 1000 vertices)"
    print(f"{label:44} {ns_per_call('far.collides(plain)', g, number=2_000):10.1f}")

if __name__ == "__main__":
    main()
