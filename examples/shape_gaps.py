"""Signed gaps between shapes in NumPy float32, vectorised over many shapes at once: the
independent reference that the arm scene and the collider benchmark compare kelvanor with.

A gap g is positive when the two shapes are apart and at most their distance; it is zero or
negative when they touch, and then -g is at most the distance either would have to move to part
them. So g <= 0 means "touches", and an answer with |g| > eps cannot change under errors smaller
than eps: that is what "away from the boundary" means in the benchmark.

Arrays broadcast over leading axes; a point or vector is a trailing axis of 3, a box's axes a
trailing (3, 3) whose rows are its unit axes.
"""
import numpy as np

F = np.float32
GOLDEN_STEPS = 18  # brackets the minimum to 0.618^18 < 2.2e-4 of a segment's parameter range


def dot(a, b):
    return (a[..., 0] * b[..., 0] + a[..., 1] * b[..., 1]) + a[..., 2] * b[..., 2]


def norm(a):
    return np.sqrt(dot(a, a))


def outside_inside(e):
    """The signed distance from excesses e over the faces of a product of intervals and discs: the
    length of the positive part outside, the largest (negative) excess inside."""
    return np.sqrt(np.sum(np.maximum(e, F(0)) ** 2, axis=-1)) + np.minimum(e.max(axis=-1), F(0))


def point_segment_distance(p, a, b):
    ab = b - a
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.clip(np.nan_to_num(dot(p - a, ab) / dot(ab, ab)), F(0), F(1))
    return norm(p - (a + t[..., None] * ab))


def segment_segment_distance(p1, q1, p2, q2):
    """The closest points of two segments by the clamped closed form (both parameters in [0, 1])."""
    d1, d2, r = q1 - p1, q2 - p2, p1 - p2
    a, e, f, c, b = dot(d1, d1), dot(d2, d2), dot(d2, r), dot(d1, r), dot(d1, d2)
    tiny = F(1e-12)
    with np.errstate(divide="ignore", invalid="ignore"):
        denom = a * e - b * b
        s = np.where(denom > tiny * a * e, np.clip((b * f - c * e) / denom, F(0), F(1)), F(0))
        s = np.where(e > tiny, s, np.clip(-c / a, F(0), F(1)))  # the second segment a point
        s = np.where(a > tiny, s, F(0))  # the first segment a point
        t = np.where(e > tiny, (b * s + f) / e, F(0))
        s = np.where(t < 0, np.clip(-c / a, F(0), F(1)), np.where(t > 1, np.clip((b - c) / a, F(0), F(1)), s))
        s = np.where(a > tiny, s, F(0))
        t = np.clip(t, F(0), F(1))
    return norm((p1 + s[..., None] * d1) - (p2 + t[..., None] * d2))


def box_local(p, center, axes):
    """p in the frame of a box (its centre at the origin, its axes along x, y, z)."""
    return np.einsum("...ij,...j->...i", axes, p - center)


def box_local_sd(q, h):
    """Signed distance of local points q from the box of half extents h: negative inside."""
    return outside_inside(np.abs(q) - h)


def box_sd(p, center, axes, h):
    return box_local_sd(box_local(p, center, axes), h)


def cylinder_sd(p, a, b, radius):
    """Signed distance from the flat-capped cylinder of axis a-b."""
    u = b - a
    length = norm(u)
    axial = dot(p - a, u) / length
    radial = norm((p - a) - (axial / length)[..., None] * u)
    return outside_inside(np.stack([radial - radius, np.abs(axial - F(0.5) * length) - F(0.5) * length], axis=-1))


def segment_box_gap(a, b, center, axes, h):
    """Least signed distance of a segment from a box. Outside, the squared distance along the
    segment is a convex piecewise quadratic whose half derivative is piecewise linear between the
    parameters where a coordinate crosses a face: its zero is found between two of those. A
    segment that enters the box gets the deepest of those parameters and the midpoints between."""
    o, u = box_local(a, center, axes), np.einsum("...ij,...j->...i", axes, b - a)
    hb = np.broadcast_to(h, o.shape)
    with np.errstate(divide="ignore", invalid="ignore"):
        cross = np.concatenate([(hb - o) / u, (-hb - o) / u], axis=-1)
    zero = np.zeros(o.shape[:-1] + (1,), dtype=F)
    ts = np.sort(np.concatenate([zero, zero + F(1), np.clip(np.nan_to_num(cross), F(0), F(1))], axis=-1), axis=-1)
    x = o[..., None, :] + ts[..., :, None] * u[..., None, :]
    e = x - np.clip(x, -hb[..., None, :], hb[..., None, :])
    slope = dot(e, u[..., None, :])
    rising = slope >= 0
    j = rising.argmax(axis=-1)  # the first candidate where the slope is not negative
    lo = np.maximum(j - 1, 0)
    t0, t1 = np.take_along_axis(ts, lo[..., None], -1)[..., 0], np.take_along_axis(ts, j[..., None], -1)[..., 0]
    g0, g1 = np.take_along_axis(slope, lo[..., None], -1)[..., 0], np.take_along_axis(slope, j[..., None], -1)[..., 0]
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.where(j > 0, t0 - g0 * (t1 - t0) / (g1 - g0), F(0))
    t = np.where(rising.any(axis=-1), t, F(1))  # still falling at the end
    xs = o + t[..., None] * u
    outside = norm(xs - np.clip(xs, -hb, hb))
    mids = np.concatenate([ts, F(0.5) * (ts[..., 1:] + ts[..., :-1])], axis=-1)
    deepest = box_local_sd(o[..., None, :] + mids[..., :, None] * u[..., None, :], hb[..., None, :]).min(axis=-1)
    return np.where(outside > 0, outside, np.minimum(deepest, F(0)))


def segment_min(sd, a, b, steps=GOLDEN_STEPS):
    """A lower bound of min over the segment a-b of the convex function sd (1-Lipschitz): golden
    section search, the best value found less the most the bracket can still hide."""
    u = b - a
    lo, hi = np.zeros(a.shape[:-1], dtype=F), np.ones(a.shape[:-1], dtype=F)
    k = F((np.sqrt(5.0) - 1.0) / 2.0)
    m1, m2 = hi - k * (hi - lo), lo + k * (hi - lo)
    f1, f2 = sd(a + m1[..., None] * u), sd(a + m2[..., None] * u)
    for _ in range(steps):
        left = f1 <= f2
        lo, hi = np.where(left, lo, m1), np.where(left, m2, hi)
        m_new = np.where(left, hi - k * (hi - lo), lo + k * (hi - lo))
        f_new = sd(a + m_new[..., None] * u)
        m1, m2 = np.where(left, m_new, m2), np.where(left, m1, m_new)
        f1, f2 = np.where(left, f_new, f2), np.where(left, f1, f_new)
    return np.minimum(f1, f2) - (hi - lo) * norm(u)


def box_box_gap(c1, ax1, h1, c2, ax2, h2):
    """Separating-axis test of two boxes over their 15 axes (parallel edge pairs skipped): the
    largest separation, which is the distance's lower bound apart and minus the penetration
    depth when they overlap."""
    lead = np.broadcast_shapes(ax1.shape[:-2], ax2.shape[:-2])
    ax1, ax2 = np.broadcast_to(ax1, lead + (3, 3)), np.broadcast_to(ax2, lead + (3, 3))
    edges = np.cross(ax1[..., :, None, :], ax2[..., None, :, :]).reshape(lead + (9, 3))
    cand = np.concatenate([ax1, ax2, edges], axis=-2)
    length = norm(cand)
    with np.errstate(divide="ignore", invalid="ignore"):
        axis = cand / length[..., None]
    r1 = (np.abs(np.einsum("...kj,...aj->...ak", ax1, axis)) * h1[..., None, :]).sum(axis=-1)
    r2 = (np.abs(np.einsum("...kj,...aj->...ak", ax2, axis)) * h2[..., None, :]).sum(axis=-1)
    sep = np.abs(dot(axis, (c2 - c1)[..., None, :])) - r1 - r2
    return np.where(length > F(1e-6), sep, F(-np.inf)).max(axis=-1)


def box_plane_gap(center, axes, h, normal, d):
    """Height of a box's lowest corner above the solid half-space dot(normal, x) <= d."""
    return (dot(normal, center) - (np.abs(dot(axes, normal[..., None, :])) * h).sum(axis=-1)) - d


def upright_box_cylinder_gap(center, yaw_axes, h, base, height, radius):
    """A box turned about z only against a cylinder along z from `base` up by `height`: both are
    an outline in the xy-plane times a z-interval, so they touch when both parts do."""
    z_gap = np.abs(center[..., 2] - (base[..., 2] + F(0.5) * height)) - (h[..., 2] + F(0.5) * height)
    q = box_local(base, center, yaw_axes)
    return np.maximum(z_gap, outside_inside(np.abs(q[..., :2]) - h[..., :2]) - radius)


def upright_cylinders_gap(base1, height1, radius1, base2, height2, radius2):
    """Two cylinders along z."""
    z_gap = np.abs((base1[..., 2] + F(0.5) * height1) - (base2[..., 2] + F(0.5) * height2)) - F(0.5) * (
        height1 + height2)
    d = base1[..., :2] - base2[..., :2]
    return np.maximum(z_gap, np.sqrt(d[..., 0] * d[..., 0] + d[..., 1] * d[..., 1]) - (radius1 + radius2))


def box_cylinder_touch(center, axes, h, a, b, radius):
    """One box against one cylinder of any pose (exact, not vectorised): the part of the box
    between the cylinder's end planes, seen along the axis, must reach the axis' disc. That part
    is the hull of the corners between the planes and of the edges' crossings with them."""
    u = (b - a) / norm(b - a)
    v = np.cross(u, [1, 0, 0] if abs(u[0]) < 0.9 else [0, 1, 0]).astype(F)
    v /= norm(v)
    frame = np.stack([v, np.cross(u, v), u])
    signs = np.array([[x, y, z] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], dtype=F)
    corners = (center + (signs * h) @ axes - a) @ frame.T
    top = norm(b - a)
    pts = [c for c in corners if 0 <= c[2] <= top]
    for i in range(8):
        for j in range(i + 1, 8):
            if np.count_nonzero(signs[i] != signs[j]) != 1:
                continue
            p, q = corners[i], corners[j]
            for level in (0, top):
                if (p[2] - level) * (q[2] - level) < 0:
                    pts.append(p + (level - p[2]) / (q[2] - p[2]) * (q - p))
    if not pts:
        return False
    flat = np.array(pts, dtype=F)[:, :2]
    first, second = np.triu_indices(len(flat), 1)
    p, q = flat[first], flat[second]
    pq = q - p
    with np.errstate(divide="ignore", invalid="ignore"):
        s = np.clip(np.nan_to_num(-(p * pq).sum(1) / (pq * pq).sum(1)), 0, 1)
    if np.sqrt(((p + s[:, None] * pq) ** 2).sum(1)).min() <= radius:
        return True
    # The axis inside the outline: on the inner side of every line through two points that has
    # all the points on one side.
    turn = pq[:, None, 0] * (flat[None, :, 1] - p[:, None, 1]) - pq[:, None, 1] * (flat[None, :, 0] - p[:, None, 0])
    axis = pq[:, 0] * -p[:, 1] - pq[:, 1] * -p[:, 0]
    outer = ((turn >= 0).all(1) & (axis < 0)) | ((turn <= 0).all(1) & (axis > 0))
    return bool(np.abs(turn).max() > 0 and not outer.any())
