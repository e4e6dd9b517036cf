"""Collider: construction, adds and merges, the converter, member getters, pickle states and the
whole-collider transforms (each member against a NumPy f64 reference of its own map)."""
import pickle
import re
import textwrap
import threading

import numpy as np
import pytest

from conftest import ADDRESS_SPACE_CAP, needs_failing_allocation
from kelvanor import (Affine3, Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment,
                      Mat3, Plane, Pointcloud, Quat, Ray, Sphere, SphereCollection, Vec3)

F32 = np.float32


def f32(v):
    return np.array(v, dtype=F32).astype(np.float64)


def members():
    """One member of every kind a converter reads, in an order unlike the member order."""
    return [
        Plane((0, 0, 1), 2), Sphere((1, 2, 3), 0.5), Capsule((0, 1, 0), (2, 1, 0.5), 0.25),
        Cuboid((1, 1, 1), ((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1)), (0.5, 1, 2)), Cylinder((-1, 0, 0), (-1, 0, 3), 0.75), Line((0, 0, 0), (1, 1, 0)),
        Ray((1, 0, 0), (0, 0, 1)), LineSegment((0, 0, 0), (1, 2, 2)), Pointcloud([(0, 0, 0), (1, 2, 3)]),
    ]


GETTERS = ["capsules", "cuboids", "cylinders", "planes", "polygons", "polytopes", "lines", "rays", "segments",
           "pointclouds"]


def contents(c):
    """Every member as its text form, kind by kind, and the spheres as rows."""
    out = {name: [repr(m) for m in getattr(c, name)()] for name in GETTERS if name != "pointclouds"}
    out["pointclouds"] = [repr(p.aabb()) for p in c.pointclouds()]
    s = c.spheres()
    out["spheres"] = [repr(s[i]) for i in range(len(s))]
    return out


def test_empty_collider():
    c = Collider()
    assert c.mask() == 0 and repr(c) == "Collider(mask=0x0000)" and vars(c) == {}
    assert all(getattr(c, name)() == [] for name in GETTERS)
    assert type(c.spheres()) is SphereCollection and len(c.spheres()) == 0
    with pytest.raises(TypeError):
        Collider(1)


def test_adds_set_mask_bits_and_keep_order():
    c = Collider()
    shapes = members()
    for s in shapes:
        assert c.add(s) is None
    assert c.mask() == 0xF8F and repr(c) == "Collider(mask=0x0f8f)"
    got = contents(c)
    assert got["planes"] == [repr(shapes[0])] and got["spheres"] == [repr(shapes[1])]
    assert got["capsules"] == [repr(shapes[2])] and got["cuboids"] == [repr(shapes[3])]
    assert got["cylinders"] == [repr(shapes[4])] and got["segments"] == [repr(shapes[7])]
    assert got["pointclouds"] == [repr(shapes[8].aabb())]
    a, b, d = (Capsule((i, 0, 0), (i, 1, 0), 0.1) for i in range(3))
    caps = Collider.from_any([a, b])
    caps.include(d)
    assert [repr(x) for x in caps.capsules()] == [repr(a), repr(b), repr(d)]
    with pytest.raises(TypeError, match=r"expected a Shape \(Sphere, Cuboid, Cylinder, etc.\)") as e:
        c.add(5)
    assert e.value.__notes__ == ["while processing 'shape'"]


def test_merges_copy_and_include_changes_in_place():
    c = Collider.from_any([Sphere((0, 0, 0), 1), Plane((1, 0, 0), 0)])
    other = Collider.from_any(Capsule((0, 0, 0), (1, 0, 0), 1))
    before, other_before = contents(c), contents(other)
    for result in (c.merge(other), c.with_any(other)):
        assert type(result) is Collider and result is not c and result.mask() == 0x089
        assert contents(c) == before and contents(other) == other_before
    assert c.include(other) is None and c.mask() == 0x089 and contents(other) == other_before
    doubled = c.merge(c)
    assert all(len(v) == 2 * len(before_v) for v, before_v in zip(contents(doubled).values(), contents(c).values()))
    copy = Collider.from_any(c)
    assert copy is not c and contents(copy) == contents(c)
    copy.add(Sphere((9, 9, 9), 1))
    assert len(c.spheres()) == 1
    for call in (lambda: c.include(c), lambda: c.include([c])):
        with pytest.raises(RuntimeError, match="Already mutably borrowed"):
            call()
    assert len(c.spheres()) == 1 and len(c.capsules()) == 1 and c.mask() == 0x089


# A collider of 262 144 spheres, whose sphere store is full: the next sphere asks for a store of
# twice the rows (8.4 MB), which an address space capped 4 MiB above what the child maps refuses,
# as it refuses the copies that a merge, a motion and a state read back make. Each writer raises
# MemoryError saying what it could not allocate; the collider is as it was, and with the cap
# lifted takes the same add.
REFUSED_WRITERS = ADDRESS_SPACE_CAP + textwrap.dedent("""
    import kelvanor as k
    near, far = k.Sphere((0.5, 1.0, 2.0), 1.0), k.Sphere((50.0, 0.0, 0.0), 1.0)
    c = k.Collider.from_any([near] * (1 << 18))
    state = c.__getnewargs_ex__()[1]["__pickle_state__"]
    for name, call in [("add", lambda: c.add(far)), ("include", lambda: c.include([far])),
                       ("merge", lambda: c.merge([far])), ("translated", lambda: c.translated((1.0, 0.0, 0.0))),
                       ("scaled", lambda: c.scaled(2.0)), ("swept", lambda: c.try_stretch_d((1.0, 0.0, 0.0))),
                       ("state", lambda: k.Collider(__pickle_state__=state))]:
        cap(4 << 20)
        try:
            call()
            print(name, "returned")
        except MemoryError as e:
            print(name, e)
        finally:
            lift()
    print(c.__getnewargs_ex__()[1]["__pickle_state__"] == state, c.collides(far), c.collides(near))
    c.add(far)
    print(c.collides(far), len(c.spheres()))
""")

LEFT = r", with (\d+\.\d MB|\d+ bytes) left under this process's address-space limit"


@needs_failing_allocation
def test_a_refused_writer_says_what_it_could_not_allocate(run_python):
    lines = run_python(REFUSED_WRITERS, env={"MALLOC_MMAP_THRESHOLD_": str(128 << 10)}).strip().split("\n")
    store = "an allocation of 8.4 MB for 524288 spheres was refused" + LEFT + "; the collider is as it was"
    expected = [
        "add cannot add the shape to the collider: " + store,
        "include cannot include the members in the collider: " + store,
        "merge cannot make the merged collider: an allocation toward the copy of the collider was refused" + LEFT,
        "translated cannot make the moved collider: an allocation toward its moved members was refused" + LEFT,
        "scaled cannot make the scaled collider: an allocation toward its scaled members was refused" + LEFT,
        r"swept cannot make the swept collider: an allocation of \d+\.\d MB for \d+ capsules was refused" + LEFT,
        "state cannot read the collider back from its state: an allocation toward its members was refused" + LEFT,
    ]
    assert len(lines) == len(expected) + 2, lines
    for line, pattern in zip(lines, expected):
        assert re.fullmatch(pattern, line), line
    assert lines[-2:] == ["True False True", "True 262145"]


class Accessors:
    def __init__(self, **results):
        for name, value in results.items():
            setattr(self, name, (lambda v: (lambda: v() if callable(v) else v))(value))


def raises_value_error():
    raise ValueError("no")


@pytest.mark.parametrize("obj, mask, spheres", [
    (None, 0, 0), ([], 0, 0), (iter(()), 0, 0), (Sphere((1, 2, 3), 1), 0x080, 1), (Plane((0, 0, 1), 0), 0x008, 0),
    ((s for s in [Sphere((0, 0, 0), 1), Capsule((0, 0, 0), (1, 0, 0), 1)]), 0x081, 1),
    (Accessors(spheres=[Sphere((0, 0, 0), 1), 7, Sphere((1, 0, 0), 1)]), 0x080, 2),
    (Accessors(spheres=None), 0, 0),
    (Accessors(capsules=raises_value_error, cuboids=[]), 0, 0),
    (Accessors(pointclouds=[]), 0, 0),
    (Accessors(spheres=SphereCollection.from_slice([Sphere((0, 0, 0), 1), Sphere((2, 0, 0), 1)]),
               segments=[LineSegment((0, 0, 0), (1, 0, 0))]), 0x480, 2),
])
def test_converter_accepts(obj, mask, spheres):
    c = Collider.from_any(obj)
    assert type(c) is Collider and c.mask() == mask and len(c.spheres()) == spheres


class Listish:
    """Not a sequence: only __len__ and __getitem__ as methods, one item unreadable."""
    def __len__(self):
        return 3

    def __getitem__(self, i):
        return [Sphere((0, 0, 0), 1), "x", Sphere((1, 0, 0), 1)][i]


def test_converter_lenient_spheres_and_strict_accessors():
    # An unreadable item is skipped by index reading, for lists and for objects that only index.
    assert len(Collider.from_any(Accessors(spheres=[Sphere((0, 0, 0), 1), 7])).spheres()) == 1
    assert len(Collider.from_any(Accessors(spheres=Listish())).spheres()) == 2
    with pytest.raises(TypeError) as e:
        Collider.from_any(Accessors(capsules=None))
    assert str(e.value) == ("PyCollider: capsules() is not a sequence of shapes: TypeError: "
                            "'None' is not an instance of 'Sequence'")
    assert e.value.__cause__ is None


@pytest.mark.parametrize("obj, text", [
    (5, "expected a Shape, a sequence of Shapes, or a Collider-like object; `int` exposes none of the collider "
        "accessors"),
    ([Sphere((0, 0, 0), 1), 5], "PyCollider: sequence item is not a Shape or Collider"),
    ("ab", "PyCollider: sequence item is not a Shape or Collider"),
    (Accessors(capsules=raises_value_error), "exposes none of the collider accessors"),
    (Accessors(lines=[Sphere((0, 0, 0), 1)]), "PyCollider: lines() is not a sequence of shapes: "),
])
def test_converter_refuses(obj, text):
    with pytest.raises(TypeError, match=text.replace("(", r"\(").replace(")", r"\)")) as e:
        Collider.from_any(obj)
    assert e.value.__notes__ == ["while processing 'obstacles'"]


ITEM = Capsule((0, 0, 0), (0, 0, 1), 0.5)
OFFERED = Capsule((5, 0, 0), (6, 0, 0), 0.25)


class BallList(list):
    """A list that is also a sphere by its attributes."""
    center, radius = (1, 2, 3), 0.5


class Indexable:
    """Items by __getitem__ alone (no __iter__), and an accessor beside them."""
    def __getitem__(self, i):
        if i:
            raise IndexError(i)
        return ITEM

    def capsules(self):
        return [OFFERED]


class Unlisted:
    """__iter__ = None: not iterable, though the class names it; read by its accessor."""
    __iter__ = None

    def capsules(self):
        return [OFFERED]


@pytest.mark.parametrize("obj, spheres, capsules", [
    ([ITEM], [], [ITEM]),
    ((ITEM,), [], [ITEM]),
    (BallList([ITEM]), [Sphere((1, 2, 3), 0.5)], []),  # a subclass is read as a shape first
    (Indexable(), [], [ITEM]),
    (Unlisted(), [], [OFFERED]),
])
def test_converter_reads_what_an_argument_offers_first(obj, spheres, capsules):
    c = Collider.from_any(obj)
    s = c.spheres()
    assert [repr(s[i]) for i in range(len(s))] == [repr(x) for x in spheres]
    assert [repr(x) for x in c.capsules()] == [repr(x) for x in capsules]


def test_converter_reads_a_list_its_items_change_as_its_iterator_does():
    """A list is read up to its length at each step: an item whose reading appends to it or cuts
    it short gives the items after it as they then are."""
    class Changing:
        radius = 0.5

        def __init__(self, change):
            self.change = change

        @property
        def center(self):
            self.change()
            return (0, 0, 0)

    grown = []
    grown.append(Changing(lambda: grown.append(Sphere((5, 0, 0), 1))))
    cut = []
    cut += [Changing(lambda: cut.__delitem__(slice(1, None))), Sphere((5, 0, 0), 1), Sphere((6, 0, 0), 1)]
    assert len(Collider.from_any(grown).spheres()) == 2 and len(grown) == 2
    assert len(Collider.from_any(cut).spheres()) == 1 and len(cut) == 1


class Looked:
    """Answers the names in `values` from its class's __getattr__ (none lies in the instance's
    dict under its name) and raises `raises[name]` from the look-up of that name."""
    def __init__(self, values, raises=()):
        self.values, self.raises = values, dict(raises)

    def __getattr__(self, name):
        if name in self.raises:
            raise self.raises[name]
        try:
            return self.values[name]
        except KeyError:
            raise AttributeError(name) from None


class Intercepted(Looked):
    """The same from __getattribute__, which every look-up passes through."""
    def __getattribute__(self, name):
        values, raises = object.__getattribute__(self, "values"), object.__getattribute__(self, "raises")
        if name in raises:
            raise raises[name]
        if name in values:
            return values[name]
        return object.__getattribute__(self, name)


BALL = {"center": (1, 2, 3), "radius": 0.5}
ENDS = {"p1": (0, 0, 0), "p2": (0, 0, 1), "radius": 0.5}


@pytest.mark.parametrize("cls", [Looked, Intercepted])
def test_converter_reads_objects_whose_class_answers_their_look_ups(cls):
    """A shape or an accessor that the class's own look-up answers reads as one in the instance;
    another Exception raised by a look-up is that reading failing (the next kind, or an accessor
    left out), and what is no Exception ends the call."""
    def read(c):
        s = c.spheres()
        return [repr(s[i]) for i in range(len(s))], [repr(x) for x in c.capsules()]

    sphere, capsule = [repr(Sphere((1, 2, 3), 0.5))], [repr(ITEM)]
    assert read(Collider.from_any([cls(BALL)])) == (sphere, [])
    assert read(Collider.from_any([cls(ENDS, {"center": ValueError("no")})])) == ([], capsule)
    assert read(Collider.from_any(cls({"capsules": lambda: [ITEM]}))) == ([], capsule)
    assert read(Collider.from_any(cls({"capsules": lambda: [ITEM]}, {"cuboids": ValueError("no")}))) == ([], capsule)
    assert Sphere((1, 2, 3.9), 0.5).collides(cls(BALL)) is True
    assert Sphere((1, 2, 4.1), 0.5).collides(cls(BALL)) is False
    for call in (lambda o: Collider.from_any([o]), lambda o: Sphere((0, 0, 0), 1).collides(o)):
        with pytest.raises(KeyboardInterrupt):
            call(cls(ENDS, {"center": KeyboardInterrupt()}))
    with pytest.raises(KeyboardInterrupt):
        Collider.from_any(cls({"capsules": lambda: [ITEM]}, {"cuboids": KeyboardInterrupt()}))


class Indexed:
    """Not a sequence: __len__ claims `n` items, __getitem__ calls `item(i)` and counts its calls."""

    def __init__(self, n, item):
        self.n, self.item, self.calls = n, item, 0

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        self.calls += 1
        return self.item(i)


def spheres_then_index_error(i):
    """A sphere, an item that does not read (so the list reading fails), a sphere, then the end."""
    if i < 3:
        return "x" if i == 1 else Sphere((i, 0, 0), 1)
    raise IndexError(i)


def raises(e):
    raise e


def test_converter_discards_what_does_not_fit():
    # The index walk of spheres() stops at the first IndexError, whatever __len__ claimed; other
    # errors skip only their index.
    listish = Indexed(10**9, spheres_then_index_error)
    assert len(Collider.from_any(Accessors(spheres=listish)).spheres()) == 2
    assert listish.calls == 2 + 4  # the list reading up to "x", then the walk up to the IndexError
    skipping = Indexed(3, lambda i: Sphere((0, 0, 0), 1) if i != 1 else raises(RuntimeError("no")))
    assert len(Collider.from_any(Accessors(spheres=skipping)).spheres()) == 2
    # A RuntimeError of another text, or of a subclass, is an accessor that does not answer.
    own_error = type("Own", (RuntimeError,), {})
    for e in (RuntimeError("Already borrowed, said the accessor"), own_error("Already borrowed")):
        assert Collider.from_any(Accessors(capsules=lambda: raises(e), cuboids=[])).mask() == 0


class Reading:
    """A sphere or a line segment whose center or p1 runs `action` while it is read."""

    def __init__(self, action):
        self.action = action

    @property
    def center(self):
        self.action()
        return (0, 0, 0)

    p1 = center
    p2 = (1, 0, 0)
    radius = 1.0


REFUSED = (RuntimeError, "^Already mutably borrowed")


@pytest.mark.parametrize("accessors, error", [
    # An accessor, an item of a strict or of the lenient list, and an indexed item that read the
    # collider being changed: the refusal is raised, not taken for something that does not fit.
    (lambda c: Accessors(capsules=c.capsules), REFUSED),
    (lambda c: Accessors(spheres=c.spheres), REFUSED),
    (lambda c: Accessors(segments=[Reading(c.mask)]), REFUSED),
    (lambda c: Accessors(spheres=[Reading(c.mask)]), REFUSED),
    (lambda c: Accessors(spheres=Indexed(2, lambda i: c.spheres() if i else Sphere((0, 0, 0), 1))), REFUSED),
    (lambda c: Accessors(spheres=Indexed(1, lambda i: Reading(c.mask))), REFUSED),
    (lambda c: Accessors(cuboids=lambda: raises(MemoryError("low"))), (MemoryError, "^low")),
    (lambda c: Accessors(spheres=[Reading(lambda: raises(MemoryError("low")))]), (MemoryError, "^low")),
    (lambda c: Accessors(spheres=lambda: raises(KeyboardInterrupt())), (KeyboardInterrupt, None)),
    (lambda c: Accessors(segments=[Reading(lambda: raises(SystemExit(3)))]), (SystemExit, "^3")),
])
def test_converter_passes_refusals_and_interrupts_through(accessors, error):
    c = Collider.from_any(Sphere((0, 0, 0), 1))
    with pytest.raises(error[0], match=error[1]):
        c.include(accessors(c))
    assert c.mask() == 0x080 and len(c.spheres()) == 1


def test_converter_passes_a_refused_sphere_collection_through():
    spheres = SphereCollection()
    seen = []

    class Center:
        radius = 1.0

        @property
        def center(self):
            try:
                Collider.from_any(Accessors(spheres=spheres))
            except RuntimeError as e:
                seen.append(str(e))
            return (0, 0, 0)

    spheres.push(Center())
    assert seen == ["Already mutably borrowed"] and len(spheres) == 1


def test_converter_refuses_an_exclusively_borrowed_collider():
    c = Collider()
    seen = []

    def items():
        try:
            c.mask()
        except RuntimeError as e:
            seen.append(str(e))
        yield Sphere((0, 0, 0), 1)

    c.include(items())
    assert seen == ["Already mutably borrowed"] and c.mask() == 0x080


def test_getters_return_independent_objects():
    c = Collider.from_any(Sphere((0, 0, 0), 1))
    for i in range(32):
        c.add(Sphere((i, 0, 0), 1))
    s = c.spheres()
    assert len(s) == 33 and s is not c.spheres()
    s.push(Sphere((5, 5, 5), 1))
    assert len(c.spheres()) == 33
    caps = Collider.from_any(Capsule((0, 0, 0), (0, 0, 2), 1)).capsules()
    assert caps[0] is not Collider.from_any(Capsule((0, 0, 0), (0, 0, 2), 1)).capsules()[0]


def state_of(c):
    args, kwargs = c.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    return kwargs["__pickle_state__"]


def test_empty_state_bytes():
    keys = ["capsules", "cuboids", "cylinders", "planes", "polygons", "polytopes", "points"]
    want = b"\x80\x03}("
    for k in keys:
        want += b"X" + len(k).to_bytes(4, "little") + k.encode() + b"]"
    want += b"X\x07\x00\x00\x00spheres}("
    for k in "xyzr":
        want += b"X\x01\x00\x00\x00" + k.encode() + b"]"
    want += b"X\x03\x00\x00\x00lenJ\x00\x00\x00\x00u"
    for k in ["lines", "rays", "segments", "pointclouds"]:
        want += b"X" + len(k).to_bytes(4, "little") + k.encode() + b"]"
    want += b"u."
    assert len(want) == 209 and state_of(Collider()) == want
    assert Collider(__pickle_state__=want).mask() == 0


def test_states_round_trip():
    c = Collider.from_any(members() + [Sphere((5, 5, 5), 2)])
    for protocol in (2, 3, 5):
        back = pickle.loads(pickle.dumps(c, protocol))
        assert type(back) is Collider and back.mask() == c.mask() and contents(back) == contents(c)
    assert Collider(__pickle_state__=bytearray(state_of(c))).mask() == c.mask()
    assert Collider(__pickle_state__=list(state_of(c))).mask() == c.mask()


def helper(**over):
    fields = {k: [] for k in ["capsules", "cuboids", "cylinders", "planes", "polygons", "polytopes", "points"]}
    fields["spheres"] = {"x": [], "y": [], "z": [], "r": [], "len": 0}
    fields.update({k: [] for k in ["lines", "rays", "segments", "pointclouds"]})
    fields.update(over)
    return fields


def test_states_from_pythons_pickler():
    c = Collider(__pickle_state__=pickle.dumps(helper(points=[(1, 2, 3), (0, 0, 0)], mask=7), 3))
    assert c.mask() == 0x040 and all(getattr(c, n)() == [] for n in GETTERS)
    seq = Collider(__pickle_state__=pickle.dumps(tuple(helper(lines=[{"origin": (0, 0, 0), "dir": (1, 0, 0)}])
                                                       .values()) + (99,), 3))
    assert seq.mask() == 0x100 and repr(seq.lines()[0]) == repr(Line((0, 0, 0), (1, 0, 0)))
    spheres = {"x": [1.0, 2.0], "y": [0.0, 0.0], "z": [0.0, 0.0], "r": [1.0, 1.0], "len": 0}
    assert Collider(__pickle_state__=pickle.dumps({**helper(spheres=spheres)}, 3)).mask() == 0


def without(key):
    h = helper()
    del h[key]
    return h


@pytest.mark.parametrize("value, text", [
    (without("cuboids"), "missing field `cuboids`"),
    (5, "invalid type"),
    (tuple(helper().values())[:11], "invalid length 11, expected struct ColliderHelper with 12 elements"),
    ({0: []}, "field identifier"),
    (helper(spheres={"x": [1.0], "y": [], "z": [], "r": [], "len": 1}), "differ in length"),
    (helper(spheres={"x": [1.0], "y": [1.0], "z": [1.0], "r": [1.0], "len": 2}), "len of 2"),
    (helper(points=[(1, 2)]), "a sequence of 3 f32 values"),
    (helper(cylinders=[{"p1": (0, 0, 0)}]), "missing field `dir`"),
    (helper(pointclouds=[5]), "struct Pointcloud"),
])
def test_untrusted_states_are_refused(value, text):
    with pytest.raises(ValueError, match="pickle decode failed: ") as e:
        Collider(__pickle_state__=pickle.dumps(value, 3))
    assert text in str(e.value)


def test_states_whose_flags_disagree_with_dir():
    """A capsule and a cylinder stored with z_aligned true but a direction that leaves z: their bounds
    come from dir, so the decoded collider answers as the same scene built from shapes."""
    flagged = {"p1": (0, 0, 0), "dir": (3, 0, 4), "radius": 1.0, "rdv": 0.04, "z_aligned": True}
    state = pickle.dumps(helper(capsules=[flagged], cylinders=[dict(flagged, p1=(5, 0, 0), dir=(4, 0, 3))]), 3)
    decoded = Collider(__pickle_state__=state)
    built = Collider.from_any([Capsule((0, 0, 0), (3, 0, 4), 1), Cylinder((5, 0, 0), (9, 0, 3), 1)])
    rng = np.random.default_rng(3)
    # Near the capsule's far end and the cylinder's far rim, beyond the radii |dir.z| / 2 + 1.
    probes = [Sphere((3.57, 0, 4.76), 0.01), Sphere((9.58, 0, 2.22), 0.01)]
    probes += [Sphere(tuple(rng.uniform(-2, 10, 3)), float(rng.uniform(0.05, 1))) for _ in range(200)]
    hits = [built.collides(p) for p in probes]
    assert hits[:2] == [True, True] and 20 < sum(hits) < 180
    assert [decoded.collides(p) for p in probes] == hits
    assert [decoded.collides_other(p) for p in probes] == hits
    assert pickle.loads(state_of(decoded))["capsules"][0]["z_aligned"] is False


def test_a_members_rdv_decodes_as_written():
    """A capsule member stored with rdv 0 beside a direction of length 2 is measured as the ball
    about p1: it misses a sphere resting on its middle that the capsule built from its fields
    touches."""
    built = Collider.from_any([Capsule((0, 0, 0), (2, 0, 0), 0.5)])
    record = pickle.loads(state_of(built))
    record["capsules"][0]["rdv"] = 0.0
    decoded = Collider(__pickle_state__=pickle.dumps(record, 3))
    assert pickle.loads(state_of(decoded))["capsules"][0]["rdv"] == 0.0
    resting, at_p1 = Sphere((1, 0, 0.55), 0.1), Sphere((0, 0, 0.55), 0.1)
    assert built.collides(resting) and not decoded.collides(resting)
    assert not decoded.collides_other(Collider.from_any(resting))
    assert built.collides(at_p1) and decoded.collides(at_p1)


def test_refused_states_and_arguments():
    with pytest.raises(ValueError, match="pickle decode failed"):
        Collider(__pickle_state__=state_of(Sphere((0, 0, 0), 1)))
    whole = state_of(Collider.from_any(members()))
    for cut in range(len(whole)):  # every truncation fails cleanly
        with pytest.raises(ValueError):
            Collider(__pickle_state__=whole[:cut])
    with pytest.raises(ValueError):
        Collider(__pickle_state__=whole + b".")
    with pytest.raises(TypeError) as e:
        Collider(__pickle_state__="abc")
    assert e.value.__notes__ == ["while processing '__pickle_state__'"]


def test_mask_is_refused_during_an_add():
    c = Collider()
    results = []

    class Slow:
        @property
        def center(self):
            t = threading.Thread(target=lambda: results.append(try_mask(c)))
            t.start()
            t.join()
            return (0, 0, 0)

        radius = 1.0

    def try_mask(col):
        try:
            return col.mask()
        except RuntimeError as e:
            return str(e)

    c.add(Slow())
    assert results == ["Already mutably borrowed"] and c.mask() == 0x080


class Held:
    """A sphere at the origin whose centre is read only once `release` is set: the thread reading
    it is inside its call, holding the collider's borrow, until then."""
    radius = 1.0

    def __init__(self):
        self.entered, self.release = threading.Event(), threading.Event()

    @property
    def center(self):
        self.entered.set()
        assert self.release.wait(30)
        return (0.0, 0.0, 0.0)


# Calls on a collider c: the writes take it exclusively, the reads share it.
WRITES = [lambda c: c.add(Sphere((9, 0, 0), 1)), lambda c: c.include([Sphere((9, 0, 0), 1)]),
          lambda c: c.refine_bounding()]
READS = [lambda c: c.collides(Sphere((5, 0, 0), 0.1)),
         lambda c: c.collides_other(Collider.from_any(Sphere((5, 0, 0), 1))),
         lambda c: Collider.from_any(Sphere((5, 0, 0), 1)).collides_other(c), lambda c: c.merge(Collider()),
         lambda c: Collider().include(c), lambda c: c.spheres(), lambda c: pickle.dumps(c),
         lambda c: c.translated((1, 0, 0)), lambda c: Collider.from_any(c)]


@pytest.mark.parametrize("holder", ["collides", "add"])
def test_a_borrow_held_by_another_thread_refuses_and_nothing_waits(holder):
    """While one thread is inside a query, another thread's writes refuse and change nothing
    (its reads run); while one thread is inside an add, every call of another refuses, and only
    that add is applied."""
    c = Collider.from_any([Sphere((5, 0, 0), 1), Capsule((0, 3, 0), (1, 3, 0), 0.5)])
    before = contents(c)
    held = Held()
    t = threading.Thread(target=getattr(c, holder), args=(held,))
    t.start()
    assert held.entered.wait(30)
    try:
        refusals = []
        for call in WRITES + READS:
            try:
                call(c)
            except RuntimeError as e:
                refusals.append(str(e))
        if holder == "collides":
            assert refusals == ["Already borrowed"] * len(WRITES) and contents(c) == before
        else:
            assert refusals == ["Already borrowed"] * len(WRITES) + ["Already mutably borrowed"] * len(READS)
    finally:
        held.release.set()
        t.join()
    if holder == "add":
        before["spheres"].append(repr(Sphere((0, 0, 0), 1)))
    assert contents(c) == before


def test_convex_members_travel_in_states_and_moves():
    cube = ConvexPolytope([((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0),
                           ((0, 0, 1), 1.0), ((0, 0, -1), 1.0)],
                          [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)])
    square = ConvexPolygon((1, 2, 3), (0, 0, 1), [[0, 0], [1, 0], [1, 1], [0, 1]])
    c = Collider.from_any([cube, square, Sphere((0, 0, 0), 1)])
    assert c.mask() == 0x0B0
    assert [type(m) for m in c.polytopes() + c.polygons()] == [ConvexPolytope, ConvexPolygon]
    same = lambda a, b: a.planes == b.planes and a.vertices == b.vertices  # noqa: E731
    assert same(c.polytopes()[0], cube) and c.polygons()[0].vertices_2d == square.vertices_2d
    for protocol in (2, 3, 5):
        back = pickle.loads(pickle.dumps(c, protocol))
        assert back.mask() == c.mask() and contents(back) == contents(c)
        assert same(back.polytopes()[0], cube) and back.polygons()[0].vertices_2d == square.vertices_2d
    moved = c.translated(Vec3(*T))
    close([vec(v) for v in moved.polytopes()[0].vertices], [f32(vec(v)) + T for v in cube.vertices])
    close(vec(moved.polygons()[0].center), f32([1, 2, 3]) + T)


# --- transforms -----------------------------------------------------------------------------------

def rot_of(q):
    """The matrix of the quaternion (x, y, z, w) as the vector formula uses it (scales by |q|^2)."""
    x, y, z, w = q
    b = np.array([x, y, z])

    def apply(v):
        v = np.asarray(v, float)
        return v * (w * w - b @ b) + b * (2 * (b @ v)) + np.cross(b, v) * (2 * w)
    return np.column_stack([apply(e) for e in np.eye(3)])


M = np.array([[0.8, -0.6, 0.1], [0.6, 0.8, 0.2], [0.0, 0.3, 1.5]])
T = np.array([1.5, -2.0, 0.25])
Q = (0.1, 0.2, 0.3, 0.9)

MOTIONS = [
    ("translated", lambda c: c.translated(Vec3(*T)), np.eye(3), T),
    ("rotated_mat", lambda c: c.rotated_mat(Mat3.from_cols(*map(tuple, M.T))), M, np.zeros(3)),
    ("rotated_quat", lambda c: c.rotated_quat(Quat(*Q)), rot_of(Q), np.zeros(3)),
    ("transformed", lambda c: c.transformed(Affine3.from_mat3_translation(Mat3.from_cols(*map(tuple, M.T)),
                                                                          Vec3(*T))), M, T),
]


def vec(v):
    return np.array([v.x, v.y, v.z]) if hasattr(v, "x") else np.array(v, float)


def close(a, b):
    np.testing.assert_allclose(np.asarray(a, float), np.asarray(b, float), rtol=1e-5, atol=1e-5)


@pytest.mark.parametrize("name, move, A, t", MOTIONS, ids=[m[0] for m in MOTIONS])
def test_motions_move_every_member(name, move, A, t):
    c = Collider.from_any(members())
    before = contents(c)
    out = move(c)
    assert type(out) is Collider and out is not c and contents(c) == before and out.mask() == c.mask()
    P = lambda p: A @ f32(vec(p)) + t  # noqa: E731
    D = lambda v: A @ f32(vec(v))  # noqa: E731
    src = {name: getattr(c, name)() for name in GETTERS}
    dst = {name: getattr(out, name)() for name in GETTERS}
    for a, b in zip(src["capsules"] + src["cylinders"], dst["capsules"] + dst["cylinders"]):
        close(vec(b.p1), P(a.p1))
        close(vec(b.p2), P(a.p2))
        assert b.radius == a.radius
    a, b = src["cuboids"][0], dst["cuboids"][0]
    close(vec(b.center), P(a.center))
    close([vec(x) for x in b.axes], [D(x) for x in a.axes])
    close(vec(b.half_extents), vec(a.half_extents))
    a, b = src["planes"][0], dst["planes"][0]
    close(vec(b.normal), D(a.normal))
    close(b.d, a.d + D(a.normal) @ t)
    for a, b in zip(src["lines"] + src["rays"], dst["lines"] + dst["rays"]):
        close(vec(b.origin), P(a.origin))
        close(vec(b.dir), D(a.dir))
    a, b = src["segments"][0], dst["segments"][0]
    close([vec(b.p1), vec(b.p2)], [P(a.p1), P(a.p2)])
    s0, s1 = c.spheres()[0], out.spheres()[0]
    close(vec(s1.center), P(s0.center))
    assert s1.radius == s0.radius
    # The cloud's points stay; its pose moves with the collider.
    box = out.pointclouds()[0].aabb()
    assert box.center != c.pointclouds()[0].aabb().center or name == "rotated_quat"


def several_of_each_kind(spheres=40):
    """Several members of every kind, added one by one, so that every store has room to spare."""
    square = [[0, 0], [1, 0], [1, 1], [0, 1]]
    cube = [((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0), ((0, 0, 1), 1.0),
            ((0, 0, -1), 1.0)]
    corners = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    out = [Sphere((0.1 * i, 1.5, -0.25 * (i % 3)), 0.05 + 0.01 * (i % 4)) for i in range(spheres)]
    out += [Capsule((0.3 * i, 0, 0), (0.3 * i + 0.2, 0.1, 0.5), 0.1) for i in range(5)]
    out += [Cylinder((-1, 0.5 * i, 0), (-1, 0.5 * i, 1.0 + i), 0.2) for i in range(3)]
    out += [Cuboid((1, 1, i), ((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1)), (0.5, 1, 2)) for i in range(3)]
    out += [ConvexPolygon((2, -1, 1.0 + i), (0, 0.6, 0.8), square) for i in range(2)]
    out += [ConvexPolytope(cube, corners).translated((4.0 + i, 0, 1.5)) for i in range(2)]
    out += [LineSegment((0, 0, 0.5 * i), (1, 2, 2)) for i in range(3)]
    out += [Pointcloud([(0, 0, 0), (1, 2, 3), (-1, 0, 2)], point_radius=0.1).translated((1.0 + i, 0, 0))
            for i in range(2)]
    return Collider.from_any(out)


ROTATION = np.array([[0.36, -0.8, 0.48], [0.48, 0.6, 0.64], [-0.8, 0.0, 0.6]])  # columns orthonormal
UNIT_Q = (0.1, 0.2, 0.3, float(np.sqrt(1 - 0.14)))


def mat(m):
    return Mat3.from_cols(*map(tuple, np.asarray(m).T))


# Each motion of the collider, and the same of one member by its own class.
OWN_MOTIONS = {
    "translated": lambda x: x.translated(Vec3(*T)),
    "rotated_mat by a rotation": lambda x: x.rotated_mat(mat(ROTATION)),
    "rotated_mat by a stretch": lambda x: x.rotated_mat(mat(M)),
    "rotated_quat by a unit quaternion": lambda x: x.rotated_quat(Quat(*UNIT_Q)),
    "rotated_quat by another": lambda x: x.rotated_quat(Quat(*Q)),
    "transformed rigidly": lambda x: x.transformed(Affine3.from_mat3_translation(mat(ROTATION), Vec3(*T))),
    "transformed by a stretch": lambda x: x.transformed(Affine3.from_mat3_translation(mat(M), Vec3(*T))),
}
OWN_SOURCES = {
    "stores with room to spare": several_of_each_kind,
    "stores of their members alone": lambda: pickle.loads(pickle.dumps(several_of_each_kind())),
    "with a member tree": lambda: several_of_each_kind(spheres=80),
}


@pytest.mark.parametrize("source", OWN_SOURCES)
@pytest.mark.parametrize("motion", OWN_MOTIONS)
def test_motions_move_each_member_as_its_own_class_does(motion, source):
    """Every member of a moved collider is, to the bit (its state), the member as its own class
    moves it, whatever room the source's stores had; the member spheres move by the map's matrix,
    which for a quaternion is its rotation matrix (or its map of the unit vectors), within
    rounding of the sphere's own motion. What the collider derives from them is what its pickled
    copy derives."""
    move = OWN_MOTIONS[motion]
    c = OWN_SOURCES[source]()
    before = pickle.dumps(c)
    out = move(c)
    assert type(out) is Collider and out.mask() == c.mask() and pickle.dumps(c) == before
    for name in GETTERS:
        assert [pickle.dumps(m) for m in getattr(out, name)()] == \
            [pickle.dumps(move(m)) for m in getattr(c, name)()], name
    spheres, source_spheres = out.spheres(), c.spheres()
    moved = [move(source_spheres[i]) for i in range(len(source_spheres))]
    assert len(spheres) == len(moved)
    for got, want in zip([spheres[i] for i in range(len(spheres))], moved):
        if "quat" in motion:
            assert got.abs_diff_eq(want, 1e-5) and got.radius == want.radius
        else:
            assert repr(got) == repr(want)
    copy = pickle.loads(pickle.dumps(out))
    assert repr(out.broadphase()) == repr(copy.broadphase())
    for probe in [Sphere(tuple(vec(s.center)), 0.01) for s in moved[::7]] + [Sphere((0.7, 0.75, 0.2), 0.2)]:
        assert out.collides(probe) == copy.collides(probe)


def test_translations_compose_for_point_clouds():
    c = Collider.from_any(Pointcloud([(0, 0, 0), (1, 0, 0)]))
    twice = c.translated((1, 0, 0)).translated((0, 2, 0))
    close(vec(twice.pointclouds()[0].aabb().center), [1.5, 2, 0])


@pytest.mark.parametrize("q", [(0, 0, 0, 2), (0, 0.5 * np.sin(0.3), 0, 0.5 * np.cos(0.3))])
def test_quaternions_not_of_unit_length(q):
    """q(v) scales by |q|^2: every member moves as its own class moves it, the point clouds by the
    matrix of q as Pointcloud.rotated_quat does, and the collider finds each where it went."""
    shapes = [Sphere((1, 0, 0), 0.1), Capsule((1, 0, 0), (2, 0, 0), 0.5), LineSegment((1, 1, 1), (2, 2, 2)),
              Cuboid((0, 2, 0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (0.5, 0.5, 0.5))]
    cloud = Pointcloud([(0, 0, 3), (1, 0, 3)])
    out = Collider.from_any(shapes + [cloud]).rotated_quat(q)
    moved = [m.rotated_quat(q) for m in shapes]
    assert out.spheres().get(0).abs_diff_eq(moved[0], 1e-6)
    assert out.capsules()[0].abs_diff_eq(moved[1], 1e-6) and out.segments()[0].abs_diff_eq(moved[2], 1e-6)
    assert out.cuboids()[0].abs_diff_eq(moved[3], 1e-6)
    assert repr(out.pointclouds()[0].aabb()) == repr(cloud.rotated_quat(q).aabb())
    far = [vec(moved[0].center), vec(moved[1].p2), vec(moved[2].p2)]  # (s, 0, 0), (2s, 0, 0), (2s, 2s, 2s) turned
    np.testing.assert_allclose(np.linalg.norm(far, axis=1), np.dot(q, q) * np.array([1, 2, 2 * np.sqrt(3)]), rtol=1e-6)
    for m, probe in zip(moved, far):
        touch = Sphere(tuple(probe), 1e-3)
        assert m.collides(touch) and out.collides(touch) and Collider.from_any(touch).collides_other(out)
    centre, radius = vec(out.broadphase().center), out.broadphase().radius
    assert np.linalg.norm(far[2] - centre) <= radius


@pytest.mark.parametrize("move", [
    lambda c: c.transformed(Affine3.from_mat3_translation(Mat3.from_diagonal((3, 3, 3)), Vec3(0, 0, 0))),
    lambda c: c.rotated_mat(Mat3.from_diagonal((3, 3, 3))),
    lambda c: c.rotated_mat(Mat3.from_diagonal((3, 1, 1))),
], ids=["transformed 3I", "rotated_mat 3I", "rotated_mat stretched along x"])
def test_maps_that_are_not_rigid_keep_members_findable(move):
    """A segment from (0, 0, 0) to (1, 0, 0) mapped to (3, 0, 0): its bounds row and the collider's
    sphere grow with it, so a sphere near its far end still finds it. The sphere is the one a
    collider built from the mapped members has, which reaches the far end up to its rounding."""
    c = Collider.from_any([LineSegment((0, 0, 0), (1, 0, 0)), Sphere((0, 0, 0), 0.1)])
    out = move(c)
    touch = Sphere((2.9, 0, 0), 0.05)
    assert out.segments()[0].collides(touch)
    assert out.collides(touch) and out.collides_other(touch) and Collider.from_any(touch).collides_other(out)
    assert repr(out.broadphase()) == repr(pickle.loads(pickle.dumps(out)).broadphase())
    centre, radius = vec(out.broadphase().center), out.broadphase().radius
    assert np.linalg.norm(np.array([3, 0, 0]) - centre) <= radius * (1 + 1e-6)


def test_scaled_scales_member_clouds():
    """Member point clouds scale as Pointcloud.scaled does (about their pose's origin), and a
    factor it refuses is refused here with the same error."""
    cloud = Pointcloud([(1, 0, 0), (2, 0, 0)], point_radius=0.1).translated((10, 0, 0))
    c = Collider.from_any([cloud, Sphere((0, 0, 0), 1)])
    out, own = c.scaled(2.0), cloud.scaled(2.0)
    assert repr(out.pointclouds()[0].aabb()) == repr(own.aabb()) == repr(Cuboid.from_aabb((11.8, -0.2, -0.2),
                                                                                          (14.2, 0.2, 0.2)))
    for probe in [Sphere((14.1, 0, 0), 0.05), Sphere((12, 0.15, 0), 0.01), Sphere((22, 0, 0), 0.5)]:
        assert out.collides(probe) is own.collides(probe)
    centre, radius = vec(out.broadphase().center), out.broadphase().radius
    assert np.linalg.norm(np.array([14.2, 0, 0]) - centre) <= radius
    for f in (float("inf"), float("nan")):
        with pytest.raises(ValueError) as mine:
            c.scaled(f)
        with pytest.raises(ValueError) as theirs:
            cloud.scaled(f)
        assert str(mine.value) == str(theirs.value)
        Collider.from_any(Sphere((0, 0, 0), 1)).scaled(f)  # nothing else refuses a factor


@pytest.mark.parametrize("f", [2.0, 0.0, -0.5])
def test_scaled_about_each_anchor(f):
    c = Collider.from_any(members())
    out = c.scaled(f)
    assert out is not c and out.mask() == c.mask()
    a, b = c.capsules()[0], out.capsules()[0]
    close(vec(b.p1), vec(a.p1))
    close(vec(b.p2), vec(a.p1) + f * (vec(a.p2) - vec(a.p1)))
    close(b.radius, f * a.radius)
    a, b = c.cuboids()[0], out.cuboids()[0]
    close(vec(b.center), vec(a.center))
    close(vec(b.half_extents), f * vec(a.half_extents))
    close(out.planes()[0].d, f * c.planes()[0].d)
    close(vec(out.rays()[0].dir), f * vec(c.rays()[0].dir))
    a, b = c.segments()[0], out.segments()[0]
    close([vec(b.p1), vec(b.p2)], [vec(a.p1), vec(a.p1) + f * (vec(a.p2) - vec(a.p1))])
    close(out.spheres()[0].radius, f * c.spheres()[0].radius)
    close(vec(out.spheres()[0].center), vec(c.spheres()[0].center))
    assert contents(Collider().scaled(f)) == contents(Collider())


@pytest.mark.parametrize("method, arg, param", [
    ("scaled", "x", "factor"), ("translated", None, "offset"), ("rotated_mat", [1] * 9, "mat"),
    ("rotated_quat", (1, 2), "quat"), ("transformed", 3, "mat"),
])
def test_transform_arguments_are_converted(method, arg, param):
    with pytest.raises((TypeError, AttributeError, ValueError)) as e:
        getattr(Collider(), method)(arg)
    assert e.value.__notes__ == [f"while processing '{param}'"]


# --- sweep ------------------------------------------------------------------------------------

@pytest.mark.parametrize("members, t, mask", [
    ([Sphere((1, 2, 3), 0.5)], (1, 0, 0), 0x001),
    ([Sphere((1, 2, 3), 0.5)], (0, 0, 0), 0x080),
    ([Capsule((0, 0, 0), (0, 0, 1), 0.5)], (1, 0, 0), 0x021),
    ([Cylinder((0, 0, 0), (0, 0, 1), 0.5)], (1, 0, 0), 0x021),
    ([Cylinder((0, 0, 0), (0, 0, 1), 0.5)], (0, 0, 2), 0x004),
    ([Cuboid((0, 0, 0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1))], (3, 0, 0), 0x002),
    ([Cuboid((0, 0, 0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1))], (1, 1, 0), 0x020),
    ([LineSegment((0, 0, 0), (1, 0, 0))], (0, 1, 0), 0x010),
    ([], (1, 0, 0), 0x000),
])
def test_sweep_sorts_each_result_by_its_kind(members, t, mask):
    c = Collider.from_any(members)
    before = contents(c)
    swept = c.try_stretch_d(t)
    assert type(swept) is Collider and swept.mask() == mask and contents(c) == before
    if len(members) == 1 and mask != 0x021:
        # A single member's sweep is the member's own stretch, in the set of its kind.
        own = members[0].stretch(t)
        assert [repr(x) for x in own] == [x for v in contents(swept).values() for x in v]


def test_sweep_of_planes_points_and_clouds():
    c = Collider.from_any([Plane((0, 0, 1), 1), Sphere((0, 0, 0), 1)])
    swept = c.try_stretch_d((1, 0, 2))
    assert swept.planes()[0].d == 3.0 and swept.broadphase().radius == float("inf")
    assert c.try_stretch_d((1, 0, -2)).planes()[0].d == 1.0
    points = Collider(__pickle_state__=pickle.dumps(
        {k: [] for k in ["capsules", "cuboids", "cylinders", "planes", "polygons", "polytopes", "lines", "rays",
                         "segments", "pointclouds"]} | {"points": [(1, 2, 3)], "spheres": {"len": 0, "x": [], "y": [],
                                                                                         "z": [], "r": []}}, 3))
    assert points.mask() == 0x040 and points.try_stretch_d((0, 0, 0)).mask() == 0x400
    assert Collider.from_any([Sphere((0, 0, 0), 1), Pointcloud([(0, 0, 0)])]).try_stretch_d((1, 0, 0)) is None
    with pytest.raises((TypeError, AttributeError)) as e:
        c.try_stretch_d("x")
    assert e.value.__notes__ == ["while processing 'translation'"]
