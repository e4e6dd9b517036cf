"""Cross-checks the box, capsule and cylinder pair tests against f64 geometry in NumPy.

Usage: pairs_crosscheck.py PROBE  (the vrell_pairs_probe executable)

Each record of the probe is a shape pair at a scale between 1e-3 and 1e3 and the answers of
one pair test at every level the processor runs. The levels must agree exactly on every pair.
Against the f64 reference, a pair counts only when its answer is clear by a margin: it stays
the same when the shapes are grown or shrunk by the margin; pairs nearer the boundary are
discarded. The reference answers are

  segments against boxes        the separating-axis test (box axes and their cross products
                                with the segment) on the box grown or shrunk by the margin
  rays and lines against boxes  slab clipping of the parameter range, on the same boxes
  segments against capsules     the closed-form segment-segment distance (interior critical
                                point, else the clamped projections on the four edges)
  capsules against boxes,       the least signed distance of the axis or path to the box or
  paths against cylinders,      cylinder, found by ternary search: the signed distance of a
  capsules against cylinders    convex solid is convex along a line
  cylinders against boxes,      dense samples of the cylinder's surface (with their covering
  cylinders and polytopes       radius added to the margin) against the signed distance of
                                the other shape, and the other shape's centre and corners

The steps before GJK answer apart, touching or open: apart must never be a clear touch,
touching never a clear miss. Every computation runs on all pairs of a kind at once.
"""
import subprocess
import sys

import numpy as np

LEVELS = ["scalar", "sse41", "avx", "avx2", "avx512"]
FLOATS = {
    "capsule_box": 22, "cylinder_box": 22, "segment_box": 21, "ray_box": 21, "line_box": 21,
    "segment_capsule": 13, "segment_cylinder": 13, "ray_cylinder": 13, "line_cylinder": 13,
    "cylinder_capsule": 14, "cylinder_cylinder": 14, "cylinder_polytope": 7 + 12 + 16 + 6,
}
# The kinds whose steps before GJK can accept a pair.
ACCEPTING = {"cylinder_capsule", "cylinder_box", "cylinder_polytope"}
# The margin, relative to the pair's largest coordinate or size: far above f32 rounding.
RELATIVE_MARGIN = 1e-5


def floats(words):
    return np.array([int(w, 16) for w in words], dtype=np.uint32).view(np.float32).astype(np.float64)


def dot(a, b):
    return (a * b).sum(axis=-1)


def norm(a):
    return np.sqrt(dot(a, a))


# Signed distances (negative inside) of points x (N, M, 3) to one solid per pair.

def sd_box(x, center, axes, h):
    """center (N, 3), axes (N, 3, 3) with a_k in row k, h (N, 3)."""
    q = np.abs(np.einsum("nmj,nkj->nmk", x - center[:, None], axes)) - h[:, None]
    return norm(np.maximum(q, 0.0)) + np.minimum(q.max(axis=-1), 0.0)


def sd_cylinder(x, p1, p2, r):
    axis = p2 - p1
    length = norm(axis)
    u = axis / length[:, None]
    w = x - p1[:, None]
    t = dot(w, u[:, None])
    radial = norm(w - t[..., None] * u[:, None])
    q = np.stack([radial - r[:, None], np.maximum(-t, t - length[:, None])], axis=-1)
    return norm(np.maximum(q, 0.0)) + np.minimum(q.max(axis=-1), 0.0)


def sd_planes_lower(x, normals, offsets):
    """The largest plane distance: the signed distance inside, a lower bound outside.
    normals (N, K, 3) of unit length, offsets (N, K)."""
    return (np.einsum("nmj,nkj->nmk", x, normals) - offsets[:, None]).max(axis=-1)


def least_along(f, lo, hi, iterations=120):
    """The least value on [lo, hi] of a convex function of one parameter, per pair."""
    lo, hi = lo.copy(), hi.copy()
    for _ in range(iterations):
        a = lo + (hi - lo) / 3
        b = hi - (hi - lo) / 3
        left = f(a) < f(b)
        hi = np.where(left, b, hi)
        lo = np.where(left, lo, a)
    return np.minimum(np.minimum(f(lo), f(hi)), f(0.5 * (lo + hi)))


def along(p, d):
    """The points p + s d for parameters s (N,), as (N, 1, 3)."""
    return lambda s: (p + s[:, None] * d)[:, None]


def path_window(p, d, s0, s1, center, reach):
    """A parameter range within [s0, s1] that holds the least distance of the path to a solid
    within `reach` of `center`: around the path's closest approach to the centre."""
    dd = dot(d, d)
    s_star = dot(center - p, d) / dd
    gap = norm(p + s_star[:, None] * d - center)
    w = 1.01 * (gap + 2 * reach) / np.sqrt(dd)
    return np.maximum(s0, s_star - w), np.minimum(s1, s_star + w)


def segment_segment_distance(p, d1, q, d2):
    """Least distance between p + s d1 and q + t d2, s and t in [0, 1]: the interior critical
    point when it lies in the square, and the clamped projections on its four edges."""
    r = p - q
    a, b, e = dot(d1, d1), dot(d1, d2), dot(d2, d2)
    c, f = dot(d1, r), dot(d2, r)
    det = a * e - b * b
    with np.errstate(all="ignore"):
        s_in = (b * f - c * e) / det
        t_in = (a * f - b * c) / det
    inside = (det > 1e-12 * a * e) & (s_in >= 0) & (s_in <= 1) & (t_in >= 0) & (t_in <= 1)
    candidates = [(np.where(inside, s_in, 0.0), np.where(inside, t_in, 0.0), inside)]
    for s in (0.0, 1.0):
        candidates.append((np.full_like(a, s), np.clip((f + b * s) / e, 0, 1), np.ones_like(inside)))
    for t in (0.0, 1.0):
        candidates.append((np.clip((b * t - c) / a, 0, 1), np.full_like(a, t), np.ones_like(inside)))
    best = np.full_like(a, np.inf)
    for s, t, valid in candidates:
        dist = norm(p + s[:, None] * d1 - q - t[:, None] * d2)
        best = np.where(valid, np.minimum(best, dist), best)
    return best


def segment_box_separated(p0, d, center, axes, h):
    """Separating-axis test of the segments p0 .. p0 + d and the boxes: the box axes and the
    cross products of the segment with them."""
    mid = p0 + 0.5 * d - center
    separated = np.zeros(len(p0), dtype=bool)
    for k in range(3):
        for n in (axes[:, k], np.cross(d, axes[:, k])):
            nn = norm(n)
            valid = nn > 1e-12 * (norm(d) + 1)
            n = n / np.where(valid, nn, 1.0)[:, None]
            box_reach = (np.abs(np.einsum("nkj,nj->nk", axes, n)) * h).sum(axis=-1)
            separated |= valid & (np.abs(dot(mid, n)) > box_reach + 0.5 * np.abs(dot(d, n)))
    return separated


def path_box_hit(p, d, s0, center, axes, h):
    """Slab clipping of p + s d, s in [s0, +inf), by the boxes."""
    lo, hi = np.full(len(p), s0), np.full(len(p), np.inf)
    hit = np.ones(len(p), dtype=bool)
    for k in range(3):
        o, v = dot(p - center, axes[:, k]), dot(d, axes[:, k])
        parallel = np.abs(v) < 1e-300
        hit &= ~(parallel & (np.abs(o) > h[:, k]))
        with np.errstate(all="ignore"):
            t1, t2 = (-h[:, k] - o) / v, (h[:, k] - o) / v
        lo = np.where(parallel, lo, np.maximum(lo, np.minimum(t1, t2)))
        hi = np.where(parallel, hi, np.minimum(hi, np.maximum(t1, t2)))
    return hit & (lo <= hi)


# The cylinder's surface sampled on a fixed pattern: side rings and cap discs.
N_THETA, N_Z, N_RHO = 96, 128, 16
_theta = np.linspace(0, 2 * np.pi, N_THETA, endpoint=False)
_side = np.stack(np.broadcast_arrays(np.linspace(0, 1, N_Z + 1)[:, None], 1.0, _theta[None]), -1).reshape(-1, 3)
_disc = np.stack(np.broadcast_arrays(0.0, np.linspace(0, 1, N_RHO + 1)[:, None], _theta[None]), -1).reshape(-1, 3)
PATTERN = np.concatenate([_side, _disc, _disc + [1.0, 0.0, 0.0]])  # (axial, radial, angle) fractions


def cylinder_surface(p1, p2, r, inset):
    """Points (N, M, 3) on the surfaces of the cylinders shrunk by `inset` (radius r - inset,
    caps moved in by inset), and the covering radius of the pattern on the unshrunk surface."""
    axis = p2 - p1
    length = norm(axis)
    u = axis / length[:, None]
    helper = np.where((np.abs(u[:, 0]) < 0.9)[:, None], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0])
    e1 = np.cross(u, helper)
    e1 /= norm(e1)[:, None]
    e2 = np.cross(u, e1)
    z, rho, theta = PATTERN[:, 0], PATTERN[:, 1], PATTERN[:, 2]
    along_axis = inset[:, None] + z[None] * (length - 2 * inset)[:, None]
    across = (r - inset)[:, None] * rho[None]
    points = (p1[:, None] + along_axis[..., None] * u[:, None] +
              (across * np.cos(theta))[..., None] * e1[:, None] + (across * np.sin(theta))[..., None] * e2[:, None])
    arc = 2 * np.pi * r / N_THETA
    cover = 0.5 * np.maximum(np.hypot(arc, length / N_Z), np.hypot(arc, r / N_RHO))
    return points, cover


def cylinder_vs_solid(p1, p2, r, sd_other, points, margin, chunk=48):
    """(clear touch, clear miss) of cylinders against convex solids given by their signed
    distance (a lower bound outside suffices) and some of their points (N, K, 3), the first one
    a centre, the others on their boundary."""
    touch, miss = np.zeros(len(p1), dtype=bool), np.zeros(len(p1), dtype=bool)
    for i in range(0, len(p1), chunk):
        sl = slice(i, i + chunk)
        a, b, rr, m = p1[sl], p2[sl], r[sl], margin[sl]
        inner, _ = cylinder_surface(a, b, rr, m)
        length = norm(b - a)
        fractions = np.linspace(0, 1, 65)[None] * (1 - 2 * m / length)[:, None] + (m / length)[:, None]
        axis_points = a[:, None] + fractions[..., None] * (b - a)[:, None]
        own = sd_cylinder(points[sl], a, b, rr)
        touch[sl] = ((sd_other(inner, sl).min(axis=1) <= -m) |
                     ((sd_other(axis_points, sl).min(axis=1) <= -m) & (rr > m)) | (own.min(axis=1) <= -m))
        surface, cover = cylinder_surface(a, b, rr, np.zeros_like(m))
        miss[sl] = (sd_other(surface, sl).min(axis=1) > cover + m) & (own[:, 0] > 0)
    return touch, miss


def box_points(center, axes, h):
    signs = np.array([[sx, sy, sz] for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)], dtype=np.float64)
    corners = center[:, None] + np.einsum("sk,nk,nkj->nsj", signs, h, axes)
    return np.concatenate([center[:, None], corners], axis=1)


def reference(kind, v):
    """(clear touch, clear miss) of every pair of one kind; v is (N, floats)."""
    margin = RELATIVE_MARGIN * np.abs(v).max(axis=1)
    if kind.endswith("_box"):
        center, axes, h = v[:, -15:-12], v[:, -12:-3].reshape(-1, 3, 3), v[:, -3:]
        if kind == "capsule_box":
            p1, p2, r = v[:, :3], v[:, 3:6], v[:, 6]
            least = least_along(lambda t: sd_box(along(p1, p2 - p1)(t), center, axes, h)[:, 0],
                                np.zeros(len(v)), np.ones(len(v))) - r
            return least <= -margin, least > margin
        if kind == "cylinder_box":
            p1, p2, r = v[:, :3], v[:, 3:6], v[:, 6]
            return cylinder_vs_solid(p1, p2, r, lambda x, sl: sd_box(x, center[sl], axes[sl], h[sl]),
                                     box_points(center, axes, h), margin)
        p, d = v[:, :3], v[:, 3:6]
        grown, shrunk = h + margin[:, None], h - margin[:, None]
        if kind == "segment_box":
            return (~segment_box_separated(p, d, center, axes, shrunk),
                    segment_box_separated(p, d, center, axes, grown))
        s0 = 0.0 if kind == "ray_box" else -np.inf
        return path_box_hit(p, d, s0, center, axes, shrunk), ~path_box_hit(p, d, s0, center, axes, grown)
    if kind == "segment_capsule":
        start, end, p1, p2, r = v[:, :3], v[:, 3:6], v[:, 6:9], v[:, 9:12], v[:, 12]
        dist = segment_segment_distance(start, end - start, p1, p2 - p1)
        return dist <= r - margin, dist > r + margin
    if kind in ("segment_cylinder", "ray_cylinder", "line_cylinder"):
        p, d, p1, p2, r = v[:, :3], v[:, 3:6], v[:, 6:9], v[:, 9:12], v[:, 12]
        s0, s1 = {"segment": (0.0, 1.0), "ray": (0.0, np.inf), "line": (-np.inf, np.inf)}[kind.split("_")[0]]
        lo, hi = path_window(p, d, s0, s1, 0.5 * (p1 + p2), 0.5 * norm(p2 - p1) + r)
        never = lo > hi  # the path never comes within the cylinder's bounding sphere
        hi = np.where(never, lo, hi)
        least = least_along(lambda s: sd_cylinder(along(p, d)(s), p1, p2, r)[:, 0], lo, hi)
        return (least <= -margin) & ~never, (least > margin) | never
    p1, p2, r = v[:, :3], v[:, 3:6], v[:, 6]
    if kind == "cylinder_capsule":
        q1, q2, rc = v[:, 7:10], v[:, 10:13], v[:, 13]
        least = least_along(lambda t: sd_cylinder(along(q1, q2 - q1)(t), p1, p2, r)[:, 0],
                            np.zeros(len(v)), np.ones(len(v))) - rc
        return least <= -margin, least > margin
    if kind == "cylinder_cylinder":
        q1, q2, rb = v[:, 7:10], v[:, 10:13], v[:, 13]
        points = np.stack([0.5 * (q1 + q2), q1, q2], axis=1)
        return cylinder_vs_solid(p1, p2, r, lambda x, sl: sd_cylinder(x, q1[sl], q2[sl], rb[sl]), points, margin)
    # cylinder_polytope: the tetrahedron's vertices and planes (the obb only shortens the test).
    vertices = v[:, 7:19].reshape(-1, 4, 3)
    planes = v[:, 19:35].reshape(-1, 4, 4)
    normals, offsets = planes[..., :3], planes[..., 3]
    points = np.concatenate([vertices.mean(axis=1, keepdims=True), vertices], axis=1)
    return cylinder_vs_solid(p1, p2, r, lambda x, sl: sd_planes_lower(x, normals[sl], offsets[sl]), points, margin)


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = []
    records = {}  # kind -> (values, answers, lines)
    ran = set()
    for line in out.splitlines():
        kind, *rest = line.split()
        split = rest.index("answers")
        values = floats(rest[:split])
        got = rest[split + 1:]
        if kind not in FLOATS or len(values) != FLOATS[kind] or len(got) != len(LEVELS):
            failures.append(f"malformed record: {line[:100]}")
            continue
        answers = {level: a for level, a in zip(LEVELS, got) if a != "-"}
        ran.update(answers)
        if len(set(answers.values())) != 1 or "!" in answers.values():
            failures.append(f"{kind}: the levels answer {answers}: {line[:200]}")
            continue
        entry = records.setdefault(kind, ([], [], []))
        entry[0].append(values), entry[1].append(answers["scalar"]), entry[2].append(line)
    tally = {}
    for kind, (values, answers, lines) in sorted(records.items()):
        touch, miss = reference(kind, np.array(values))
        t = tally[kind] = {}
        for i, answer in enumerate(answers):
            if touch[i] and miss[i]:
                failures.append(f"{kind}: the reference is both touching and apart: {lines[i][:200]}")
                continue
            clear = "touch" if touch[i] else ("miss" if miss[i] else "unclear")
            t[clear] = t.get(clear, 0) + 1
            t[answer] = t.get(answer, 0) + 1
            wrong = (touch[i] and answer in ("0", "a")) or (miss[i] and answer in ("1", "t"))
            if wrong:
                failures.append(f"{kind}: answer {answer}, reference {'touching' if touch[i] else 'apart'}: "
                                f"{lines[i][:200]}")
        total = len(answers)
        # Both clear answers must be common and the unclear ones rare; the steps before GJK
        # must reject (and, where they can, accept) a good share of the pairs.
        if min(t.get("touch", 0), t.get("miss", 0)) < total // 8:
            failures.append(f"{kind}: too few clear pairs of one answer: {t}")
        if t.get("unclear", 0) > total // 20:
            failures.append(f"{kind}: too many pairs near the boundary: {t}")
        if "o" in t and t.get("a", 0) < total // 4:
            failures.append(f"{kind}: the steps before GJK reject too little: {t}")
        if kind in ACCEPTING and t.get("t", 0) < total // 10:
            failures.append(f"{kind}: the steps before GJK accept too little: {t}")
    for f in failures[:20]:
        print("FAIL:", f)
    for kind, t in sorted(tally.items()):
        print(f"{kind}: {dict(sorted(t.items()))}")
    print(f"levels {sorted(ran)}, {len(failures)} failures")
    return 1 if failures or not tally else 0


if __name__ == "__main__":
    sys.exit(main())
