"""collides of ConvexPolytope and ConvexPolygon over the eleven kinds: random pairs against SciPy
(linear programs that separate or join the two convex hulls, non-negative least squares for the
distance of a hull to a point or a segment), kept away from the boundary by a margin; the stated
edge cases; both orders with the primitive classes; structural arguments; and polytopes and
polygons without vertices against every kind."""
import math
import pickle
import types

import numpy as np
import pytest
from scipy.optimize import linprog, nnls
from scipy.spatial import ConvexHull

from kelvanor import (Capsule, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane,
                      Ray, Sphere)

nan, inf = math.nan, math.inf
MARGIN = 0.05
SQUARE = [[-1, -1], [1, -1], [1, 1], [-1, 1]]
IDENTITY_AXES = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def notes(exc):
    return getattr(exc, "__notes__", None)


# ---- references -------------------------------------------------------------------------------

def separation(a, b):
    """The largest d for which a plane w . x = c (|w_i| <= 1) has every point of a at most c - d
    and every point of b at least c + d: positive when the hulls are apart, negative when they
    overlap (a linear program)."""
    a, b = np.asarray(a, float), np.asarray(b, float)
    # Variables w (3), c, d; maximise d.
    rows = [np.r_[p, -1, 1] for p in a] + [np.r_[-p, 1, 1] for p in b]
    res = linprog([0, 0, 0, 0, -1], A_ub=np.array(rows), b_ub=np.zeros(len(rows)),
                  bounds=[(-1, 1)] * 3 + [(None, None), (None, 10)], method="highs")
    assert res.status == 0, res.message
    return -res.fun


def hull_distance(points, ends):
    """The distance between the hull of the points and the hull of `ends` (a point or a
    segment): weights on both sides kept to sums of 1 by heavily weighted rows."""
    points, ends = np.asarray(points, float), np.atleast_2d(np.asarray(ends, float))
    heavy = 1e4
    m = np.zeros((5, len(points) + len(ends)))
    m[:3, :len(points)], m[:3, len(points):] = points.T, -ends.T
    m[3, :len(points)], m[4, len(points):] = heavy, heavy
    w, _ = nnls(m, np.array([0, 0, 0, heavy, heavy]))
    return float(np.linalg.norm(points.T @ w[:len(points)] - ends.T @ w[len(points):]))


def expect(got, gap, what):
    """gap > MARGIN: apart; gap < -MARGIN: touching; otherwise not checked. Returns whether it
    was checked."""
    if gap > MARGIN:
        assert got is False, what
    elif gap < -MARGIN:
        assert got is True, what
    else:
        return False
    return True


def random_frame(rng):
    return np.linalg.qr(rng.normal(size=(3, 3)))[0]


def random_polytope(rng, center, n=10):
    pts = rng.normal(size=(n, 3)) * rng.uniform(0.4, 1.5, 3) + center
    hull = ConvexHull(pts)
    p = ConvexPolytope([(tuple(e[:3]), float(-e[3])) for e in hull.equations], pts[hull.vertices].tolist())
    return p, pts[hull.vertices]


def random_polygon(rng, center):
    angles = np.sort(rng.uniform(0, 2 * np.pi, int(rng.integers(3, 8))))
    corners = np.c_[np.cos(angles), np.sin(angles)] * rng.uniform(0.4, 1.5, 2)
    f = random_frame(rng)
    g = ConvexPolygon.with_axes(center.tolist(), f[:, 2].tolist(), f[:, 0].tolist(), f[:, 1].tolist(),
                                corners.tolist())
    world = center + corners @ f[:, :2].T
    return g, world


def random_box(rng, center):
    f = random_frame(rng)
    h = rng.uniform(0.2, 1.2, 3)
    b = Cuboid(center.tolist(), f.T.tolist(), h.tolist())
    signs = np.array(list(np.ndindex(2, 2, 2))) * 2 - 1
    return b, center + (signs * h) @ f.T


def cylinder_hulls(p1, p2, r, n=64):
    """Hulls of points on the cap rims: inside the cylinder, and (scaled out by 1/cos(pi/n)) around
    it."""
    d = p2 - p1
    f = np.linalg.qr(np.c_[d, np.eye(3)[:, :2]])[0]
    circle = np.c_[np.cos(np.linspace(0, 2 * np.pi, n, endpoint=False)),
                   np.sin(np.linspace(0, 2 * np.pi, n, endpoint=False))] @ f[:, 1:].T
    inner = np.r_[p1 + r * circle, p2 + r * circle]
    outer = np.r_[p1 + r / math.cos(math.pi / n) * circle, p2 + r / math.cos(math.pi / n) * circle]
    return inner, outer


def other_shapes(rng, scale=2.0):
    """Random primitive shapes near the origin, each with the reference gap to a hull of points."""
    c = rng.uniform(-scale, scale, 3)
    e = c + rng.uniform(-1.5, 1.5, 3)
    r = float(rng.uniform(0.1, 0.8))
    b, corners = random_box(rng, c)
    inner, outer = cylinder_hulls(c, e, r)
    d = e - c
    return [
        ("sphere", Sphere(c.tolist(), r), lambda pts: hull_distance(pts, c) - r),
        ("capsule", Capsule(c.tolist(), e.tolist(), r), lambda pts: hull_distance(pts, [c, e]) - r),
        ("cuboid", b, lambda pts: separation(pts, corners)),
        ("cylinder", Cylinder(c.tolist(), e.tolist(), r), lambda pts: cylinder_gap(pts, inner, outer)),
        # Paths as segments (rays and lines cut 1e3 lengths out): contact is a shared point.
        ("segment", LineSegment(c.tolist(), e.tolist()), lambda pts: separation(pts, [c, e])),
        ("ray", Ray(c.tolist(), d.tolist()), lambda pts: separation(pts, [c, c + 1e3 * d])),
        ("line", Line(c.tolist(), d.tolist()), lambda pts: separation(pts, [c - 1e3 * d, c + 1e3 * d])),
    ]


def cylinder_gap(pts, inner, outer):
    """Apart when the hull around the cylinder is apart; touching when the one inside overlaps."""
    out = separation(pts, outer)
    return out if out > 0 else min(separation(pts, inner), 0.0)


# ---- random pairs -----------------------------------------------------------------------------

def test_polytope_pairs_against_scipy():
    rng = np.random.default_rng(1)
    checked = 0
    for _ in range(150):
        p, pts = random_polytope(rng, rng.uniform(-1, 1, 3))
        q, qts = random_polytope(rng, rng.uniform(-2.5, 2.5, 3))
        g, world = random_polygon(rng, rng.uniform(-2.5, 2.5, 3))
        checked += expect(p.collides(q), separation(pts, qts), "polytope")
        checked += expect(p.collides(g), separation(pts, world), "polygon")
        assert p.collides(q) == q.collides(p)
        for name, shape, gap in other_shapes(rng):
            checked += expect(p.collides(shape), gap(pts), name)
    assert checked > 900


def test_polygon_pairs_against_scipy():
    rng = np.random.default_rng(2)
    checked = 0
    for _ in range(150):
        g, world = random_polygon(rng, rng.uniform(-1, 1, 3))
        h, other = random_polygon(rng, rng.uniform(-2, 2, 3))
        q, qts = random_polytope(rng, rng.uniform(-2.5, 2.5, 3))
        checked += expect(g.collides(h), separation(world, other), "polygon")
        checked += expect(g.collides(q), separation(world, qts), "polytope")
        assert g.collides(h) == h.collides(g) and g.collides(q) == q.collides(g)
        for name, shape, gap in other_shapes(rng):
            checked += expect(g.collides(shape), gap(world), name)
    assert checked > 700


def test_planes_against_vertex_projections():
    rng = np.random.default_rng(3)
    for _ in range(200):
        p, pts = random_polytope(rng, rng.uniform(-2, 2, 3))
        g, world = random_polygon(rng, rng.uniform(-2, 2, 3))
        n = rng.normal(size=3)
        d = float(rng.uniform(-3, 3))
        plane = Plane(n.tolist(), d)
        for obj, vertices in ((p, pts), (g, world)):
            gap = (vertices @ n).min() - d
            if abs(gap) > 1e-3:
                assert obj.collides(plane) is bool(gap < 0)


# ---- stated cases -----------------------------------------------------------------------------

CUBE_PLANES = [((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0), ((0, 0, 1), 1.0),
               ((0, 0, -1), 1.0)]
CUBE_VERTICES = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]


def test_polytope_stated_cases():
    cube = ConvexPolytope(CUBE_PLANES, CUBE_VERTICES)
    # No planes: every path that meets the box, and a capsule whose first end is then inside.
    hollow = ConvexPolytope([], CUBE_VERTICES)
    assert hollow.collides(Line((0.9, 0.9, -5), (0, 0, 1))) and hollow.collides(Ray((0.9, 0.9, 5), (0, 0, -1)))
    assert not hollow.collides(Ray((0.9, 0.9, 5), (0, 0, 1)))
    assert hollow.collides(LineSegment((0.9, 0.9, 5), (0.9, 0.9, 0.5)))
    assert hollow.collides(Capsule((0.5, 0.5, 1.2), (0.5, 0.5, 3), 0.3))
    # A plane exactly at the lowest vertex touches; slightly below it does not.
    low = min(x + 2 * y + 3 * z for x, y, z in CUBE_VERTICES)
    assert cube.collides(Plane((1, 2, 3), low)) and not cube.collides(Plane((1, 2, 3), low - 1e-5))
    # Planes but no vertices: never a plane of finite offset.
    vertexless = ConvexPolytope(CUBE_PLANES, [])
    assert not vertexless.collides(Plane((0, 0, 1), 100)) and vertexless.collides(Plane((0, 0, 1), inf))
    # Rays and segments.
    assert cube.collides(Ray((0, 0, 0), (1, 2, 3)))
    assert not cube.collides(Ray((-3, 0, 1.001), (1, 0, 0)))  # parallel to the top face, just above it
    assert not cube.collides(LineSegment((0, 0, 3), (0, 0, 1.00001))) and cube.collides(Ray((0, 0, 3), (0, 0, -1)))
    # Equal polytopes, a capsule with its first end inside, a distant one.
    assert cube.collides(ConvexPolytope(CUBE_PLANES, CUBE_VERTICES))
    assert cube.collides(Capsule((0.5, 0.5, 0.5), (9, 9, 9), 0.01))
    assert not cube.collides(Capsule((3, 3, 3), (4, 4, 4), 0.5))
    # Touching faces count as contact.
    assert cube.collides(cube.translated((2, 0, 0))) and not cube.collides(cube.translated((2.001, 0, 0)))
    assert cube.collides(Sphere((2, 0, 0), 1)) and not cube.collides(Sphere((2.001, 0, 0), 1))
    assert cube.collides(Cuboid((2, 0, 0), IDENTITY_AXES, (1, 1, 1)))
    assert cube.collides(Cylinder((0, 0, 1.5), (0, 0, 3), 2)) is False
    assert cube.collides(Cylinder((0, 0, 1), (0, 0, 3), 0.5)) is True
    with pytest.raises(TypeError) as info:
        cube.collides(3)
    assert info.value.args == ("expected a Shape (Sphere, Cuboid, Cylinder, etc.)",)
    assert notes(info.value) == ["while processing 'other'"]


def test_polygon_stated_cases():
    sq = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    assert sq.collides(Sphere((0.3, 0.2, 0), 0))
    assert sq.collides(Sphere((0.3, 0.2, 0.5), 0.5)) and not sq.collides(Sphere((0.3, 0.2, 0.6), 0.5))
    assert sq.collides(Sphere((1 + 5e-7, 0, 0), 0)) and not sq.collides(Sphere((1 + 2e-6, 0, 0), 0))
    assert sq.collides(Sphere((3, 0, 0), 2)) and not sq.collides(Sphere((3, 0, 0), 1.99))
    assert sq.collides(Sphere((3, 3, 0), 2 * math.sqrt(2) + 1e-6)) and not sq.collides(Sphere((3, 3, 0), 2.8))
    # No corners: exactly the spheres that hold the centre.
    bare = ConvexPolygon((1, 2, 3), (0, 0, 1), [])
    assert bare.collides(Sphere((1, 2, 4), 1)) and not bare.collides(Sphere((1, 2, 4.01), 1))
    assert not bare.collides(Plane((0, 0, 1), 100)) and not bare.collides(Cuboid((1, 2, 3), IDENTITY_AXES, (1, 1, 1)))
    # Capsules across the plane, and parallel above it.
    assert sq.collides(Capsule((-3, 0, 0), (3, 0, 0), 0.1))
    assert not sq.collides(Capsule((-3, 0, 0.2), (3, 0, 0.2), 0.1)) and sq.collides(Capsule((-3, 0, 0.2), (3, 0, 0.2), 0.2))
    # Lines need true contact, with the inside slack of 1e-6 beyond an edge.
    assert sq.collides(Line((0.5, 0.5, 5), (-0.1, -0.2, -1))) and sq.collides(Line((1 + 5e-7, 0, 1), (0, 0, 1)))
    assert not sq.collides(Line((1 + 1e-5, 0, 1), (0, 0, 1)))
    assert not sq.collides(Ray((0, 0, 1), (0, 0, 1))) and sq.collides(Ray((0, 0, 1), (0, 0, -1)))
    assert not sq.collides(LineSegment((0, 0, 1), (0, 0, 1e-6))) and sq.collides(LineSegment((0, 0, 1), (0, 0, 0)))
    # A plane holding at least one corner.
    assert sq.collides(Plane((1, 1, 0), -2)) and not sq.collides(Plane((1, 1, 0), -2.001))
    # Coplanar overlapping squares, both orders.
    other = ConvexPolygon((1.5, 1.5, 0), (0, 0, 1), SQUARE)
    assert sq.collides(other) and other.collides(sq)
    apart = ConvexPolygon((2.01, 0, 0), (0, 0, 1), SQUARE)
    assert not sq.collides(apart) and not apart.collides(sq)
    # The normal is used as stored: a normal of length 2 doubles the height.
    tall = ConvexPolygon.with_axes((0, 0, 0), (0, 0, 2), (1, 0, 0), (0, 1, 0), SQUARE)
    assert not tall.collides(Sphere((0, 0, 0.3), 0.5)) and sq.collides(Sphere((0, 0, 0.3), 0.5))
    with pytest.raises(TypeError) as info:
        sq.collides("square")
    assert notes(info.value) == ["while processing 'other'"]


# ---- both orders, structural arguments --------------------------------------------------------

def structural(shape):
    """A plain object with the attributes of the shape's class (a type name alone would also do)."""
    cls = type(shape).__name__
    ns = types.SimpleNamespace(**vars(shape))
    return type(cls, (), dict(vars(ns)))() if cls in ("Cylinder", "Ray") else ns


def test_both_orders_agree():
    rng = np.random.default_rng(4)
    for _ in range(150):
        p, _ = random_polytope(rng, rng.uniform(-1, 1, 3))
        g, _ = random_polygon(rng, rng.uniform(-1, 1, 3))
        for _, shape, _ in other_shapes(rng, 1.5):
            for obj in (p, g):
                assert obj.collides(shape) == shape.collides(obj), (type(shape).__name__, type(obj).__name__)
        plane = Plane(rng.normal(size=3).tolist(), float(rng.uniform(-2, 2)))
        assert p.collides(plane) == plane.collides(p) and g.collides(plane) == plane.collides(g)


def test_structural_arguments_give_the_same_answers():
    rng = np.random.default_rng(5)
    for _ in range(100):
        p, _ = random_polytope(rng, rng.uniform(-1, 1, 3))
        g, _ = random_polygon(rng, rng.uniform(-1, 1, 3))
        q, _ = random_polytope(rng, rng.uniform(-2, 2, 3))
        h, _ = random_polygon(rng, rng.uniform(-2, 2, 3))
        shapes = [x for _, x, _ in other_shapes(rng, 1.5)] + [q, h, Plane(rng.normal(size=3).tolist(), 0.5)]
        for shape in shapes:
            like = structural(shape)
            for obj in (p, g):
                assert obj.collides(like) == obj.collides(shape), type(shape).__name__


# ---- degenerate sets --------------------------------------------------------------------------

def test_sets_without_vertices_against_every_kind():
    """Polytopes with planes and no vertices and polygons without corners (also read from states)
    reach the last step of every chain without reading past their lists."""
    vertexless = ConvexPolytope(CUBE_PLANES, [])
    far_box = ConvexPolytope.with_obb(CUBE_PLANES, [], Cuboid((0, 0, 0), IDENTITY_AXES, (5, 5, 5)))
    bare = ConvexPolygon((0, 0, 0), (0, 0, 1), [])
    from_state = ConvexPolygon(__pickle_state__=pickle.dumps({
        "center": (0, 0, 0), "normal": (0, 0, 1), "u_axis": (1, 0, 0), "v_axis": (0, 1, 0), "vertices_2d": [],
        "vertices_3d": [], "edge_normals_2d": [], "edge_offsets_2d": [], "bounding_radius": 3.0}))
    empty = ConvexPolytope([], [])
    others = [Sphere((0.5, 0, 0), 0.1), Sphere((0, 0, 0), 2), Sphere((2.5, 0, 0), 2), Capsule((-3, 0, 0), (3, 0, 0), 0.5),
              Capsule((2, 0, 0), (3, 0, 0), 2), Cuboid((0, 0, 0), IDENTITY_AXES, (0.5, 0.5, 0.5)),
              Cuboid((2, 0, 0), IDENTITY_AXES, (1.5, 1.5, 1.5)), Cylinder((0, 0, -3), (0, 0, 3), 0.5),
              Cylinder((2, 0, -3), (2, 0, 3), 2.5), vertexless, far_box, empty, bare, from_state,
              ConvexPolytope(CUBE_PLANES, CUBE_VERTICES), ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE),
              Line((0, 0, -1), (0, 0, 1)), Ray((3, 0, 0), (-1, 0, 0)), LineSegment((0, 0, -1), (0, 0, 1)),
              Plane((0, 0, 1), 0), Plane((0, 0, 1), inf)]
    answers = {}
    for obj in (vertexless, far_box, empty, bare, from_state):
        for other in others:
            got = obj.collides(other)
            assert type(got) is bool
            answers[(repr(obj), repr(other))] = got
            if type(other) not in (ConvexPolytope, ConvexPolygon):
                assert other.collides(obj) == got
    # A box at the origin without extent: a sphere reaching the origin whose centre lies in
    # every plane touches, one whose centre lies outside a plane needs the (absent) vertices.
    assert vertexless.collides(Sphere((0.5, 0, 0), 0.6)) and not vertexless.collides(Sphere((1.5, 0, 0), 1.6))
    assert vertexless.collides(Line((0, 0, -1), (0, 0, 1)))
    assert not bare.collides(Cylinder((0, 0, -3), (0, 0, 3), 0.5)) and not from_state.collides(
        Cylinder((0, 0, -3), (0, 0, 3), 0.5))
    assert not vertexless.collides(ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE).translated((0, 0, 0.5)))
    assert not vertexless.collides(ConvexPolytope([], [(3, 0, 0), (4, 0, 0), (3, 1, 0)]))
