"""Where pairs decided by GJK switch from touching to apart, beside the float64 truth.

For random pairs of a cylinder or a convex polytope against a sphere, a capsule, a box, a
cylinder or a polytope, at sizes about 0.1, 1 and 10, the second shape is pushed along a random
direction and bisected to the last place where `a.collides(b)` is True. At that place and one
step on (the first place it is False) the signed distance of the two shapes as stored (their
float32 values) is measured in float64 from their support functions: the largest separation over
every direction u of min over B of u.x minus max over A of u.x, negative when they overlap (the
depth to push them apart), found on a lattice of 20 000 directions and refined. Prints, per size, the widest gap still reported touching and the
deepest overlap reported apart, absolute and relative to the size.

Run with the interpreter the test setup builds (`make bench-touch`).
"""
import math
import sys

import numpy as np
from scipy.optimize import minimize
from scipy.spatial.transform import Rotation

import kelvanor as k

PAIRS = 12  # per pair of kinds and size


def vec(v):
    return np.array(list(v), dtype=np.float64)


def support(shape):
    """max over the shape of u.x for unit rows u of U (or one u), in float64 from the stored
    values."""
    if isinstance(shape, k.Sphere):
        c, r = vec(shape.center), float(shape.radius)
        return lambda U: U @ c + r
    if isinstance(shape, (k.Capsule, k.Cylinder)):
        p, q, r = vec(shape.p1), vec(shape.p2), float(shape.radius)
        a = (q - p) / np.linalg.norm(q - p)
        if isinstance(shape, k.Capsule):
            return lambda U: np.maximum(U @ p, U @ q) + r
        return lambda U: np.maximum(U @ p, U @ q) + r * np.sqrt(np.maximum(0.0, 1.0 - (U @ a) ** 2))
    if isinstance(shape, k.Cuboid):
        c, axes, h = vec(shape.center), np.array([vec(a) for a in shape.axes]), vec(shape.half_extents)
        return lambda U: U @ c + np.abs(U @ axes.T) @ h
    pts = np.array([vec(v) for v in shape.vertices])
    return lambda U: (U @ pts.T).max(axis=-1)


# 20 000 directions spread evenly over the sphere (a Fibonacci lattice).
_I = np.arange(20_000) + 0.5
_POLAR, _AZIMUTH = np.arccos(1 - 2 * _I / _I.size), np.pi * (1 + 5 ** 0.5) * _I
DIRECTIONS = np.c_[np.cos(_AZIMUTH) * np.sin(_POLAR), np.sin(_AZIMUTH) * np.sin(_POLAR), np.cos(_POLAR)]


def signed_distance(a, b):
    """The largest separation over every direction: the best of the lattice's directions, each
    of the five best refined by Nelder-Mead."""
    ha, hb = support(a), support(b)

    def minus_gap(v):
        u = v / np.linalg.norm(v)
        return ha(u) + hb(-u)  # minus the separation along u

    coarse = ha(DIRECTIONS) + hb(-DIRECTIONS)
    starts = DIRECTIONS[np.argsort(coarse)[:5]]
    best = min(minimize(minus_gap, s, method="Nelder-Mead", options={"xatol": 1e-12, "fatol": 1e-15, "maxiter": 3000}).fun
               for s in starts)
    return -min(best, coarse.min())


def shape_of(kind, rng, s):
    rot = Rotation.random(random_state=rng).as_matrix()
    half, r = s * rng.uniform(0.3, 0.7), s * rng.uniform(0.1, 0.4)
    if kind == "sphere":
        return k.Sphere((0, 0, 0), r)
    if kind in ("capsule", "cylinder"):
        return (k.Capsule if kind == "capsule" else k.Cylinder)(tuple(-rot[2] * half), tuple(rot[2] * half), r)
    h = s * rng.uniform(0.2, 0.6, 3)
    if kind == "cuboid":
        return k.Cuboid((0, 0, 0), [tuple(x) for x in rot], tuple(h))
    corners = [tuple(rot.T @ (h * np.array([x, y, z]))) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    planes = [(tuple(sign * rot[i]), float(h[i])) for i in range(3) for sign in (1, -1)]
    return k.ConvexPolytope(planes, corners)


def switch(a, b0, u, s):
    """The last push of b0 along u that a finds touching and the first it does not."""
    lo, hi = 0.0, 8.0 * s
    at = lambda d: b0.translated(tuple(u * d))  # noqa: E731
    if not a.collides(at(lo)) or a.collides(at(hi)):
        return None
    for _ in range(80):
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if a.collides(at(mid)) else (lo, mid)
    return at(lo), at(hi)


def main():
    rng = np.random.default_rng(int(sys.argv[1]) if len(sys.argv) > 1 else 56)
    print(f"{'size':>5} {'pairs':>5} {'widest gap touching':>20} {'/ size':>9} {'deepest overlap apart':>22} {'/ size':>9}")
    for s in (0.1, 1.0, 10.0):
        gap, depth, n = -math.inf, math.inf, 0
        for first in ("cylinder", "polytope"):
            for second in ("sphere", "capsule", "cuboid", "cylinder", "polytope"):
                for _ in range(PAIRS):
                    a, b0 = shape_of(first, rng, s), shape_of(second, rng, s)
                    u = rng.normal(size=3)
                    u /= np.linalg.norm(u)
                    found = switch(a, b0, u, s)
                    if found is None:
                        continue
                    touching, apart = found
                    gap = max(gap, signed_distance(a, touching))
                    depth, n = min(depth, signed_distance(a, apart)), n + 1
        print(f"{s:5g} {n:5d} {gap:20.3g} {gap / s:9.2g} {-min(depth, 0):22.3g} {-min(depth, 0) / s:9.2g}")


if __name__ == "__main__":
    main()
