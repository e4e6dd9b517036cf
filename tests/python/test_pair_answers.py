"""One pair, one answer, however it is asked: the shapes' own pair test both ways, a collider of
the member alone and among many others, before and after refine_bounding, its pickled copy and
collides_other in both orders, for members with NaN or infinite values, zero-area polygons,
zero-length axes, the cylinder pairs of a walking robot's leg and pairs pushed to the touch."""
import math
import pickle

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane,
                      Ray, Sphere)

NAN, INF = math.nan, math.inf
IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
TURNED = ((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1))
CUBE_PLANES = [((1, 0, 0), 1), ((-1, 0, 0), 1), ((0, 1, 0), 1), ((0, -1, 0), 1), ((0, 0, 1), 1), ((0, 0, -1), 1)]
CUBE_CORNERS = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
SQUARE = ConvexPolygon((0.2, 0.1, 0), (0, 0, 1), [(1, 1), (-1, 1), (-1, -1), (1, -1)])
UNBOUNDED = (Line, Ray, Plane)


def t(v):
    return tuple(float(x) for x in v)


def shape_of(kind, rng, at, size):
    """A shape of `kind` about `size` across at `at`, turned at random."""
    rot = Rotation.random(random_state=rng).as_matrix()
    if kind == "sphere":
        return Sphere(t(at), size)
    if kind in ("capsule", "cylinder"):
        return (Capsule if kind == "capsule" else Cylinder)(t(at - rot[2] * size), t(at + rot[2] * size), 0.4 * size)
    if kind == "cuboid":
        return Cuboid(t(at), [t(a) for a in rot], t(size * rng.uniform(0.5, 1.5, 3)))
    if kind == "polytope":
        return ConvexPolytope([(t(n), float(n @ at) + size) for n in (rot[0], -rot[0], rot[1], -rot[1], rot[2], -rot[2])],
                              [t(at + size * (rot.T @ np.array(c))) for c in CUBE_CORNERS])
    if kind == "polygon":
        ring = [(size * math.cos(a), size * math.sin(a)) for a in np.linspace(0, 2 * math.pi, 6, endpoint=False)]
        return ConvexPolygon(t(at), t(rot[0]), ring)
    if kind == "segment":
        return LineSegment(t(at - rot[0] * size), t(at + rot[0] * size))
    if kind in ("line", "ray"):
        return (Line if kind == "line" else Ray)(t(at), t(rot[0]))
    return Plane(t(rot[0]), float(rot[0] @ at))


KINDS = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment", "line", "ray", "plane"]
BOUNDED = KINDS[:7]


def queries():
    """Two of every kind near the origin and one a little farther off, the same every run."""
    rng = np.random.default_rng(56)
    return [shape_of(kind, rng, rng.uniform(-d, d, 3), rng.uniform(0.3, 0.9)) for kind in KINDS for d in (0.8, 0.8, 2.5)]


# Far members, 50 to 60 away, and which of the queries each count of them touches.
FILL_RNG = np.random.default_rng(7)
FILL = [shape_of(str(kind), FILL_RNG, FILL_RNG.uniform(50, 60, 3), 0.5) for kind in FILL_RNG.choice(BOUNDED, 1999)]
QUERIES = queries()
FILL_HITS = {n: [any(f.collides(q) for f in FILL[:n]) for q in QUERIES] for n in (0, 99, 1999)}

ODD_MEMBERS = {
    "sphere, NaN centre": Sphere((NAN, 0, 0), 1),
    "sphere, NaN radius": Sphere((0, 0, 0), NAN),
    "sphere, infinite radius": Sphere((0, 0, 0), INF),
    "sphere, infinite centre": Sphere((INF, 0, 0), 1),
    "capsule, NaN end": Capsule((NAN, 0, 0), (1, 0, 0), 0.5),
    "capsule, NaN radius": Capsule((0, 0, 0), (1, 0, 0), NAN),
    "capsule, infinite radius": Capsule((0, 0, 0), (1, 0, 0), INF),
    "capsule, infinite end": Capsule((0, 0, 0), (0, INF, 0), 0.5),
    "capsule, zero-length axis": Capsule((0.3, 0.2, 0.1), (0.3, 0.2, 0.1), 0.7),
    "cylinder, NaN end": Cylinder((0, 0, 0), (0, NAN, 1), 0.5),
    "cylinder, NaN radius": Cylinder((0, 0, 0), (1, 0, 0), NAN),
    "cylinder, infinite radius": Cylinder((0, 0, 0), (1, 0, 0), INF),
    "cylinder, zero-length axis": Cylinder((0.3, 0.2, 0.1), (0.3, 0.2, 0.1), 0.7),
    "box, NaN centre, axis-aligned": Cuboid((NAN, 0, 0), IDENTITY, (1, 1, 1)),
    "box, NaN centre, turned": Cuboid((NAN, 0, 0), TURNED, (1, 1, 1)),
    "box, NaN axis": Cuboid((0, 0, 0), ((NAN, 0, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1)),
    "box, infinite half extent": Cuboid((0, 0, 0), TURNED, (INF, 1, 1)),
    "box, NaN half extent": Cuboid((0, 0, 0), IDENTITY, (NAN, 1, 1)),
    "polytope, NaN corner": ConvexPolytope(CUBE_PLANES, CUBE_CORNERS[:-1] + [(NAN, 1, 1)]),
    "polytope, infinite plane offset": ConvexPolytope(CUBE_PLANES[:-1] + [((0, 0, -1), INF)], CUBE_CORNERS),
    "polygon, NaN corner": ConvexPolygon((0, 0, 0), (0, 0, 1), [(1, 0), (0, 1), (NAN, 0)]),
    "polygon, NaN normal": ConvexPolygon((0, 0, 0), (0, NAN, 1), [(1, 0), (0, 1), (-1, 0)]),
    "polygon, scaled to zero area": SQUARE.scaled(0),
    "polygon, three equal corners": ConvexPolygon((0.1, 0, 0.2), (0.3, 0.4, 0.8), [(0.5, 0.5)] * 3),
    "polygon, corners on one line": ConvexPolygon((0, 0.3, 0), (0, 1, 0), [(-1, 0.2), (1, 0.2), (0, 0.2)]),
    "segment, NaN end": LineSegment((0, 0, 0), (NAN, 1, 0)),
    "segment, zero length": LineSegment((0.3, 0.2, 0.1), (0.3, 0.2, 0.1)),
    "segment, infinite end": LineSegment((0, 0, 0), (INF, 0, 0)),
    "line, NaN direction": Line((0, 0, 0), (NAN, 1, 0)),
    "ray, infinite origin": Ray((INF, 0, 0), (1, 0, 0)),
    "plane, NaN normal": Plane((NAN, 0, 1), 0),
}


def answers(member, query, n, refined):
    """Every path's answer for `member` among the first n far members against `query`, with and
    without refine_bounding."""
    crowd, alone = Collider.from_any([member] + FILL[:n]), Collider.from_any([query])
    if refined:
        crowd.refine_bounding()
        alone.refine_bounding()
    got = {"collides": crowd.collides(query), "collides_other": crowd.collides_other(alone),
           "collides_other reversed": alone.collides_other(crowd), "pickled": pickle.loads(pickle.dumps(crowd)).collides(query)}
    if n == 0 and not isinstance(query, UNBOUNDED):
        got["as the query"] = Collider.from_any([query]).collides(member)
    return got


@pytest.mark.parametrize("member", ODD_MEMBERS.values(), ids=ODD_MEMBERS.keys())
def test_an_odd_member_answers_as_its_own_pair_test_on_every_path(member):
    """The member's own pair test decides: a NaN it reads as contact is contact, one it reads as no
    contact is none, on every path, alone and among 100 and 2 000 members, whose rows the NaN must
    neither hide nor widen to everything, before and after refine_bounding."""
    for i, query in enumerate(QUERIES):
        own = member.collides(query)
        assert query.collides(member) is own, query
        for n in FILL_HITS:
            want = own or FILL_HITS[n][i]
            for refined in (False, True):
                got = answers(member, query, n, refined)
                assert all(v is want for v in got.values()), (query, n, refined, want, got)


def test_refine_bounding_keeps_the_other_members_in_sight():
    """A sphere with a NaN centre makes the collider's sphere unbounded, never NaN or 0: the other
    members' contacts stay found in both orders of collides_other."""
    scene = Collider.from_any([Sphere((NAN, 0, 0), 1), Sphere((5, 0, 0), 1)])
    scene.refine_bounding()
    arm = Collider.from_any([Sphere((6.5, 0, 0), 1)])
    assert scene.collides(Sphere((6.5, 0, 0), 1))
    assert scene.collides_other(arm) and arm.collides_other(scene)


def point_or_segment_of(polygon):
    """The corners of a polygon of zero area in space (centre + x u_axis + y v_axis): the point
    they make, a sphere of radius 0, or the segment between the two farthest apart."""
    c, u, v = (np.array(list(a)) for a in (polygon.center, polygon.u_axis, polygon.v_axis))
    corners = [c + x * u + y * v for x, y in polygon.vertices_2d]
    a, b = max(((p, q) for p in corners for q in corners), key=lambda pq: np.linalg.norm(pq[0] - pq[1]))
    return Sphere(t(a), 0) if np.array_equal(a, b) else LineSegment(t(a), t(b))


@pytest.mark.parametrize("zero", [
    SQUARE.scaled(0),
    ConvexPolygon((0.1, 0, 0.2), (0, 0, 1), [(0.5, 0.5)] * 3),
    ConvexPolygon((0, 0.3, 0), (0, 1, 0), [(-1, 0.2), (1, 0.2), (0, 0.2)]),
], ids=["scaled square", "equal corners", "corners on a line"])
def test_a_zero_area_polygon_is_the_point_or_segment_it_is(zero):
    """Paths crossing its plane 7 units away miss it; every shape near it answers as the point or
    the segment of its corners, on every path."""
    point_or_segment = point_or_segment_of(zero)
    c, n = np.array(list(zero.center)), np.array(list(zero.normal))
    across = np.cross(n, (1, 0, 0) if abs(n[0]) < 0.9 else (0, 1, 0))
    away = 7 * across / np.linalg.norm(across)
    crossing = [LineSegment(t(c + away - 2 * n), t(c + away + 2 * n)), Line(t(c + away), t(n)), Ray(t(c + away - 2 * n), t(n))]
    for path in crossing:
        assert zero.collides(path) is path.collides(zero) is False
        assert Collider.from_any([zero]).collides(path) is False
    rng = np.random.default_rng(3)
    answered = set()
    for kind in KINDS:
        for _ in range(12):
            q = shape_of(kind, rng, rng.uniform(-1.2, 1.2, 3), rng.uniform(0.2, 0.8))
            want = point_or_segment.collides(q)
            answered.add(want)
            assert zero.collides(q) is q.collides(zero) is want, q
            holding = Collider.from_any([zero])
            assert holding.collides(q) is want, q
            if not isinstance(q, UNBOUNDED):
                assert holding.collides_other(Collider.from_any([q])) is want, q
                assert Collider.from_any([q]).collides(zero) is want, q
    assert answered == {True, False}


# The cylinders of a walking robot's leg, in float32 as stored: A and B overlap by 1.1e-5 (a ball
# of 5.2e-6 lies inside both); C and the box D are 1e-5 apart.
LEG_A = Cylinder((-0.09678437560796738, 0.41581982374191284, 0.150706484913826),
                 (-0.01715388335287571, 0.28233012557029724, -0.08519179373979568), 0.017500000074505806)
LEG_B = Cylinder((-0.0919530987739563, 0.15978780388832092, -0.091197170317173),
                 (-0.0919530987739563, 0.2987182140350342, -0.07392465323209763), 0.05000000074505806)
LEG_C = Cylinder((-0.23324264585971832, -0.2732541263103485, 0.16592228412628174),
                 (0.015932884067296982, -0.2980117201805115, 0.03512806445360184), 0.017500000074505806)
LEG_D = Cuboid((-0.14557142555713654, -0.3340367376804352, 0.3020583987236023),
               [(0.6585718393325806, -0.37616848945617676, -0.6517517566680908),
                (0.41437622904777527, 0.904237687587738, -0.10318222641944885),
                (0.6281524300575256, -0.20211753249168396, 0.7513807415962219)],
               (0.1180601716041565, 0.16390463709831238, 0.12473855912685394))


def scaled_about_origin(cyl, f):
    return Cylinder(t(f * np.array(list(cyl.p1))), t(f * np.array(list(cyl.p2))), f * cyl.radius)


def every_form(a, b):
    ca, cb = Collider.from_any([a]), Collider.from_any([b])
    return {"a.collides(b)": a.collides(b), "b.collides(a)": b.collides(a), "[a].collides(b)": ca.collides(b),
            "[b].collides(a)": cb.collides(a), "[a].collides_other([b])": ca.collides_other(cb),
            "[b].collides_other([a])": cb.collides_other(ca)}


@pytest.mark.parametrize("a, b, want", [
    (LEG_A, LEG_B, True),
    (scaled_about_origin(LEG_A, 10), scaled_about_origin(LEG_B, 10), True),
    (LEG_C, LEG_D, None),
], ids=["overlap of 1.1e-5", "the same scaled by 10 about the origin", "1e-5 apart"])
def test_the_leg_cylinders_answer_alike_in_every_form(a, b, want):
    got = every_form(a, b)
    assert len(set(got.values())) == 1, got
    if want is not None:
        assert got["a.collides(b)"] is want


SOLID_KINDS = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment"]


@pytest.mark.parametrize("kind", SOLID_KINDS)
def test_pairs_pushed_to_the_touch_answer_alike_in_every_form(kind):
    """Every kind against `kind`, the query moved along a random direction and bisected to the last
    place where a collider of the member finds it: there and one step on, every form gives one
    answer (the issue's 300 random pairs found 7 apart)."""
    rng = np.random.default_rng(SOLID_KINDS.index(kind) + 560)
    pushed = 0
    for other in KINDS:
        for _ in range(4):
            member = shape_of(other, rng, np.zeros(3), rng.uniform(0.3, 1.0))
            query = shape_of(kind, rng, np.zeros(3), rng.uniform(0.3, 1.0))
            u = rng.normal(size=3)
            u /= np.linalg.norm(u)
            at = lambda s: query.translated(t(u * s))  # noqa: E731
            holding = Collider.from_any([member])
            lo, hi = 0.0, 8.0
            if not holding.collides(at(lo)) or holding.collides(at(hi)):
                continue
            for _ in range(60):
                mid = (lo + hi) / 2
                lo, hi = (mid, hi) if holding.collides(at(mid)) else (lo, mid)
            for s, want in ((lo, True), (hi, False)):
                got = every_form(member, at(s))
                assert all(v is want for v in got.values()), (member, at(s), got)
            pushed += 1
    assert pushed >= 20
