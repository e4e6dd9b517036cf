"""ConvexPolytope and ConvexPolygon as values: constructors and their errors, properties, text
forms, abs_diff_eq, the five maps against a NumPy float32 replay of the stated arithmetic (every
field bit for bit), the bounding volumes, the pickle states and the dataclass look-alike."""
import collections
import dataclasses
import math
import pickle
import types

import numpy as np
import pytest

from kelvanor import (Affine3, ConvexPolygon, ConvexPolytope, Cuboid, Mat3, Quat, Sphere, Vec3)

F = np.float32
nan, inf = math.nan, math.inf
PRE = "pickle decode failed: "
IDENTITY_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
CUBE_PLANES = [((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0), ((0, 0, 1), 1.0),
               ((0, 0, -1), 1.0)]
CUBE_VERTICES = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
SQUARE = [[0, 0], [1, 0], [1, 1], [0, 1]]


def f32(v):
    return float(F(v))


def state_of(obj):
    args, kwargs = obj.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    return kwargs["__pickle_state__"]


def fields(obj):
    """Every field of the record, read from its pickle state (floats are f32 widened exactly)."""
    return pickle.loads(state_of(obj))


def notes(exc):
    return getattr(exc, "__notes__", None)


def v32(v):
    with np.errstate(over="ignore"):
        return np.asarray(v, dtype=np.float64).astype(F)


def bits(values):
    """The f32 bit patterns of a nested value, NaN as one token."""
    flat = np.ravel(np.asarray(values, dtype=np.float64)).astype(F)
    return ["nan" if np.isnan(x) else x.tobytes() for x in flat]


def same_fields(got, want):
    assert list(got) == list(want)
    for key in want:
        if isinstance(want[key], dict):
            same_fields(got[key], want[key])
        elif isinstance(want[key], (bool, np.bool_)):
            assert got[key] == want[key], key
        else:
            assert bits(flat(got[key])) == bits(flat(want[key])), key


def flat(value):
    if isinstance(value, (list, tuple)):
        return [x for item in value for x in flat(item)]
    if isinstance(value, np.ndarray):
        return [float(x) for x in value.ravel()]
    return [float(value)]


def random_polytope(rng, n=12):
    """The hull of random points as planes and vertices (planes from SciPy's hull facets)."""
    from scipy.spatial import ConvexHull
    pts = rng.normal(size=(n, 3)) * rng.uniform(0.5, 3, 3) + rng.uniform(-5, 5, 3)
    hull = ConvexHull(pts)
    planes = [(tuple(eq[:3]), float(-eq[3])) for eq in hull.equations]
    return ConvexPolytope(planes, pts[hull.vertices].tolist())


def random_polygon(rng, n=6):
    angles = np.sort(rng.uniform(0, 2 * np.pi, n))
    vertices = np.c_[np.cos(angles), np.sin(angles)] * rng.uniform(0.5, 3, 2)
    frame = np.linalg.qr(rng.normal(size=(3, 3)))[0] * rng.uniform(0.5, 2)
    return ConvexPolygon.with_axes(rng.uniform(-5, 5, 3).tolist(), frame[:, 2].tolist(), frame[:, 0].tolist(),
                                   frame[:, 1].tolist(), vertices.tolist())


# ---- the f32 replay ---------------------------------------------------------------------------

def dot(a, b):
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]


def cross(a, b):
    return np.array([a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]], dtype=F)


def apply(cols, v):
    return (cols[0] * v[0] + cols[1] * v[1]) + cols[2] * v[2]


def rotate(q, v):
    b, w = q[:3], q[3]
    return (b * (F(2) * dot(b, v)) + v * (w * w - dot(b, b))) + cross(b, v) * (F(2) * w)


def aligned_of(axes):
    return bool(axes[0][1] == 0 and axes[0][2] == 0 and axes[1][0] == 0 and axes[1][2] == 0 and axes[2][0] == 0
                and axes[2][1] == 0)


def covered(vertices, c, axes, h):
    """The half extents after a motion: while the axes are orthonormal up to the rounding of many
    motions (every singular value s with |s^2 - 1| <= 2^-10), each grows to the farthest vertex
    along its axis, measured from the centre in f32."""
    a = np.array(axes, dtype=np.float64)
    if not np.abs(a @ a.T - np.eye(3)).sum(axis=1).max() <= 2.0 ** -10:
        return h
    h = h.copy()
    for v in vertices:
        d = v - c
        for i in range(3):
            h[i] = max(h[i], abs(dot(d, axes[i])))
    return h


def polytope_image(rec, how, arg):
    """The stated image of a polytope record (its pickled dict) under one map."""
    planes = [(v32(n), F(d)) for n, d in rec["planes"]]
    vertices = [v32(v) for v in rec["vertices"]]
    box = rec["obb"]
    c, axes, h = v32(box["center"]), [v32(a) for a in box["axes"]], v32(box["half_extents"])
    aligned = box["axis_aligned"]
    if how == "scaled":
        planes = [(n, arg * d) for n, d in planes]
        vertices = [v * arg for v in vertices]
        c, h = c * arg, h * arg
    elif how == "translated":
        planes = [(n, d + dot(n, arg)) for n, d in planes]
        vertices = [v + arg for v in vertices]
        c = c + arg
    else:
        if how == "rotated_quat":
            direction = point = lambda v: rotate(arg, v)
            planes = [(direction(n), d) for n, d in planes]
        else:
            cols, t = arg
            direction = lambda v: apply(cols, v)
            if how == "rotated_mat":
                point = direction
                planes = [(direction(n), d) for n, d in planes]
            else:
                point = lambda v: apply(cols, v) + t
                planes = [(direction(n), dot(direction(n), t) + d) for n, d in planes]
        vertices = [point(v) for v in vertices]
        c, axes = point(c), [direction(a) for a in axes]
        aligned = aligned_of(axes)
    if how != "scaled":
        h = covered(vertices, c, axes, h)
    return {"planes": [(n, d) for n, d in planes], "vertices": vertices,
            "obb": {"center": c, "axes": axes, "half_extents": h, "axis_aligned": aligned}}


def polygon_edges(vertices):
    normals, offsets = [], []
    for i, a in enumerate(vertices):
        b = vertices[(i + 1) % len(vertices)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = np.sqrt(dy * dy + dx * dx)
        n = np.array([dy / length, -dx / length], dtype=F)
        normals.append(n)
        offsets.append(n[0] * a[0] + n[1] * a[1])
    return normals, offsets


def polygon_corners(c, u, v, vertices):
    corners = [(x * u + c) + y * v for x, y in vertices]
    radii = [np.sqrt(y * y + x * x) for x, y in vertices]
    return corners, max([r for r in radii if not np.isnan(r)], default=F(0))


def polygon_image(rec, how, arg):
    r = {k: [v32(x) for x in rec[k]] if isinstance(rec[k], list) else v32(rec[k]) for k in rec}
    if how == "scaled":
        r["vertices_2d"] = [v * arg for v in r["vertices_2d"]]
        r["edge_normals_2d"], r["edge_offsets_2d"] = polygon_edges(r["vertices_2d"])
        r["vertices_3d"], r["bounding_radius"] = polygon_corners(r["center"], r["u_axis"], r["v_axis"],
                                                                 r["vertices_2d"])
        return r
    if how == "translated":
        r["center"] = r["center"] + arg
        r["vertices_3d"] = [p + arg for p in r["vertices_3d"]]
        return r
    if how == "rotated_quat":
        point = direction = lambda v: rotate(arg, v)
    else:
        cols, t = arg
        direction = lambda v: apply(cols, v)
        point = (lambda v: apply(cols, v) + t) if how == "transformed" else direction
    r["center"] = point(r["center"])
    for key in ("normal", "u_axis", "v_axis"):
        r[key] = direction(r[key])
    r["vertices_3d"] = [point(p) for p in r["vertices_3d"]]
    return r


# ---- construction -----------------------------------------------------------------------------

def test_polytope_from_planes_and_vertices():
    p = ConvexPolytope(CUBE_PLANES, CUBE_VERTICES)
    assert repr(p) == "ConvexPolytope(planes: 6, vertices: 8)"
    assert p.planes == [([float(x) for x in n], d) for n, d in CUBE_PLANES]
    assert type(p.planes[0]) is tuple and type(p.planes[0][0]) is list and type(p.planes[0][1]) is float
    assert p.vertices == [list(map(float, v)) for v in CUBE_VERTICES] and type(p.vertices[0]) is list
    assert p.planes is not p.planes
    # The box is fitted to the vertices and holds them.
    box = p.obb()
    for v in CUBE_VERTICES:
        w = np.array(v) - np.array(box.center)
        assert all(abs(np.dot(np.array(a), w)) <= h + 1e-6 for a, h in zip(box.axes, box.half_extents))
    # The properties build the same polytope again, box included.
    assert state_of(ConvexPolytope(p.planes, p.vertices)) == state_of(p)
    # Numbers are narrowed to f32; tuples of planes, tuple subclasses and any sequence of vertices
    # are read.
    Entry = collections.namedtuple("Entry", "normal d")
    q = ConvexPolytope((Entry((0, 0.1, 1), 0.1),), np.array([[0.1, 0, 0]]))
    assert q.planes == [([0.0, f32(0.1), 1.0], f32(0.1))] and q.vertices == [[f32(0.1), 0.0, 0.0]]
    # No planes and no vertices: the identity box at the origin without extent.
    empty = ConvexPolytope([], [])
    assert repr(empty) == "ConvexPolytope(planes: 0, vertices: 0)"
    assert fields(empty)["obb"] == {"center": (0.0, 0.0, 0.0), "axes": ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)),
                                    "half_extents": (0.0, 0.0, 0.0), "axis_aligned": True}
    assert (empty.broadphase().center, empty.broadphase().radius) == (Vec3(0, 0, 0), 0.0)


def test_with_obb_keeps_the_given_box():
    box = Cuboid((5, 5, 5), ((0, 1, 0), (-1, 0, 0), (0, 0, 1)), (0.1, 0.2, 0.3))
    q = ConvexPolytope.with_obb(CUBE_PLANES, CUBE_VERTICES, box)
    assert q.obb().abs_diff_eq(box, 0) and fields(q)["obb"] == fields(box)
    assert q.planes == ConvexPolytope(CUBE_PLANES, CUBE_VERTICES).planes
    # Any object a cuboid converter reads serves as the box.
    like = types.SimpleNamespace(center=(1, 2, 3), half_extents=(1, 1, 1), axes=IDENTITY_AXES)
    assert fields(ConvexPolytope.with_obb([], [], like))["obb"]["center"] == (1.0, 2.0, 3.0)
    # A box whose flag disagrees with its axes (read so from a state) gets the flag of its axes.
    flagged = Cuboid(__pickle_state__=pickle.dumps({"center": (0, 0, 0), "axes": ((0, 1, 0), (-1, 0, 0), (0, 0, 1)),
                                                    "half_extents": (1, 1, 1), "axis_aligned": True}))
    assert fields(ConvexPolytope.with_obb([], [], flagged))["obb"]["axis_aligned"] is False
    with pytest.raises(TypeError):
        ConvexPolytope.with_obb(CUBE_PLANES, CUBE_VERTICES)
    with pytest.raises(AttributeError) as info:
        ConvexPolytope.with_obb(CUBE_PLANES, CUBE_VERTICES, Sphere((0, 0, 0), 1))
    assert notes(info.value) == ["while processing 'obb'"]


@pytest.mark.parametrize("call, exc, text, note", [
    (lambda: ConvexPolytope(), ValueError, "ConvexPolytope requires planes, vertices arguments", None),
    (lambda: ConvexPolytope([((0, 0, 1), 1)], None), ValueError, "ConvexPolytope requires planes, vertices arguments",
     None),
    (lambda: ConvexPolytope(None, []), ValueError, "ConvexPolytope requires planes, vertices arguments", None),
    (lambda: ConvexPolytope([[(0, 0, 1), 1]], []), TypeError, "'list' object is not an instance of 'tuple'",
     "planes"),
    (lambda: ConvexPolytope([((0, 0), 1)], []), ValueError, "expected a sequence of length 3 (got 2)", "planes"),
    (lambda: ConvexPolytope([((0, 0, 1, 0), 1)], []), ValueError, "expected a sequence of length 3 (got 4)",
     "planes"),
    (lambda: ConvexPolytope([((0, 0, 1),)], []), ValueError, "expected tuple of length 2, but got tuple of length 1",
     "planes"),
    (lambda: ConvexPolytope([((0, 0, 1), "1")], []), TypeError, "must be real number, not str", "planes"),
    (lambda: ConvexPolytope("planes", []), TypeError, "a str cannot be read as a list", "planes"),
    (lambda: ConvexPolytope(5, []), TypeError, "'int' object is not an instance of 'Sequence'", "planes"),
    (lambda: ConvexPolytope([], [(0, 0)]), ValueError, "expected a sequence of length 3 (got 2)", "vertices"),
    (lambda: ConvexPolytope([], "abc"), TypeError, "a str cannot be read as a list", "vertices"),
    (lambda: ConvexPolytope([], (v for v in [(0, 0, 0)])), TypeError,
     "'generator' object is not an instance of 'Sequence'", "vertices"),
    # The arguments are converted even when a state is given.
    (lambda: ConvexPolytope("planes", [], __pickle_state__=state_of(ConvexPolytope([], []))), TypeError,
     "a str cannot be read as a list", "planes"),
])
def test_polytope_argument_errors(call, exc, text, note):
    with pytest.raises(exc) as info:
        call()
    assert text in str(info.value)
    assert notes(info.value) == ([f"while processing '{note}'"] if note else None)


def test_polygon_frames_and_winding():
    g = ConvexPolygon((1, 2, 3), (0, 0, 1), SQUARE)
    assert (g.u_axis, g.v_axis, g.normal, g.center) == (Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(1, 2, 3))
    assert repr(g) == "ConvexPolygon(center: [1, 2, 3], normal: [0, 0, 1], vertices: 4)"
    r = fields(g)
    assert r["vertices_3d"][1] == (0.0, 2.0, 3.0)  # vertex (1, 0) at center + (-1, 0, 0)
    # The counter-clockwise square is kept, with its outward edge normals, offsets and radius.
    assert g.vertices_2d == [[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [0.0, 1.0]] and type(g.vertices_2d[0]) is list
    assert r["edge_normals_2d"] == [(0.0, -1.0), (1.0, 0.0), (0.0, 1.0), (-1.0, 0.0)]
    assert r["edge_offsets_2d"] == [0.0, 1.0, 1.0, 0.0] and r["bounding_radius"] == f32(math.sqrt(2))
    # A clockwise list is stored reversed.
    cw = ConvexPolygon((0, 0, 0), (0, 0, 1), [[0, 0], [0, 1], [1, 1], [1, 0]])
    assert cw.vertices_2d == [[1.0, 0.0], [1.0, 1.0], [0.0, 1.0], [0.0, 0.0]]
    # Normals along y take the other reference axis; v is as long as the normal.
    up = ConvexPolygon((0, 0, 0), (0, 1, 0), SQUARE)
    assert (up.u_axis, up.v_axis) == (Vec3(0, 0, -1), Vec3(1, 0, 0))
    assert ConvexPolygon((0, 0, 0), (0, 2, 0), SQUARE).v_axis == Vec3(2, 0, 0)
    # with_axes keeps the axes as given.
    long = ConvexPolygon.with_axes((1, 1, 1), (0, 0, 1), (2, 0, 0), (0, 1, 0), [[1, 0], [0, 1], [0, 0]])
    assert fields(long)["vertices_3d"][0] == (3.0, 1.0, 1.0) and long.u_axis == Vec3(2, 0, 0)
    # No corners: no edges, radius 0, an empty box at the centre.
    none = ConvexPolygon((1, 2, 3), (0, 0, 1), [])
    assert fields(none)["vertices_3d"] == [] and fields(none)["edge_normals_2d"] == []
    assert none.broadphase().radius == 0 and none.aabb().center == Vec3(1, 2, 3)
    assert none.aabb().half_extents == [0.0, 0.0, 0.0]
    # A degenerate normal gives NaN axes, not an error.
    for normal in [(0, 0, 0), (0, 0.5, 0)]:
        assert all(math.isnan(x) for x in ConvexPolygon((0, 0, 0), normal, SQUARE).u_axis)


@pytest.mark.parametrize("call, exc, text, note", [
    (lambda: ConvexPolygon(), ValueError, "ConvexPolygon requires center, normal, vertices_2d arguments", None),
    (lambda: ConvexPolygon((0, 0, 0), (0, 0, 1)), ValueError,
     "ConvexPolygon requires center, normal, vertices_2d arguments", None),
    (lambda: ConvexPolygon((0, 0), (0, 0, 1), SQUARE), AttributeError, "x", "center"),
    (lambda: ConvexPolygon((0, 0, 0), "n", SQUARE), AttributeError, "x", "normal"),
    (lambda: ConvexPolygon((0, 0, 0), (0, 0, 1), "abc"), TypeError, "a str cannot be read as a list", "vertices_2d"),
    (lambda: ConvexPolygon((0, 0, 0), (0, 0, 1), [[0, 0, 0]]), ValueError, "expected a sequence of length 2 (got 3)",
     "vertices_2d"),
    (lambda: ConvexPolygon.with_axes((0, 0, 0), (0, 0, 1), (1, 0, 0), None, SQUARE), AttributeError, "x", "v_axis"),
    (lambda: ConvexPolygon((0, 0, 0), (0, 0, 1), 7, __pickle_state__=b""), TypeError,
     "'int' object is not an instance of 'Sequence'", "vertices_2d"),
])
def test_polygon_argument_errors(call, exc, text, note):
    with pytest.raises(exc) as info:
        call()
    assert text in str(info.value)
    assert notes(info.value) == ([f"while processing '{note}'"] if note else None)


# ---- comparison -------------------------------------------------------------------------------

def test_polytope_abs_diff_eq():
    p = ConvexPolytope(CUBE_PLANES, CUBE_VERTICES)
    assert p.abs_diff_eq(p, 0) and not p.abs_diff_eq(p, -1e-9)
    # Any object with planes and vertices, its box fitted.
    assert p.abs_diff_eq(types.SimpleNamespace(planes=CUBE_PLANES, vertices=CUBE_VERTICES), 0)
    assert not p.abs_diff_eq(ConvexPolytope(CUBE_PLANES, CUBE_VERTICES[:7]), 1e9)
    assert not p.abs_diff_eq(ConvexPolytope(CUBE_PLANES[:5], CUBE_VERTICES), 1e9)
    moved = CUBE_VERTICES[:7] + [(1, 1, 1.001)]
    near = ConvexPolytope.with_obb(CUBE_PLANES, moved, p.obb())
    assert not p.abs_diff_eq(near, 1e-4) and p.abs_diff_eq(near, 2e-3)
    shifted = ConvexPolytope.with_obb(CUBE_PLANES, CUBE_VERTICES, p.obb().translated((0, 0, 1e-3)))
    assert not p.abs_diff_eq(shifted, 1e-4) and p.abs_diff_eq(shifted, 2e-3)
    offset = ConvexPolytope.with_obb(CUBE_PLANES[:5] + [((0, 0, -1), 1.001)], CUBE_VERTICES, p.obb())
    assert not p.abs_diff_eq(offset, 1e-4) and p.abs_diff_eq(offset, 2e-3)
    with_nan = ConvexPolytope(CUBE_PLANES, CUBE_VERTICES[:7] + [(1, 1, nan)])
    assert not with_nan.abs_diff_eq(with_nan, inf)
    with pytest.raises(AttributeError) as info:
        p.abs_diff_eq(types.SimpleNamespace(vertices=[]), 0)
    assert notes(info.value) == ["while processing 'rhs'"]
    with pytest.raises(TypeError) as info:
        p.abs_diff_eq(p, "0")
    assert notes(info.value) == ["while processing 'max_abs_diff'"]


def test_polygon_abs_diff_eq():
    g = ConvexPolygon((1, 2, 3), (0, 0, 1), SQUARE)
    assert g.abs_diff_eq(g, 0) and not g.abs_diff_eq(g, -1e-9)
    assert not g.abs_diff_eq(ConvexPolygon((1, 2, 3), (0, 0, 1), SQUARE[:3]), 1e9)
    assert not g.abs_diff_eq(g.translated((0, 1e-3, 0)), 1e-4) and g.abs_diff_eq(g.translated((0, 1e-3, 0)), 2e-3)
    # Another object is built from its frame and corners, a clockwise list made counter-clockwise.
    like = types.SimpleNamespace(center=(1, 2, 3), normal=(0, 0, 1), u_axis=(-1, 0, 0), v_axis=Vec3(0, 1, 0),
                                 vertices_2d=SQUARE[::-1])
    assert g.abs_diff_eq(like, 0)
    # The derived fields are not compared.
    stale = fields(g)
    stale["bounding_radius"] = 99.0
    assert g.abs_diff_eq(ConvexPolygon(__pickle_state__=pickle.dumps(stale)), 0)
    with_nan = ConvexPolygon((1, 2, nan), (0, 0, 1), SQUARE)
    assert not with_nan.abs_diff_eq(with_nan, inf)


# ---- the maps ---------------------------------------------------------------------------------

def map_cases(rng, obj):
    factor = float(rng.choice([rng.uniform(-3, 3), 0.0, -1.0]))
    offset = rng.uniform(-5, 5, 3)
    cols = rng.uniform(-2, 2, (3, 3))
    quat = rng.uniform(-1.5, 1.5, 4)
    mat = Mat3.from_cols_array(cols.ravel().tolist())
    affine = Affine3.from_cols_array(cols.ravel().tolist() + offset.tolist())
    return [
        ("scaled", obj.scaled(factor), F(factor)),
        ("translated", obj.translated(offset.tolist()), v32(offset)),
        ("rotated_mat", obj.rotated_mat(mat), (v32(cols), None)),
        ("rotated_quat", obj.rotated_quat(Quat(*quat)), v32(quat)),
        ("transformed", obj.transformed(affine), (v32(cols), v32(offset))),
    ]


def test_polytope_maps_replay_the_f32_arithmetic():
    rng = np.random.default_rng(5)
    for _ in range(40):
        p = random_polytope(rng)
        rec = fields(p)
        with np.errstate(over="ignore", invalid="ignore"):
            for how, got, arg in map_cases(rng, p):
                assert type(got) is ConvexPolytope, how
                same_fields(fields(got), polytope_image(rec, how, arg))
        assert fields(p) == rec  # the receiver never changes


def test_polygon_maps_replay_the_f32_arithmetic():
    rng = np.random.default_rng(6)
    for _ in range(40):
        g = random_polygon(rng)
        rec = fields(g)
        with np.errstate(over="ignore", invalid="ignore"):
            for how, got, arg in map_cases(rng, g):
                assert type(got) is ConvexPolygon, how
                same_fields(fields(got), polygon_image(rec, how, arg))
        assert fields(g) == rec


def test_stated_maps():
    box = Cuboid((1, 2, 3), IDENTITY_AXES, (1, 2, 3))
    p = ConvexPolytope.with_obb([((1, 0, 0), 1.0)], [(1, 2, 3)], box)
    assert p.scaled(2).obb().center == Vec3(2, 4, 6) and p.scaled(2).vertices == [[2, 4, 6]]
    zero = p.scaled(0.0)
    assert zero.planes == [([1, 0, 0], 0)] and zero.obb().half_extents == [0, 0, 0] and zero.vertices == [[0, 0, 0]]
    assert p.translated((2, 0, 0)).planes == [([1, 0, 0], 3.0)]
    assert p.rotated_quat(Quat(0, 0, 0, 2)).planes == [([4, 0, 0], 1.0)]
    assert p.rotated_quat(Quat(0, 0, 0, 2)).vertices == [[4, 8, 12]]
    # A quarter turn about z clears axis_aligned, and the world box swaps its x and y extents; a
    # half turn keeps it.
    quarter = p.rotated_mat(Mat3.from_cols((0, 1, 0), (-1, 0, 0), (0, 0, 1)))
    assert quarter.obb().axis_aligned is False and quarter.aabb().half_extents == [2, 1, 3]
    assert quarter.aabb().axis_aligned and quarter.aabb().axes == [Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)]
    assert p.rotated_mat(Mat3.from_cols((-1, 0, 0), (0, -1, 0), (0, 0, 1))).obb().axis_aligned is True
    g = ConvexPolygon((1, 2, 3), (0, 0, 1), SQUARE)
    big = g.scaled(2)
    assert big.center == g.center and big.vertices_2d == [[0, 0], [2, 0], [2, 2], [0, 2]]
    assert big.broadphase().radius == f32(2 * math.sqrt(2))
    assert g.scaled(-1).vertices_2d == [[-0.0, -0.0], [-1, -0.0], [-1, -1], [-0.0, -1]]
    moved = fields(g.translated((1, 1, 1)))
    assert moved["vertices_2d"] == fields(g)["vertices_2d"] and moved["center"] == (2.0, 3.0, 4.0)
    assert moved["vertices_3d"][0] == (2.0, 3.0, 4.0) and moved["edge_offsets_2d"] == fields(g)["edge_offsets_2d"]


# ---- bounding volumes -------------------------------------------------------------------------

def test_polytope_bounds():
    rng = np.random.default_rng(7)
    for _ in range(30):
        p = random_polytope(rng).rotated_quat(Quat(*rng.normal(size=4)).normalize())
        box = fields(p)["obb"]
        axes, h = np.array(box["axes"]), np.array(box["half_extents"])
        world = p.aabb()
        want = [np.abs(axes[:, k]) @ h for k in range(3)]
        assert world.center == Vec3(*box["center"]) and world.axis_aligned
        assert world.half_extents == pytest.approx(want, rel=1e-6)
        s = p.broadphase()
        assert s.center == Vec3(*box["center"]) and s.radius == f32(np.sqrt(np.sum(np.float32(h) ** 2)))
        assert p.obb().abs_diff_eq(Cuboid(__pickle_state__=pickle.dumps(box)), 0)
    # An infinite axis component makes the other world extents NaN (full dot products).
    odd = ConvexPolytope.with_obb([], [], Cuboid((0, 0, 0), ((inf, 1, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1)))
    e = odd.aabb().half_extents
    assert e[0] == inf and math.isnan(e[1]) and math.isnan(e[2])


def test_polygon_bounds():
    rng = np.random.default_rng(8)
    for _ in range(30):
        g = random_polygon(rng)
        r = fields(g)
        corners = np.array(r["vertices_3d"])
        box = g.aabb()
        lo, hi = corners.min(axis=0).astype(F), corners.max(axis=0).astype(F)
        assert list(box.center) == ((lo + hi) * F(0.5)).tolist() and box.half_extents == ((hi - lo) * F(0.5)).tolist()
        assert box.axis_aligned
        flat_box = g.obb()
        assert flat_box.axes == [g.u_axis, g.v_axis, g.normal] and flat_box.center == g.center
        assert flat_box.half_extents == [r["bounding_radius"], r["bounding_radius"], 0.0]
        assert flat_box.axis_aligned is False
        assert (g.broadphase().center, g.broadphase().radius) == (g.center, r["bounding_radius"])
    assert ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE).obb().axis_aligned is True
    assert ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE).obb().axes == [Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)]


# ---- pickle states ----------------------------------------------------------------------------

SAMPLES = [
    (ConvexPolytope, lambda: ConvexPolytope([((0.1, -0.0, 1e39), -1e-7), ((0, 0, 1), nan)],
                                            [(1, 2, 3), (-0.0, inf, 0.1), (4, 5, 6)])),
    (ConvexPolytope, lambda: ConvexPolytope([], [])),
    (ConvexPolytope, lambda: ConvexPolytope.with_obb(CUBE_PLANES, [], Cuboid((1, 2, 3), IDENTITY_AXES, (9, 9, 9)))),
    (ConvexPolygon, lambda: ConvexPolygon((0.1, 2, 3), (0, 0, 1), [[0, 0], [1, 0], [0.1, 1e-7]])),
    (ConvexPolygon, lambda: ConvexPolygon.with_axes((1, 2, 3), (0, 0, 2), (2, 0, 0), (0, -0.0, 1), [[0, 0], [0, 0]])),
    (ConvexPolygon, lambda: ConvexPolygon((0, 0, 0), (0, 0, 1), [])),
]


@pytest.mark.parametrize("cls, make", SAMPLES)
def test_pickle_round_trips(cls, make):
    obj = make()
    state = state_of(obj)
    for protocol in range(2, 6):
        back = pickle.loads(pickle.dumps(obj, protocol=protocol))
        assert type(back) is cls and state_of(back) == state
    for form in (bytearray(state), list(state)):
        assert state_of(cls(__pickle_state__=form)) == state
    assert repr(cls(__pickle_state__=state)) == repr(obj)
    # Python's own pickler of the plain record gives the same state back (from protocol 1 on:
    # protocol 0 writes floats as text, which drops the sign of a NaN).
    plain = pickle.loads(state)
    for protocol in range(1, 6):
        assert state_of(cls(__pickle_state__=pickle.dumps(plain, protocol=protocol))) == state


def test_state_layouts_and_sizes():
    def polytope_size(planes, vertices):
        return 245 + 40 * planes + 29 * vertices + 2 * (planes > 0) + 2 * (vertices > 0) + \
            2 * (planes // 1000) + 2 * (vertices // 1000)

    one = ConvexPolytope([((0, 0, 1), 0.5)], [])
    state = state_of(one)
    assert len(state) == 287
    assert state[:2] == b"\x80\x03" and state[2:15] == b"}(X\x06\x00\x00\x00planes"
    assert state[15:19] == b"](((" and state[-2:] == b"u."
    assert b"X\x08\x00\x00\x00vertices]X\x03\x00\x00\x00obb" in state
    for planes, vertices in [(0, 0), (6, 8), (1000, 0), (1001, 3), (0, 2000)]:
        p = ConvexPolytope([((0, 0, 1), float(i)) for i in range(planes)], [(i, 0, 0) for i in range(vertices)])
        assert len(state_of(p)) == polytope_size(planes, vertices), (planes, vertices)
        assert ConvexPolytope(__pickle_state__=state_of(p)).abs_diff_eq(p, 0)
    # A list of exactly 1000 entries closes with an empty batch.
    thousand = state_of(ConvexPolytope([((0, 0, 1), 1.0)] * 1000, []))
    assert b"te(eX\x08\x00\x00\x00vertices" in thousand
    for k, size in [(0, 271), (3, 513), (1000, 271 + 78 * 1000 + 8 + 8)]:
        corners = [[math.cos(2 * math.pi * i / k), math.sin(2 * math.pi * i / k)] for i in range(k)]
        assert len(state_of(ConvexPolygon((0, 0, 0), (0, 0, 1), corners))) == size, k
    loaded = pickle.loads(state_of(ConvexPolygon((0, 0, 0), (0, 0, 1), [[0, 0], [1, 0], [0, 1]])))
    assert list(loaded) == ["center", "normal", "u_axis", "v_axis", "vertices_2d", "vertices_3d", "edge_normals_2d",
                            "edge_offsets_2d", "bounding_radius"]
    assert loaded["vertices_2d"] == [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)] and loaded["center"] == (0.0, 0.0, 0.0)
    assert list(pickle.loads(state)) == ["planes", "vertices", "obb"] and pickle.loads(state)["planes"] == [
        ((0.0, 0.0, 1.0), 0.5)]


def test_states_are_taken_as_stored():
    # Derived fields come back as stored, in every accepted form.
    polygon = fields(ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE))
    polygon["bounding_radius"] = 7.0
    polygon["vertices_3d"] = [(9.0, 9.0, 9.0)] * 4
    g = ConvexPolygon(__pickle_state__=pickle.dumps(polygon))
    assert g.broadphase().radius == 7.0 and fields(g)["vertices_3d"][0] == (9.0, 9.0, 9.0)
    far = {"planes": [], "vertices": [(100, 100, 100)], "obb": fields(Cuboid((0, 0, 0), IDENTITY_AXES, (1, 1, 1)))}
    assert ConvexPolytope(__pickle_state__=pickle.dumps(far)).obb().half_extents == [1, 1, 1]
    # The sequence form, bytes keys, lists for plane entries, extra items and unknown keys.
    base = state_of(ConvexPolytope(CUBE_PLANES, CUBE_VERTICES))
    rec = pickle.loads(base)
    variants = [
        [rec["planes"], rec["vertices"], rec["obb"]],
        (rec["planes"], rec["vertices"], rec["obb"], "ignored"),
        {b"planes": rec["planes"], "vertices": rec["vertices"], "obb": rec["obb"], "colour": [1, {2: 3}]},
        {"obb": rec["obb"], "vertices": rec["vertices"], "planes": [[list(n), d, "extra"] for n, d in rec["planes"]]},
    ]
    for v in variants:
        assert state_of(ConvexPolytope(__pickle_state__=pickle.dumps(v))) == base
    two_d = pickle.loads(state_of(ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)))
    two_d["vertices_2d"] = [(x, y, 5.0) for x, y in two_d["vertices_2d"]]  # a third number is ignored
    assert ConvexPolygon(__pickle_state__=pickle.dumps(two_d)).vertices_2d == SQUARE


BOX = {"center": (0, 0, 0), "axes": IDENTITY_AXES, "half_extents": (1, 1, 1), "axis_aligned": True}
TURNED = {"center": (0, 0, 0), "axes": ((0, 1, 0), (-1, 0, 0), (0, 0, 1)), "half_extents": (1, 1, 1)}
GOOD_POLYGON = pickle.loads(state_of(ConvexPolygon((0, 0, 0), (0, 0, 1), [[0, 0], [1, 0], [0, 1]])))


def polygon_with(**changes):
    return pickle.dumps({**GOOD_POLYGON, **changes})


@pytest.mark.parametrize("cls, state, text", [
    (ConvexPolytope, b"", "eval error at offset 0: EOF while parsing"),
    (ConvexPolytope, state_of(ConvexPolytope([], [])) + b"\x00", "eval error at offset 245: trailing bytes found"),
    (ConvexPolytope, pickle.dumps({"planes": [], "vertices": []}), "decoding error: missing field `obb`"),
    (ConvexPolytope, pickle.dumps([[], []]), "decoding error: invalid length 2, expected struct ConvexPolytope with 3 elements"),
    (ConvexPolytope, pickle.dumps(None), "decoding error: invalid type: unit value, expected struct ConvexPolytope"),
    (ConvexPolytope, pickle.dumps({0: [], 1: [], 2: BOX}),
     "decoding error: invalid type: integer `0`, expected field identifier"),
    (ConvexPolytope, pickle.dumps({"planes": [], b"planes": [], "vertices": [], "obb": BOX}),
     "decoding error: duplicate field `planes`"),
    (ConvexPolytope, pickle.dumps({"planes": [(0, 0, 1, 0.5)], "vertices": [], "obb": BOX}),
     "decoding error: invalid type: integer `0`, expected a sequence of 3 f32 values"),
    (ConvexPolytope, pickle.dumps({"planes": [((0, 0, 1),)], "vertices": [], "obb": BOX}),
     "decoding error: invalid length 1, expected a tuple of size 2"),
    (ConvexPolytope, pickle.dumps({"planes": [5], "vertices": [], "obb": BOX}),
     "decoding error: invalid type: integer `5`, expected a tuple of size 2"),
    (ConvexPolytope, pickle.dumps({"planes": {}, "vertices": [], "obb": BOX}),
     "decoding error: invalid type: map, expected a sequence"),
    (ConvexPolytope, pickle.dumps({"planes": [], "vertices": [(0, 0)], "obb": BOX}),
     "decoding error: invalid length 2, expected a sequence of 3 f32 values"),
    (ConvexPolytope, pickle.dumps({"planes": [], "vertices": [], "obb": {**BOX, "axis_aligned": 1}}),
     "decoding error: invalid type: integer `1`, expected a boolean"),
    (ConvexPolytope, pickle.dumps({"planes": [((0, 0, 2 ** 70), 1)], "vertices": [], "obb": BOX}),
     "decoding error: invalid value: integer too large"),
    # A box flagged against its axes.
    (ConvexPolytope, pickle.dumps({"planes": [], "vertices": [], "obb": {**TURNED, "axis_aligned": True}}),
     "decoding error: the obb of struct ConvexPolytope is marked axis_aligned true, but its axes have "
     "off-diagonal components"),
    (ConvexPolytope, pickle.dumps([[], [], {**BOX, "axis_aligned": False}]),
     "decoding error: the obb of struct ConvexPolytope is marked axis_aligned false, but its axes have no "
     "off-diagonal components"),
    (ConvexPolygon, pickle.dumps(list(GOOD_POLYGON.values())[:8]),
     "decoding error: invalid length 8, expected struct ConvexPolygon with 9 elements"),
    (ConvexPolygon, pickle.dumps("polygon"), 'decoding error: invalid type: string "polygon", expected struct ConvexPolygon'),
    (ConvexPolygon, pickle.dumps({k: v for k, v in GOOD_POLYGON.items() if k != "edge_offsets_2d"}),
     "decoding error: missing field `edge_offsets_2d`"),
    (ConvexPolygon, polygon_with(vertices_2d=[(0, 0), (1,)]), "decoding error: invalid length 1, expected an array of length 2"),
    (ConvexPolygon, polygon_with(edge_normals_2d=[1.0, 2.0, 3.0]),
     "decoding error: invalid type: floating point `1.0`, expected an array of length 2"),
    (ConvexPolygon, polygon_with(edge_offsets_2d=[0.0, None, 1.0]),
     "decoding error: invalid type: unit value, expected f32"),
    (ConvexPolygon, polygon_with(center=(0, 0)), "decoding error: invalid length 2, expected a sequence of 3 f32 values"),
    (ConvexPolygon, polygon_with(bounding_radius="1"), 'decoding error: invalid type: string "1", expected f32'),
    # The four lists must have one entry per corner.
    (ConvexPolygon, polygon_with(vertices_3d=GOOD_POLYGON["vertices_3d"][:2]),
     "decoding error: the lists of struct ConvexPolygon differ in length: vertices_2d 3, vertices_3d 2, "
     "edge_normals_2d 3, edge_offsets_2d 3"),
    (ConvexPolygon, polygon_with(edge_normals_2d=[]),
     "decoding error: the lists of struct ConvexPolygon differ in length: vertices_2d 3, vertices_3d 3, "
     "edge_normals_2d 0, edge_offsets_2d 3"),
    (ConvexPolygon, polygon_with(edge_offsets_2d=[0.0] * 4),
     "decoding error: the lists of struct ConvexPolygon differ in length: vertices_2d 3, vertices_3d 3, "
     "edge_normals_2d 3, edge_offsets_2d 4"),
    (ConvexPolygon, polygon_with(vertices_2d=[]),
     "decoding error: the lists of struct ConvexPolygon differ in length: vertices_2d 0, vertices_3d 3, "
     "edge_normals_2d 3, edge_offsets_2d 3"),
])
def test_decoded_state_errors(cls, state, text):
    with pytest.raises(ValueError) as info:
        cls(__pickle_state__=state)
    assert str(info.value) == PRE + text


def test_damaged_states_are_refused():
    rng = np.random.default_rng(12)
    for cls, make in SAMPLES:
        state = state_of(make())
        for n in range(len(state)):
            with pytest.raises(ValueError, match="^pickle decode failed: "):
                cls(__pickle_state__=state[:n])
        for _ in range(300):
            damaged = bytearray(state)
            for _ in range(int(rng.integers(1, 4))):
                damaged[rng.integers(len(state))] = int(rng.integers(256))
            try:
                obj = cls(__pickle_state__=bytes(damaged))
            except ValueError as e:
                assert str(e).startswith(PRE)
            else:
                assert type(obj) is cls
                assert state_of(cls(__pickle_state__=state_of(obj))) == state_of(obj)
                repr(obj), obj.aabb(), obj.broadphase()


# ---- object model -----------------------------------------------------------------------------

def test_dataclass_look_alike_and_immutability():
    p = ConvexPolytope(CUBE_PLANES, CUBE_VERTICES)
    assert list(vars(p)) == ["planes", "vertices"] and vars(p)["planes"] == p.planes
    assert [f.name for f in dataclasses.fields(p)] == ["planes", "vertices"]
    assert p.abs_diff_eq(types.SimpleNamespace(**vars(p)), 0)
    g = ConvexPolygon((1, 2, 3), (0, 0, 1), SQUARE)
    assert vars(g) == {"center": Vec3(1, 2, 3), "normal": Vec3(0, 0, 1), "u_axis": Vec3(-1, 0, 0),
                       "v_axis": Vec3(0, 1, 0), "vertices_2d": g.vertices_2d}
    assert g.abs_diff_eq(types.SimpleNamespace(**vars(g)), 0)
    for obj in (p, g):
        for name in vars(obj):
            with pytest.raises(AttributeError):
                setattr(obj, name, 1)
        with pytest.raises(TypeError):
            type("Derived", (type(obj),), {})
    assert ConvexPolytope.__text_signature__ == "(planes=None, vertices=None, *, __pickle_state__=None)"
    assert ConvexPolygon.__text_signature__ == "(center=None, normal=None, vertices_2d=None, *, __pickle_state__=None)"
    assert ConvexPolytope.swept.__text_signature__ == "($self, translation, plane_offset=0.0)"
    assert ConvexPolytope.with_obb.__text_signature__ == "(planes, vertices, obb)"
    assert ConvexPolygon.with_axes.__text_signature__ == "(center, normal, u_axis, v_axis, vertices_2d)"
    # The result of every map is exactly the class.
    assert type(p.translated((1, 0, 0))) is ConvexPolytope and type(g.scaled(2)) is ConvexPolygon
