"""Cross-checks the convex-set layer against SciPy and NumPy geometry in float64.

Usage: convex_crosscheck.py PROBE  (the vrell_convex_probe executable)

- GJK: point sets (points, segments, box corners, hulls) against the linear programs below,
  spheres and capsules against closed-form point, segment and box distances and NNLS
  point-to-hull distances, cylinders against closed-form point distances and against
  inscribed and circumscribed polygonal prisms (dense rim samples).
- Hull pairs by linear programming (scipy.optimize.linprog): the L-infinity distance
  min |sum a_i x_i - sum b_j y_j| over convex weights x, y (0 when the hulls meet), and the
  depth max r such that the translations +-r e_k of B all keep the hulls meeting. Pairs are
  judged only away from contact: apart when the distance exceeds DELTA, touching when the
  depth exceeds DELTA; the rest are skipped.
- The box fit against NumPy's covariance and eigenvectors; polygon distances against NumPy
  point-in-polygon and edge distances (minimised along segments and lines); sweeps against
  scipy.spatial.ConvexHull of the vertices and their translates (facet by facet, and the
  volume of scipy.spatial.HalfspaceIntersection of the swept planes).
"""
import math
import subprocess
import sys

import numpy as np
from scipy.optimize import linprog, minimize_scalar, nnls
from scipy.spatial import ConvexHull, HalfspaceIntersection

DELTA = 2e-3
RIM = 96  # rim samples of a cylinder's caps

failures = []
counts = {}


def fail(what):
    failures.append(what)


def tally(key):
    counts[key] = counts.get(key, 0) + 1


def f32(word):
    return float(np.array([int(word, 16)], dtype=np.uint32).view(np.float32)[0])


class Reader:
    def __init__(self, tokens):
        self.t = tokens
        self.i = 0

    def word(self):
        w = self.t[self.i]
        self.i += 1
        return w

    def num(self):
        return f32(self.word())

    def vec(self, n=3):
        return np.array([self.num() for _ in range(n)])

    def points(self):
        n = int(self.word())
        return np.array([self.vec() for _ in range(n)]).reshape(n, 3)

    def shape(self):
        k = self.word()
        if k == "P":
            return {"kind": "P", "a": self.vec(), "margin": self.num()}
        if k == "S":
            return {"kind": "S", "a": self.vec(), "b": self.vec(), "margin": self.num()}
        if k == "B":
            c = self.vec()
            axes = np.array([self.vec() for _ in range(3)])
            return {"kind": "B", "c": c, "axes": axes, "h": self.vec(), "margin": 0.0}
        if k == "C":
            return {"kind": "C", "a": self.vec(), "b": self.vec(), "r": self.num(), "margin": 0.0}
        if k == "V":
            pts = self.points()
            return {"kind": "V", "pts": pts, "margin": self.num()}
        if k == "G":
            g = {"kind": "G", "c": self.vec(), "n": self.vec(), "u": self.vec(), "v": self.vec()}
            n2 = int(self.word())
            g["v2"] = np.array([self.vec(2) for _ in range(n2)]).reshape(n2, 2)
            g["v3"] = self.points()
            return g
        if k == "H":
            n = int(self.word())
            planes = np.array([self.vec(4) for _ in range(n)]).reshape(n, 4)
            return {"kind": "H", "planes": planes, "pts": self.points()}
        if k == "T":
            return {"kind": "T", "t": self.vec()}
        raise ValueError(f"unknown group {k}")


def groups(line):
    head, _, result = line.partition(" = ")
    parts = head.split(" | ")
    return parts[0].split(), [p.split() for p in parts[1:]], result.split()


# ---- geometry in float64 ----

def box_corners(s):
    c, ax, h = s["c"], s["axes"], s["h"]
    return np.array([c + i * h[0] * ax[0] + j * h[1] * ax[1] + k * h[2] * ax[2]
                     for i in (-1, 1) for j in (-1, 1) for k in (-1, 1)])


def frame(a, b):
    w = b - a
    e = w / np.linalg.norm(w)
    p = np.cross(e, [1.0, 0, 0] if abs(e[0]) < 0.9 else [0, 1.0, 0])
    p /= np.linalg.norm(p)
    return e, p, np.cross(e, p)


def cylinder_points(s, scale):
    """Rim samples of both caps, on a circle of radius r * scale."""
    e, p, q = frame(s["a"], s["b"])
    ang = np.linspace(0, 2 * math.pi, RIM, endpoint=False)
    ring = s["r"] * scale * (np.outer(np.cos(ang), p) + np.outer(np.sin(ang), q))
    return np.vstack([s["a"] + ring, s["b"] + ring])


def core_points(s, outer=False):
    k = s["kind"]
    if k == "P":
        return s["a"][None, :]
    if k == "S":
        return np.array([s["a"], s["b"]])
    if k == "B":
        return box_corners(s)
    if k == "C":
        return cylinder_points(s, 1.0 / math.cos(math.pi / RIM) if outer else 1.0)
    if k in ("V", "H"):
        return s["pts"]
    if k == "G":
        return s["v3"]
    raise ValueError(k)


def linf_distance(A, B):
    na, nb = len(A), len(B)
    c = np.zeros(na + nb + 1)
    c[-1] = 1
    rows, rhs = [], []
    for k in range(3):
        rows.append(np.concatenate([A[:, k], -B[:, k], [-1]]))
        rows.append(np.concatenate([-A[:, k], B[:, k], [-1]]))
        rhs += [0, 0]
    eq = [np.concatenate([np.ones(na), np.zeros(nb), [0]]), np.concatenate([np.zeros(na), np.ones(nb), [0]])]
    r = linprog(c, A_ub=rows, b_ub=rhs, A_eq=eq, b_eq=[1, 1], bounds=[(0, None)] * (na + nb + 1), method="highs")
    assert r.status == 0, r.message
    return r.fun


def depth(A, B):
    """Largest r with hull(A) and hull(B) + w meeting for every w = +-r e_k (-1 if they do not meet)."""
    na, nb = len(A), len(B)
    nv = 6 * (na + nb) + 1
    c = np.zeros(nv)
    c[-1] = -1
    eq, rhs = [], []
    for j in range(6):
        direction = np.zeros(3)
        direction[j // 2] = 1 if j % 2 == 0 else -1
        base = j * (na + nb)
        for k in range(3):
            row = np.zeros(nv)
            row[base:base + na] = A[:, k]
            row[base + na:base + na + nb] = -B[:, k]
            row[-1] = -direction[k]
            eq.append(row)
            rhs.append(0)
        row = np.zeros(nv)
        row[base:base + na] = 1
        eq.append(row), rhs.append(1)
        row = np.zeros(nv)
        row[base + na:base + na + nb] = 1
        eq.append(row), rhs.append(1)
    r = linprog(c, A_eq=eq, b_eq=rhs, bounds=[(0, None)] * (nv - 1) + [(0, 10)], method="highs")
    return -r.fun if r.status == 0 else -1.0


def hulls_verdict(A, B, outer_A=None, outer_B=None):
    """True (touch), False (apart) or None (too near contact to judge)."""
    oa = A if outer_A is None else outer_A
    ob = B if outer_B is None else outer_B
    if linf_distance(oa, ob) > DELTA:
        return False
    if depth(A, B) > DELTA:
        return True
    return None


def point_hull_distance(q, pts):
    w = 1e3
    M = np.vstack([pts.T, w * np.ones(len(pts))])
    lam, _ = nnls(M, np.concatenate([q, [w]]))
    return float(np.linalg.norm(pts.T @ lam - q))


def point_segment_distance(q, a, b):
    d = b - a
    dd = d @ d
    t = 0.0 if dd == 0 else min(max((q - a) @ d / dd, 0.0), 1.0)
    return float(np.linalg.norm(q - (a + t * d)))


def point_box_distance(q, s):
    local = s["axes"] @ (q - s["c"])
    excess = np.maximum(np.abs(local) - s["h"], 0)
    return float(np.linalg.norm(excess))


def point_cylinder_distance(q, s):
    w = s["b"] - s["a"]
    length = np.linalg.norm(w)
    e = w / length
    h = (q - s["a"]) @ e
    radial = np.linalg.norm((q - s["a"]) - h * e)
    axial = max(h - length, -h, 0.0)
    return math.hypot(max(radial - s["r"], 0.0), axial)


def along_segment_min(fun, a, b):
    r = minimize_scalar(lambda s: fun(a + s * (b - a)), bounds=(0, 1), method="bounded",
                        options={"xatol": 1e-9})
    return min(float(r.fun), fun(a), fun(b))


def core_distance_to(s, q):
    k = s["kind"]
    if k == "P":
        return float(np.linalg.norm(q - s["a"]))
    if k == "S":
        return point_segment_distance(q, s["a"], s["b"])
    if k == "B":
        return point_box_distance(q, s)
    if k == "C":
        return point_cylinder_distance(q, s)
    return point_hull_distance(q, s["pts"])


def box_sat(a, b):
    """Largest gap and smallest overlap over the 15 axes of two boxes."""
    axes = list(a["axes"]) + list(b["axes"])
    axes += [np.cross(x, y) for x in a["axes"] for y in b["axes"]]
    gap, overlap = -1e300, 1e300
    for ax in axes:
        n = np.linalg.norm(ax)
        if n < 1e-6:
            continue
        ax = ax / n
        ra = sum(abs(ax @ a["axes"][k]) * a["h"][k] for k in range(3))
        rb = sum(abs(ax @ b["axes"][k]) * b["h"][k] for k in range(3))
        sep = abs(ax @ (b["c"] - a["c"])) - ra - rb
        gap, overlap = max(gap, sep), min(overlap, -sep)
    return gap, overlap


def gjk_verdict(a, b):
    ka, kb = a["kind"], b["kind"]
    m = a["margin"] + b["margin"]
    if ka == "B" and kb == "B":
        gap, overlap = box_sat(a, b)
        return False if gap > DELTA else True if overlap > DELTA else None
    # A point or segment core (with any margin) against any core: an exact distance.
    for x, y in ((a, b), (b, a)):
        if x["kind"] == "P":
            d = core_distance_to(y, x["a"])
            break
        if x["kind"] == "S" and y["kind"] != "V" or x["kind"] == "S" and y["kind"] == "V":
            d = along_segment_min(lambda q: core_distance_to(y, q), x["a"], x["b"])
            break
    else:
        d = None
    if d is not None:
        return False if d > m + DELTA else True if d < m - DELTA else None
    # Hulls with margin 0 (boxes, cylinders, point sets).
    assert m == 0
    return hulls_verdict(core_points(a), core_points(b), core_points(a, True), core_points(b, True))


# ---- polygons ----

def polygon_frame_point(g, q):
    r = q - g["c"]
    return np.array([r @ g["u"], r @ g["v"]]), r @ g["n"]


def inside_margin(v2, p):
    """Signed distance of p inside the convex counter-clockwise polygon (negative outside)."""
    n = len(v2)
    best = 1e300
    for i in range(n):
        a, b = v2[i], v2[(i + 1) % n]
        e = b - a
        le = np.linalg.norm(e)
        if le == 0:
            continue
        inward = np.array([-e[1], e[0]]) / le
        best = min(best, (p - a) @ inward)
    return best


def edge_distance(v2, p):
    n = len(v2)
    best = 1e300
    for i in range(n):
        a, b = v2[i], v2[(i + 1) % n]
        e = b - a
        t = 0.0 if e @ e == 0 else min(max((p - a) @ e / (e @ e), 0.0), 1.0)
        best = min(best, float(np.linalg.norm(p - (a + t * e))))
    return best


def point_polygon_distance(g, q):
    p, h = polygon_frame_point(g, q)
    if inside_margin(g["v2"], p) >= 0:
        return abs(h)
    return math.hypot(h, edge_distance(g["v2"], p))


def check_close(got_sq, want, what, tol=2e-4):
    got = math.sqrt(max(got_sq, 0.0))
    if not abs(got - want) <= tol * (1 + want):
        fail(f"{what}: got {got}, reference {want}")


# ---- sweeps ----

def same_point_sets(a, b, tol):
    if len(a) != len(b):
        return False
    used = np.zeros(len(b), bool)
    for p in a:
        d = np.linalg.norm(b - p, axis=1)
        d[used] = np.inf
        j = int(np.argmin(d))
        if d[j] > tol:
            return False
        used[j] = True
    return True


def check_swept_polytope(planes, vertices, points, what, merged_allowed):
    """The planes hold every point and bound the hull of the points: every hull facet is one of
    the planes, or (where merged_allowed) was left out as within dot 0.9999 of a kept normal,
    which leaves the planes' body only slightly larger than the hull."""
    hull = ConvexHull(points)
    viol = (planes[:, :3] @ points.T - planes[:, 3:4]).max()
    if viol > 1e-4:
        fail(f"{what}: a swept point lies {viol} outside a plane")
    if not same_point_sets(vertices, points, 1e-5):
        fail(f"{what}: the vertices are not the points and their translates")
    lengths = np.linalg.norm(planes[:, :3], axis=1)
    units, offsets = planes[:, :3] / lengths[:, None], planes[:, 3] / lengths
    merged = False
    for eq in hull.equations:
        n, d = eq[:3], -eq[3]
        if (np.linalg.norm(units - n, axis=1) + np.abs(offsets - d) < 2e-4).any():
            continue
        if merged_allowed and (planes[:, :3] @ n).max() > 0.9999 - 1e-6:
            merged = True
            continue
        fail(f"{what}: the hull facet {n.tolist()}, {d} is missing")
    interior = points[hull.vertices].mean(axis=0)
    hs = HalfspaceIntersection(np.hstack([planes[:, :3], -planes[:, 3:4]]), interior)
    volume = ConvexHull(hs.intersections).volume
    # f32 planes of a thin body: the volume may move by about their offset error times the area.
    slack = 1e-4 * hull.volume + 1e-5 * hull.area
    if not (abs(volume - hull.volume) <= slack or merged and volume >= hull.volume - slack):
        fail(f"{what}: plane volume {volume}, hull volume {hull.volume}")
    tally(f"{what} with merged facets" if merged else f"{what} exact")


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    verdicts = {}
    for line in out.splitlines():
        head, parts, result = groups(line)
        tag = head[0]
        rd = [Reader(p) for p in parts]
        tally(tag)
        if tag == "gjk":
            a, b = rd[0].shape(), rd[1].shape()
            want = gjk_verdict(a, b)
            key = f"gjk {a['kind']}{'m' if a['margin'] else ''}-{b['kind']}{'m' if b['margin'] else ''}"
            verdicts.setdefault(key, {True: 0, False: 0, None: 0})[want] += 1
            if want is not None and (result[0] == "1") != want:
                fail(f"{key}: got {result[0]}, reference {int(want)}: {line[:200]}")
        elif tag == "fit":
            v = rd[0].shape()["pts"]
            r = Reader(result)
            c, axes, h = r.vec(), np.array([r.vec() for _ in range(3)]), r.vec()
            cov = np.cov(v.T, bias=True)
            w, vec = np.linalg.eigh(cov)
            scale = max(1.0, float(np.abs(v).max()))
            local = (v - c) @ axes.T
            if (np.abs(local) > h + 1e-5 * scale).any():
                fail(f"fit: a vertex outside the box by {(np.abs(local) - h).max()}")
            if (np.abs(local).max(axis=0) < h - 1e-5 * scale).any():
                fail("fit: the box is not tight")
            gaps = np.diff(w)
            if gaps.min() > 1e-2 * w.max():
                match = np.abs(axes @ vec)  # |cos| between fitted axes and eigenvectors
                if not (np.sort(match.max(axis=1)) > 1 - 1e-4).all() or len(set(match.argmax(axis=1))) != 3:
                    fail(f"fit: axes {axes.tolist()} are not the eigenvectors {vec.T.tolist()}")
                tally("fit axes compared")
        elif tag == "edge":
            g = rd[0].shape()
            p = rd[1].vec(2)
            check_close(f32(result[0]), edge_distance(g["v2"], p), "edge distance", 1e-5)
        elif tag == "segdist":
            g = rd[0].shape()
            a, d = rd[1].vec(), rd[1].vec()
            got = f32(result[0])
            if not d.any():
                p, _ = polygon_frame_point(g, a)
                m = inside_margin(g["v2"], p)
                if m > 1e-4 and got > 1e-10:  # the height of a point rounded into the plane
                    fail(f"in-plane point {m} inside the polygon at distance {got}")
                if m < -1e-4:
                    check_close(got, edge_distance(g["v2"], p), "in-plane point outside")
                tally("inside checked" if m > 1e-4 else "outside checked" if m < -1e-4 else "boundary")
            else:
                check_close(got, along_segment_min(lambda q: point_polygon_distance(g, q), a, a + d), "segment distance")
        elif tag == "linedist":
            g = rd[0].shape()
            o, d, s0, s1 = rd[1].vec(), rd[1].vec(), rd[1].num(), rd[1].num()
            lo, hi = max(s0, -1e3), min(s1, 1e3)
            want = along_segment_min(lambda q: point_polygon_distance(g, q), o + lo * d, o + hi * d)
            check_close(f32(result[0]), want, f"line distance over [{s0}, {s1}]")
        elif tag in ("polybox", "polypoly", "polypolytope", "facesep"):
            a, b = rd[0].shape(), rd[1].shape()
            want = hulls_verdict(core_points(a), core_points(b))
            verdicts.setdefault(tag, {True: 0, False: 0, None: 0})[want] += 1
            got = result[0] == "1"
            if tag == "facesep":
                if got and want is True:
                    fail(f"facesep: separated, but the hulls meet: {line[:200]}")
            elif want is not None and got != want:
                fail(f"{tag}: got {int(got)}, reference {int(want)}: {line[:200]}")
        elif tag == "planesep":
            h, q = rd[0].shape(), rd[1].shape()
            n, dd = h["planes"][:, :3], h["planes"][:, 3]
            got = result[0] == "1"
            # The definition, in float64, away from the boundary of each plane's test.
            if q["kind"] == "P":
                value = n @ q["a"] - dd - q["margin"]
            elif q["kind"] == "S":
                value = np.minimum(n @ q["a"], n @ q["b"]) - dd - q["margin"]
            else:
                e = sum(np.abs(n @ q["axes"][k]) * q["h"][k] for k in range(3))
                value = n @ q["c"] - e - dd
            if value.max() > DELTA and not got or value.max() < -DELTA and got:
                fail(f"planesep {q['kind']}: got {int(got)}, largest margin {value.max()}")
            # Separation proves the shape apart from the polytope's hull.
            if got:
                if q["kind"] == "B":
                    touching = depth(box_corners(q), h["pts"]) > DELTA
                elif q["kind"] == "P":
                    touching = point_hull_distance(q["a"], h["pts"]) < q["margin"] - DELTA
                else:
                    touching = along_segment_min(lambda x: point_hull_distance(x, h["pts"]), q["a"], q["b"]) < q["margin"] - DELTA
                if touching:
                    fail(f"planesep {q['kind']}: separated, but the shape reaches the hull")
            verdicts.setdefault(f"planesep {q['kind']}{'m' if q.get('margin') else ''}", {True: 0, False: 0, None: 0})[got] += 1
        elif tag == "planepolytope":
            h = rd[0].shape()
            plane = rd[1].vec(4)
            m = (h["pts"] @ plane[:3]).min() - plane[3]
            if abs(m) > DELTA and (result[0] == "1") != (m < 0):
                fail(f"planepolytope: got {result[0]}, least vertex margin {m}")
        elif tag == "sweeph":
            h, t = rd[0].shape(), rd[1].shape()["t"]
            res = Reader(result).shape()
            pts = np.vstack([h["pts"], h["pts"] + t])
            check_swept_polytope(res["planes"], res["pts"], pts, "polytope sweep", True)
        elif tag == "sweepg":
            g, t = rd[0].shape(), rd[1].shape()["t"]
            res = Reader(result).shape()
            if res["kind"] == "G":
                p2 = np.vstack([g["v2"], g["v2"] + [t @ g["u"], t @ g["v"]]])
                hull = ConvexHull(p2)
                if not same_point_sets(res["v2"], p2[hull.vertices], 1e-5):
                    fail(f"in-plane sweep: corners {res['v2'].tolist()}, hull {p2[hull.vertices].tolist()}")
                tally("in-plane sweep checked")
            else:
                pts = np.vstack([g["v3"], g["v3"] + t])
                check_swept_polytope(res["planes"], res["pts"], pts, "polygon prism", False)
        else:
            fail(f"unknown record {tag}")
    # Every comparison must have seen both answers often enough to prove something.
    # Cores without margin that are points or segments meet only on a set of measure zero, and
    # a separation test proves only apartness: those need the apart answer alone.
    for key, v in sorted(verdicts.items()):
        one_sided = key == "facesep" or any(part in ("P", "S") for part in key.split()[-1].split("-"))
        if v[False] < 15 or (v[True] < 15 and not one_sided):
            fail(f"{key}: too few of one answer {v}")
    for f in failures[:25]:
        print("FAIL:", f)
    print("records:", dict(sorted(counts.items())))
    print("verdicts (touch, apart, skipped):", {k: (v[True], v[False], v[None]) for k, v in sorted(verdicts.items())})
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
