"""Per-call cost of the curve classes beside the built-in C-call floor and beside SciPy answering
the same question, in one run.

Run with the interpreter the test setup builds (`make bench-curves`). Prints ns per call, the
median of several repeats; the floor is math.hypot(x, y), a C function of two floats.
"""
import math
import statistics
import sys
import timeit
import warnings

import numpy as np
from scipy.integrate import quad
from scipy.interpolate import BPoly, CubicHermiteSpline
from scipy.optimize import brentq

import kelvanor as k

REPEATS = 5


def ns_per_call(stmt, g, budget=0.2):
    timer = timeit.Timer(stmt, globals=g)
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= budget / REPEATS or number >= 1 << 22:
            break
        number *= 4 if elapsed < budget / (REPEATS * 20) else 2
    runs = timer.repeat(repeat=REPEATS, number=number)
    return statistics.median(runs) / number * 1e9


def references(P, kind):
    """SciPy's answer to point, length and t_at_distance for the same curve (f64)."""
    n = len(P)
    if kind == "bezier":
        b = BPoly(P[:, None, :], [0.0, 1.0])
        pos, d1, knots, upper = b, b.derivative(), None, 1.0
    else:
        idx = np.arange(n)
        tangents = (P[np.minimum(idx + 1, n - 1)] - P[np.maximum(idx - 1, 0)]) / 2
        h = CubicHermiteSpline(np.arange(n, dtype=float), P, tangents)
        # quad's breakpoint list is capped: the knots only while there are few of them
        pos, d1, knots, upper = h, h.derivative(), (list(range(1, n - 1)) if n <= 50 else None), float(n - 1)

    def speed(u):
        v = d1(u)
        return math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])

    def length():
        return quad(speed, 0, upper, points=knots, limit=max(50, 2 * n))[0]

    total = length()

    def t_at_distance(s):
        return brentq(lambda x: quad(speed, 0, x, limit=max(50, 2 * n))[0] - s, 0, upper, xtol=1e-7) / upper

    return pos, length, t_at_distance, total


def main():
    warnings.simplefilter("ignore")  # quad's accuracy notes on the long splines
    rng = np.random.default_rng(1)
    curves = []
    for n in (10, 1000):
        P = np.cumsum(rng.uniform(-1, 1, (n, 3)), axis=0).astype(np.float32).astype(float)
        curves.append((f"Spline {n}", k.Spline(P.tolist()), P, "spline"))
    P4 = rng.uniform(-1, 1, (4, 3)).astype(np.float32).astype(float)
    curves.append(("CubicBezier", k.CubicBezier(*P4.tolist()), P4, "bezier"))
    for n in (10, 1000):
        P = np.cumsum(rng.uniform(-1, 1, (n, 3)), axis=0).astype(np.float32).astype(float)
        curves.append((f"Polyline {n}", k.Polyline(P.tolist()), P, None))

    floor = ns_per_call("math.hypot(x, y)", dict(math=math, x=1.0, y=2.0))
    print(f"Python {sys.version.split()[0]}, GIL {'on' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'off'}")
    print(f"floor: math.hypot(x, y) {floor:.1f} ns")
    print(f"{'curve':13} {'call':15} {'ns/call':>11} {'x floor':>8} {'SciPy ns':>12} {'SciPy call':30}")
    for name, c, P, kind in curves:
        q = (P.mean(axis=0) + 0.5).tolist()
        g = dict(c=c, q=q, half=c.length() / 2)
        rows = [("point(t)", "c.point(0.37)"), ("length()", "c.length()"), ("nearest(q)", "c.nearest(q)"),
                ("t_at_distance", "c.t_at_distance(half)")]
        theirs = {}
        if kind:
            pos, length, t_at, total = references(P, kind)
            u = 0.37 if kind == "bezier" else 0.37 * (len(P) - 1)
            gs = dict(pos=pos, length=length, t_at=t_at, u=u, half=total / 2)
            theirs = {"point(t)": ("pos(u)", gs, type(pos).__name__ + ".__call__"),
                      "length()": ("length()", gs, "quad of the speed")}
            if len(P) <= 10:
                theirs["t_at_distance"] = ("t_at(half)", gs, "brentq over quad")
        for label, stmt in rows:
            ns = ns_per_call(stmt, g)
            ref = theirs.get(label)
            ref_ns = f"{ns_per_call(ref[0], ref[1], budget=0.5):12.0f}" if ref else f"{'':12}"
            print(f"{name:13} {label:15} {ns:11.1f} {ns / floor:8.1f} {ref_ns} {ref[2] if ref else ''}")


if __name__ == "__main__":
    main()
