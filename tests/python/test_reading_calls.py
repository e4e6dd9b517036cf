"""Calls that only read their argument: a Collider, Pointcloud, SphereCollection, polytope, polygon
or curve given to them is read where it lies for the length of the call (a Collider or a
SphereCollection under a shared borrow of it). They answer as for the same argument converted
(an object of another type with the same members, read into a record of the call's own) and for
a copy of it and, in collides_other under rigid poses, as the other order does; a writer of the
argument during the call is refused as a writer of the receiver is, whether a signal handler in
the calling thread or another thread; and the argument stays whole while other threads write it
or drop it."""
import pickle
import signal
import threading
import types

import numpy as np
import pytest

from kelvanor import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Line, Mat3, Plane, Pointcloud, Polyline, Ray,
                      Sphere, SphereCollection, Spline)
from test_collider import Held
from test_collider_queries import random_cloud, random_scene

STRETCH = Mat3((1.5, 0, 0), (0, 1, 0), (0, 0, 0.7))  # a pose that is not rigid


def copied(x):
    return pickle.loads(pickle.dumps(x))


def argument_kinds(rng, asker):
    """(kind, argument, rigid): a collider with point clouds and one without, a lone cloud, the
    same under a pose that is not rigid, and the asker itself."""
    clouds = [random_cloud(rng)[0] for _ in range(rng.integers(1, 3))]
    with_clouds = Collider.from_any([m for m in random_scene(rng) if not isinstance(m, Pointcloud)] + clouds)
    bare = Collider.from_any([m for m in random_scene(rng) if not isinstance(m, Pointcloud)])
    lone = random_cloud(rng)[0]
    return [("collider with clouds", with_clouds, True), ("collider without clouds", bare, True),
            ("lone cloud", lone, True), ("lone cloud, stretched", lone.rotated_mat(STRETCH), False),
            ("the asker itself", asker, True)]


def test_collides_other_reads_its_argument_as_a_copy_and_as_the_other_order():
    rng = np.random.default_rng(4207)
    answers = {}
    for _ in range(150):
        asker = Collider.from_any(random_scene(rng))
        for kind, arg, rigid in argument_kinds(rng, asker):
            got = asker.collides_other(arg)
            assert got is asker.collides_other(copied(arg)), kind
            assert got is asker.collides_other([arg]), kind  # a sequence: its items are copied
            if rigid:
                other = arg if isinstance(arg, Collider) else Collider.from_any([arg])
                assert got is other.collides_other(asker), kind
            answers.setdefault(kind, set()).add(got)
    assert all(seen == {True, False} for kind, seen in answers.items() if kind != "the asker itself"), answers


def test_a_cloud_argument_that_is_moved_answers_as_its_points_do():
    """The cloud lent to collides_other keeps its pose: a far copy moved next to the asker hits."""
    asker = Collider.from_any([Capsule((0, 0, 0), (0, 0, 1), 0.1)])
    far = Pointcloud([(10, 0, 0.5), (10, 0.05, 0.5)], point_radius=0.02)
    near = far.translated((-9.88, 0, 0))
    assert asker.collides_other(far) is False and asker.collides_other(near) is True
    assert asker.collides_other(Collider.from_any([far, Sphere((5, 5, 5), 1)])) is False
    assert asker.collides_other(Collider.from_any([near, Sphere((5, 5, 5), 1)])) is True
    assert far.collides(near) is False and near.collides(near.translated((0.01, 0, 0))) is True


def clouds(rng):
    a = Pointcloud(rng.uniform(-1, 1, (300, 3)).tolist(), (0.0, 0.2), 0.02)
    return a, a.translated((1e-3, 0, 0))


def sphere_sets(rng):
    a = SphereCollection.from_slice([Sphere(tuple(c), r) for c, r in zip(rng.uniform(-1, 1, (40, 3)).tolist(),
                                                                              rng.uniform(0.1, 0.5, 40).tolist())])
    b = SphereCollection.from_slice([a.get(i) for i in range(len(a))])
    b.push(Sphere((0, 0, 0), 1))
    return a, b


def polytopes(rng):
    planes = [((1, 0, 0), 0.5), ((-1, 0, 0), 0.5), ((0, 1, 0), 0.4), ((0, -1, 0), 0.4), ((0, 0, 1), 0.3),
              ((0, 0, -1), 0.3)]
    corners = [(x, y, z) for x in (-0.5, 0.5) for y in (-0.4, 0.4) for z in (-0.3, 0.3)]
    p = ConvexPolytope(planes, corners)
    return p, p.translated((1e-3, 0, 0))


def polygons(rng):
    g = ConvexPolygon((0, 0, 0), (0, 0, 1), [(1, 0), (0, 1), (-1, 0), (0, -1)])
    return g, g.translated((1e-3, 0, 0))


def curves(cls):
    def make(rng):
        c = cls(rng.uniform(-1, 1, (50, 3)).tolist())
        return c, c.translated((1e-3, 0, 0))
    return make


def bounded_scene(rng, clouds):
    return [m for m in random_scene(rng) if not isinstance(m, (Pointcloud, Plane, Line, Ray))] + \
        [random_cloud(rng)[0] for _ in range(clouds)]


def collider_pairs(rng):
    """A collider of shapes and a cloud, and one of shapes and two clouds about the same place."""
    return Collider.from_any(bounded_scene(rng, 1)), Collider.from_any(bounded_scene(rng, 2))


def collider_and_cloud(rng):
    """A collider of shapes and a cloud, and a cloud spread over the same place."""
    return Collider.from_any(bounded_scene(rng, 1)), Pointcloud(rng.uniform(-3, 3, (200, 3)).tolist(), point_radius=0.3)


# The same members under another type, which the call converts into a record of its own: an
# object answering the attributes the class's converter reads, or a list of the argument. A
# SphereCollection has no other reading (its converter takes only instances): its stand-in is a
# collection made anew from its spheres.
def duck(**attributes):
    return types.SimpleNamespace(**attributes)


def cloud_duck(c):
    return duck(__getnewargs_ex__=c.__getnewargs_ex__)


ACCESSORS = ["spheres", "capsules", "cuboids", "cylinders", "planes", "polytopes", "polygons", "lines", "rays",
             "segments", "pointclouds"]

CONVERTED = {
    Pointcloud: cloud_duck,
    SphereCollection: lambda s: SphereCollection.from_slice([s.get(i) for i in range(len(s))]),
    ConvexPolytope: lambda p: duck(planes=p.planes, vertices=p.vertices),
    ConvexPolygon: lambda g: duck(center=g.center, normal=g.normal, u_axis=g.u_axis, v_axis=g.v_axis,
                                  vertices_2d=g.vertices_2d),
    Polyline: lambda c: duck(points=c.points),
    Spline: lambda c: duck(points=c.points),
    Collider: lambda c: duck(**{name: getattr(c, name) for name in ACCESSORS}),
}


def converted(y):
    return CONVERTED[type(y)](y)


def swept(ask):
    """The receiver moved step by step across the argument, which each call is given as it is."""
    steps = [(dx, 0.0, 0.0) for dx in np.linspace(-12, 12, 25)]
    return lambda x, y: [ask(x.translated(step), y) for step in steps]


# (call, a receiver and an argument near it), the call handed only the argument: every answer of
# the call with the argument, with it converted, with it listed (for collides_other), with a
# pickled copy of it and with the receiver itself as its argument.
TOLERANCES = (0.0, 1e-4, 1e-2)
READS = {
    "Pointcloud.abs_diff_eq": (lambda x, y: [x.abs_diff_eq(y, d) for d in TOLERANCES], clouds),
    "Pointcloud.collides": (swept(lambda x, y: x.collides(y)), clouds),
    "SphereCollection.abs_diff_eq": (lambda x, y: [x.abs_diff_eq(y, d) for d in TOLERANCES[::2]], sphere_sets),
    "ConvexPolytope.abs_diff_eq": (lambda x, y: [x.abs_diff_eq(y, d) for d in TOLERANCES], polytopes),
    "ConvexPolygon.abs_diff_eq": (lambda x, y: [x.abs_diff_eq(y, d) for d in TOLERANCES], polygons),
    "Polyline.abs_diff_eq": (lambda x, y: [x.abs_diff_eq(y, d) for d in TOLERANCES], curves(Polyline)),
    "Spline.abs_diff_eq": (lambda x, y: [x.abs_diff_eq(y, d) for d in TOLERANCES], curves(Spline)),
    "Collider.collides_other, a collider": (swept(lambda x, y: x.collides_other(y)), collider_pairs),
    "Collider.collides_other, a lone cloud": (swept(lambda x, y: x.collides_other(y)), collider_and_cloud),
}


@pytest.mark.parametrize("name", READS)
def test_reading_calls_answer_as_for_a_converted_argument_a_copy_and_themselves(name):
    call, make = READS[name]
    for seed in range(5 if name.startswith("Collider") else 1):
        x, y = make(np.random.default_rng(seed + 5))
        answers = call(x, y)
        assert answers == call(x, converted(y)), "converted"
        if isinstance(x, Collider):
            assert answers == call(x, [y]), "listed"
        assert answers == call(x, copied(y)) == call(copied(x), y), "pickled"
        assert call(x, x) == call(x, converted(x)) == call(x, copied(x))
        if name.endswith("abs_diff_eq"):  # the pairs lie 1e-3 apart (or differ in length)
            assert all(a is True for a in call(x, x))
            assert answers[0] is False or name.startswith("Pointcloud")  # a cloud's pose is not compared
        else:  # the receiver sweeps from missing the argument to touching it and past
            assert set(answers) == {True, False}, answers


def test_an_argument_held_by_a_writer_refuses_every_reading_call():
    """While another thread is inside an add or a push of the argument, a call reading it is
    refused, an empty receiver's too, and the write is applied."""
    spheres = SphereCollection.from_slice([Sphere((0, 0, 0), 1)])
    env = Collider.from_any([Pointcloud([(0, 0, 0)]), Sphere((2, 0, 0), 1)])
    asker = Collider.from_any([Sphere((0, 0, 0), 1)])
    reads = [(env, "add", lambda: asker.collides_other(env)), (env, "add", lambda: Collider().collides_other(env)),
             (spheres, "push", lambda: SphereCollection.from_slice([Sphere((0, 0, 0), 1)]).abs_diff_eq(spheres, 0.0)),
             (spheres, "push", lambda: SphereCollection().abs_diff_eq(spheres, 0.0))]
    for arg, writer, read in reads:
        held = Held()
        t = threading.Thread(target=getattr(arg, writer), args=(held,))
        t.start()
        try:
            assert held.entered.wait(60)
            with pytest.raises(RuntimeError, match="^Already mutably borrowed"):
                read()
        finally:
            held.release.set()
            t.join()
    assert len(spheres) == 3 and len(env.spheres()) == 3


def test_a_handler_that_writes_the_argument_during_the_call_is_refused_as_for_the_receiver():
    """The tolerance is read after the argument is lent: a signal handler run meanwhile cannot
    change the argument, as it cannot change the receiver."""
    receiver = SphereCollection.from_slice([Sphere((0, 0, 0), 1)])
    argument = SphereCollection.from_slice([Sphere((0, 0, 0), 1)])
    seen = []

    def handler(signum, frame):
        for target in (receiver, argument):
            try:
                target.push(Sphere((5, 0, 0), 1))
                seen.append("pushed")
            except RuntimeError as e:
                seen.append(str(e))

    class Tolerance:
        def __float__(self):
            signal.raise_signal(signal.SIGUSR1)  # its handler runs before this returns
            return 0.0

    previous = signal.signal(signal.SIGUSR1, handler)
    try:
        assert receiver.abs_diff_eq(argument, Tolerance()) is True
    finally:
        signal.signal(signal.SIGUSR1, previous)
    assert seen == ["Already borrowed", "Already borrowed"]
    assert len(receiver) == len(argument) == 1
    argument.push(Sphere((5, 0, 0), 1))  # the borrows ended with the call
    assert receiver.abs_diff_eq(argument, 0.0) is False


def test_readers_of_an_argument_that_other_threads_write_and_drop():
    """Readers ask with a shared collider, a shared cloud and a shared sphere set while writers add
    to the collider and the sphere set, refine the collider, and another thread keeps replacing
    the shared collider (dropping the old one): every read answers right or is refused, every write
    is applied or refused, and what was applied is all there at the end."""
    scan = Pointcloud(np.random.default_rng(9).uniform((1, -0.2, -0.2), (1.4, 0.2, 0.2), (2000, 3)).tolist(),
                      (0.0, 0.1), 0.01)
    far = Sphere((0, 0, 40), 0.5)

    def env():
        return Collider.from_any([scan, Sphere((0, 3, 0), 0.5), Capsule((0, -3, 0), (0, -3, 1), 0.2)])

    hit = Collider.from_any([Capsule((0.9, 0, 0), (1.5, 0, 0), 0.05)])
    miss = Collider.from_any([Sphere((0, 0, 0), 0.5), Capsule((0, 0, 5), (1, 0, 5), 0.1)])
    shared = {"env": env(), "spheres": SphereCollection.from_slice([far])}
    steady = shared["env"]
    wrong, failures = [], []
    applied = [{"adds": 0, "pushes": 0} for _ in range(2)]  # each writer's own
    rounds = 400

    def read():
        for i in range(rounds):
            for asker, want, target in ((hit, True, steady), (miss, False, steady), (hit, True, shared["env"])):
                try:
                    if asker.collides_other(target) is not want:
                        wrong.append((i, want))
                except RuntimeError as e:
                    assert str(e) == "Already mutably borrowed"
            if hit.collides_other(scan) is not True or miss.collides_other(scan) is not False:
                wrong.append((i, "cloud"))
            try:
                shared["spheres"].abs_diff_eq(shared["spheres"], 0.0)
                SphereCollection.from_slice([far]).abs_diff_eq(shared["spheres"], 0.0)
            except RuntimeError as e:
                assert str(e) == "Already mutably borrowed"

    def write(applied):
        for i in range(rounds):
            for call, count in ((lambda: steady.add(far), "adds"), (lambda: steady.include([far]), "adds"),
                                (steady.refine_bounding, None), (lambda: shared["spheres"].push(far), "pushes")):
                try:
                    call()
                    if count:
                        applied[count] += 1
                except RuntimeError as e:
                    assert str(e) == "Already borrowed"

    def swap():
        for _ in range(rounds):
            shared["env"] = env()

    def guarded(body):
        def run():
            try:
                body()
            except BaseException as e:  # noqa: BLE001 - reported below
                failures.append(repr(e))
        return run

    writers = [lambda mine=mine: write(mine) for mine in applied]
    threads = [threading.Thread(target=guarded(f)) for f in [read] * 4 + writers + [swap]]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures and not wrong, (failures, wrong[:5])
    assert len(steady.spheres()) == 1 + sum(a["adds"] for a in applied)
    assert len(shared["spheres"]) == 1 + sum(a["pushes"] for a in applied)
    assert hit.collides_other(steady) is True and miss.collides_other(steady) is False
