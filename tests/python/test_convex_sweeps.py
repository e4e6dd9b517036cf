"""Sweeps that produce convex polytopes and polygons: a polytope's sweep is the convex hull of its
vertices and their translates (SciPy's hull and linear programming), a polygon's is its in-plane
hull or its prism, and the primitive shapes' sweeps hold the shape at its start, its end and
positions along the path (f64 NumPy geometry)."""
import math
import pickle

import numpy as np
import pytest
from scipy.optimize import linprog
from scipy.spatial import ConvexHull

from kelvanor import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane,
                      Quat, Ray, Vec3)

F = np.float32
SQUARE = [[0, 0], [1, 0], [1, 1], [0, 1]]


def state_of(obj):
    return obj.__getnewargs_ex__()[1]["__pickle_state__"]


def fields(obj):
    return pickle.loads(state_of(obj))


def notes(exc):
    return getattr(exc, "__notes__", None)


def plane_arrays(p):
    planes = p.planes
    return np.array([n for n, _ in planes], dtype=float).reshape(-1, 3), np.array([d for _, d in planes], dtype=float)


def in_polytope(p, x, tol):
    normals, offsets = plane_arrays(p)
    return bool(np.all(normals @ x <= offsets + tol))


def in_capsule(c, x, tol):
    a, b = np.array(c.p1), np.array(c.p2)
    d = b - a
    s = np.clip(np.dot(x - a, d) / np.dot(d, d), 0, 1) if np.dot(d, d) > 0 else 0.0
    return bool(np.linalg.norm(x - (a + s * d)) <= c.radius + tol)


def in_polygon(g, x, tol):
    """x lies in the polygon's plane (within tol) and inside its corners' 2-D hull."""
    c, n = np.array(g.center), np.array(g.normal)
    frame = np.array([g.u_axis, g.v_axis]).T
    r = np.asarray(x, dtype=float) - c
    if abs(np.dot(r, n)) / np.linalg.norm(n) > tol:
        return False
    q = np.linalg.lstsq(frame, r, rcond=None)[0]
    corners = np.array(g.vertices_2d)
    scale = np.linalg.norm(frame, axis=0).min()
    for i, a in enumerate(corners):
        b = corners[(i + 1) % len(corners)]
        e = b - a
        if np.linalg.norm(e) == 0:
            continue
        if (e[0] * (q[1] - a[1]) - e[1] * (q[0] - a[0])) / np.linalg.norm(e) < -tol / scale:
            return False
    return True


def hull_excess(p, points):
    """How far the intersection of p's half-spaces reaches beyond the convex hull of the points,
    after checking that every hull vertex satisfies every plane: the largest excess over a hull
    facet, found by a linear program per facet (0 when they are the same point set)."""
    points = np.asarray(points, dtype=float)
    hull = ConvexHull(points)
    normals, offsets = plane_arrays(p)
    tol = 1e-4 * (1 + np.abs(points).max())
    assert np.all(normals @ points[hull.vertices].T <= offsets[:, None] + tol)
    excess = 0.0
    for eq in hull.equations:
        res = linprog(-eq[:3], A_ub=normals, b_ub=offsets, bounds=[(None, None)] * 3, method="highs")
        assert res.status == 0, res.message  # bounded and feasible
        excess = max(excess, -res.fun + eq[3])
    return excess


def same_as_hull(p, points):
    assert hull_excess(p, points) <= 1e-4 * (1 + np.abs(points).max())


def sweep_matches_hull(p, points):
    """A polytope sweep against the hull of both ends. A side plane is left out when a plane
    already kept has a normal within 0.9999 of it; the one kept then stands in, and the sweep
    reaches beyond the hull by at most what that angle allows (about 0.014 of the diameter).
    Otherwise every hull facet has a plane of its own and the two are the same point set.
    Returns whether no plane stood in for another."""
    points = np.asarray(points, dtype=float)
    normals, _ = plane_arrays(p)
    unit = normals / np.linalg.norm(normals, axis=1)[:, None]
    facets = ConvexHull(points).equations[:, :3]
    best = (facets @ unit.T).max(axis=1)
    exact = bool(np.all(best > 1 - 1e-9))
    assert np.all(best > 0.9999 - 1e-5)
    excess = hull_excess(p, points)
    if exact:
        assert excess <= 1e-4 * (1 + np.abs(points).max())
    else:
        assert excess <= 0.015 * np.ptp(points, axis=0).max()
    return exact


def faces_of(points):
    """The face planes of the points' hull, coplanar facets merged."""
    eqs = np.unique(np.round(ConvexHull(points).equations, 9), axis=0)
    return [(tuple(e[:3]), float(-e[3])) for e in eqs]


def random_polytope(rng, n=10):
    pts = rng.normal(size=(n, 3)) * rng.uniform(0.5, 3, 3) + rng.uniform(-5, 5, 3)
    return ConvexPolytope(faces_of(pts), pts[ConvexHull(pts).vertices].tolist())


# A box, a tetrahedron and a triangular prism: every two of their faces that are not parallel
# share an edge.
CUBE = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
SOLIDS = [CUBE, [(1, 1, 1), (1, -1, -1), (-1, 1, -1), (-1, -1, 1)],
          [(0, 0, 0), (2, 0, 0), (0, 1, 0), (0, 0, 3), (2, 0, 3), (0, 1, 3)]]


def random_solid(rng, corners):
    """A box, tetrahedron, octahedron or prism, turned, stretched and moved."""
    pts = (np.array(corners, dtype=float) * rng.uniform(0.6, 1.6, 3)) @ random_frame(rng) + rng.uniform(-5, 5, 3)
    return ConvexPolytope(faces_of(pts), pts.tolist())


def random_frame(rng):
    return np.linalg.qr(rng.normal(size=(3, 3)))[0]


def general(rng, scale):
    """A direction with no zero or repeated coordinates."""
    return (rng.uniform(0.2, 1, 3) * rng.choice([-1, 1], 3) * scale).tolist()


# ---- polytopes ------------------------------------------------------------------------------

def test_polytope_sweeps_are_the_hull_of_both_ends():
    rng = np.random.default_rng(1)
    exact = 0
    for i in range(45):
        p = random_solid(rng, SOLIDS[i % len(SOLIDS)])
        t = rng.uniform(-4, 4, 3)
        [swept] = p.stretch(t.tolist())
        assert type(swept) is ConvexPolytope
        v = np.array(p.vertices, dtype=F)
        ends = np.empty((2 * len(v), 3), dtype=F)
        ends[0::2], ends[1::2] = v, v + t.astype(F)
        assert np.array_equal(np.array(swept.vertices, dtype=F), ends)
        exact += sweep_matches_hull(swept, ends)
        # The box covers the sweep: centre moved by t/2, each extent grown by |a . t|/2.
        box, grown = fields(p)["obb"], fields(swept)["obb"]
        assert grown["axes"] == box["axes"] and grown["axis_aligned"] == box["axis_aligned"]
        half = np.array(box["half_extents"]) + np.abs(np.array(box["axes"]) @ t) / 2
        assert np.allclose(grown["half_extents"], half, rtol=1e-6)
        assert np.allclose(grown["center"], np.array(box["center"]) + t / 2, atol=1e-5)
        for w in np.linspace(0, 1, 7):
            assert all(in_polytope(swept, x + w * t, 1e-4) for x in np.array(p.vertices))
    assert exact >= 35  # most sweeps are the hull exactly
    # Hulls of many faces, whose normals often lie close together.
    for _ in range(12):
        p = random_polytope(rng, 14)
        t = rng.uniform(-4, 4, 3)
        [swept] = p.stretch(t.tolist())
        v = np.array(p.vertices, dtype=F)
        sweep_matches_hull(swept, np.r_[v, v + t.astype(F)])


def test_swept_moves_every_plane_by_the_offset():
    p = ConvexPolytope([((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0), ((0, 0, 1), 1.0),
                        ((0, 0, -1), 1.0)], [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)])
    t = (1, 1, 0)
    base = fields(p.swept(t))
    assert len(base["planes"]) > 6  # the side planes of the edges that t sees from both sides
    assert fields(p.swept(t, 0.0)) == base and fields(p.swept(translation=t, plane_offset=0)) == base
    for offset in (0.5, -0.25, 0.1):
        moved = fields(p.swept(t, offset))
        assert [n for n, _ in moved["planes"]] == [n for n, _ in base["planes"]]
        assert [d for _, d in moved["planes"]] == [float(F(d) - F(offset)) for _, d in base["planes"]]
        assert moved["vertices"] == base["vertices"] and moved["obb"] == base["obb"]
    [stretched] = p.stretch(t)
    assert fields(stretched) == base
    with pytest.raises(TypeError) as info:
        p.swept(t, None)
    assert notes(info.value) == ["while processing 'plane_offset'"]
    with pytest.raises(AttributeError) as info:
        p.swept("t")
    assert notes(info.value) == ["while processing 'translation'"]
    # No translation: the same planes, every vertex twice, the same box.
    still = fields(p.swept((0, 0, 0)))
    assert still["planes"] == fields(p)["planes"] and len(still["vertices"]) == 16
    assert still["obb"] == fields(p)["obb"]


# ---- polygons -------------------------------------------------------------------------------

def test_polygon_sweeps_in_and_out_of_the_plane():
    g = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    [along] = g.stretch((1, 0, 0))
    assert type(along) is ConvexPolygon and along.vertices_2d == [[-1, 0], [1, 0], [1, 1], [-1, 1]]
    assert (along.center, along.u_axis, along.v_axis) == (g.center, g.u_axis, g.v_axis)
    assert [type(x) for x in g.stretch((0, 1, 5e-7))] == [ConvexPolygon]
    assert [type(x) for x in g.stretch((0, 1, 2e-6))] == [ConvexPolytope]
    [prism] = g.stretch((0, 0, 1))
    assert type(prism) is ConvexPolytope and len(prism.vertices) == 8
    assert prism.planes[:2] == [([0, 0, 1], 1.0), ([-0.0, -0.0, -1], -0.0)]
    rng = np.random.default_rng(2)
    for _ in range(25):
        angles = np.sort(rng.uniform(0, 2 * np.pi, 6))
        corners = np.c_[np.cos(angles), np.sin(angles)] * rng.uniform(0.5, 3, 2)
        frame = random_frame(rng)
        g = ConvexPolygon.with_axes(rng.uniform(-5, 5, 3).tolist(), (frame[:, 2] * rng.uniform(0.5, 2)).tolist(),
                                    frame[:, 0].tolist(), frame[:, 1].tolist(), corners.tolist())
        world = np.array(fields(g)["vertices_3d"], dtype=float)
        # Out of the plane: the prism between the polygon and its translate.
        t = rng.uniform(-3, 3, 3)
        [prism] = g.stretch(t.tolist())
        assert type(prism) is ConvexPolytope
        same_as_hull(prism, np.r_[world, world + t])
        # In the plane: the 2-D hull, holding the polygon at every position along t.
        t_in = (frame[:, :2] @ rng.uniform(-3, 3, 2)).tolist()
        [flat] = g.stretch(t_in)
        assert type(flat) is ConvexPolygon
        for w in np.linspace(0, 1, 5):
            for x in world:
                assert in_polygon(flat, x + w * np.array(t_in), 1e-4)
        ahead = world[np.argmax(world @ np.array(t_in))]
        assert not in_polygon(flat, ahead + 1.1 * np.array(t_in), 1e-4)


# ---- primitive shapes -----------------------------------------------------------------------

def test_cuboid_sweeps_are_the_hull_of_both_boxes():
    rng = np.random.default_rng(3)
    for _ in range(25):
        frame = random_frame(rng)
        half = rng.uniform(0.2, 2, 3)
        b = Cuboid(rng.uniform(-5, 5, 3).tolist(), frame.T.tolist(), half.tolist())
        t = rng.uniform(-4, 4, 3)
        [swept] = b.stretch(t.tolist())
        assert type(swept) is ConvexPolytope
        signs = np.array(list(np.ndindex(2, 2, 2))) * 2 - 1
        corners = np.array(b.center) + (signs * half) @ frame.T
        same_as_hull(swept, np.r_[corners, corners + t])
    # A box with a zero-length axis is swept into a hull that holds both end boxes.
    flat = Cuboid((0, 0, 0), ((1, 0, 0), (0, 0, 0), (0, 0, 1)), (1, 1, 1))
    t = np.array([1.0, 1.0, 1.0])
    [swept] = flat.stretch(t.tolist())
    assert type(swept) is ConvexPolytope
    ends = [np.array([x, 0, z]) for x in (-1, 1) for z in (-1, 1)]
    for w in (0, 0.5, 1):
        for e in ends:
            assert in_polytope(swept, e + w * t, 1e-5)
            assert swept.obb().point_dist_sq((e + w * t).tolist()) <= 1e-10
    assert not in_polytope(swept, np.array([0, 1.5, 0]), 1e-5)


@pytest.mark.parametrize("cls", [Capsule, Cylinder])
def test_axis_shape_sweeps_hold_the_shape_along_the_path(cls):
    rng = np.random.default_rng(4)
    for _ in range(20):
        p1 = rng.uniform(-5, 5, 3)
        p2 = p1 + rng.uniform(-3, 3, 3)
        r = float(rng.uniform(0.1, 1.5))
        shape = cls(p1.tolist(), p2.tolist(), r)
        t = rng.uniform(-4, 4, 3)
        swept = shape.stretch(t.tolist())
        assert [type(x) for x in swept] == [Capsule] * 4 + [ConvexPolytope]
        # Points of the shape's surface (the capsule's; it holds the cylinder) at each position.
        for _ in range(200):
            u = rng.normal(size=3)
            x = p1 + rng.uniform() * (p2 - p1) + r * u / np.linalg.norm(u) + rng.uniform() * t
            assert in_polytope(swept[4], x, 1e-4) or any(in_capsule(c, x, 1e-4) for c in swept[:4])


@pytest.mark.parametrize("p1, p2, r, t", [
    ((0, 0, 0.05), (0, 0, 1), 0.3, (0.01, 0, 0)),
    ((1, 2, 3), (1, 2, 0.5), 0.75, (0, -2, 0)),
    ((-4, 0, 1), (-4, 0, 1.25), 1.5, (3, 3, 0)),
])
def test_a_sideways_cylinder_sweep_is_covered_up_to_a_radius_beyond_its_caps(p1, p2, r, t):
    """The cover of an upright cylinder moved sideways holds its capsule along the path: a floor
    that the cylinder meets nowhere on the path touches the cover, in the shapes and in a
    collider's sweep, while the floor comes within the radius of the lower cap, and not below."""
    cylinder = Cylinder(p1, p2, r)
    cover = cylinder.stretch(t)
    swept = Collider.from_any([cylinder]).try_stretch_d(t)
    low = min(p1[2], p2[2])
    for gap, touches in [(0.5 * r, True), (0.999 * r, True), (1.001 * r, False), (2 * r, False)]:
        floor = Plane((0, 0, 1), low - gap)
        assert not any(floor.collides(cylinder.translated((w * np.array(t)).tolist())) for w in np.linspace(0, 1, 11))
        assert any(floor.collides(x) for x in cover) is touches, gap
        assert Collider.from_any([floor]).collides_other(swept) is touches, gap


def test_path_sweeps_hold_the_path():
    rng = np.random.default_rng(5)
    for _ in range(100):
        o = np.array(general(rng, 20))
        d = np.array(general(rng, rng.uniform(0.1, 8)))
        t = np.array(general(rng, rng.uniform(0.05, 4)))
        if np.linalg.norm(np.cross(d, t)) < 1e-3:
            continue
        tol = 1e-5 * (1 + np.linalg.norm(o))
        [segment] = LineSegment(o.tolist(), (o + d).tolist()).stretch(t.tolist())
        for i in np.linspace(0, 1, 5):
            for j in np.linspace(0, 1, 5):
                assert in_polygon(segment, o + i * d + j * t, tol)
        assert not in_polygon(segment, o + 1.5 * d + 0.5 * t, tol)
        # The ray's and the line's bands hold the origin, origin + t and the middle of the path,
        # whatever their orientation.
        for cls in (Ray, Line):
            [band] = cls(o.tolist(), d.tolist()).stretch(t.tolist())
            assert type(band) is ConvexPolygon
            for w in (0, 0.5, 1):
                assert in_polygon(band, o + w * t, tol), (cls, w)
            assert in_polygon(band, o + 0.5 * t + 1000 * d / np.linalg.norm(d), 1e-3)
        [ray_band] = Ray(o.tolist(), d.tolist()).stretch(t.tolist())
        assert not in_polygon(ray_band, o + 0.5 * t - d / np.linalg.norm(d), 1e-3)
        [line_band] = Line(o.tolist(), d.tolist()).stretch(t.tolist())
        assert in_polygon(line_band, o + 0.5 * t - 1000 * d / np.linalg.norm(d), 1e-3)


def test_sweeps_along_the_shape_keep_their_kind():
    assert [type(x) for x in Ray((0, 0, 0), (1, 0, 0)).stretch((2, 0, 0))] == [Ray]
    assert [type(x) for x in Line((0, 0, 0), (1, 0, 0)).stretch((-2, 0, 0))] == [Line]
    assert [type(x) for x in Cuboid((0, 0, 0), ((0, 1, 0), (1, 0, 0), (0, 0, 1)), (1, 1, 1)).stretch((0, 0, 3))] == [
        Cuboid]
    [rotated] = Cuboid((0, 0, 0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1)).rotated_quat(
        Quat.from_rotation_z(0.3)).stretch((1, 0, 0))
    assert type(rotated) is ConvexPolytope and rotated.obb().center == Vec3(0.5, 0, 0)
    assert math.isclose(rotated.obb().half_extents[0], 1 + math.cos(0.3) / 2, rel_tol=1e-6)
