"""Pointcloud: construction, bounds, comparison, motions, scaling and the pickle state.

The state is a protocol-3 pickle of plain dicts and lists, so `pickle.loads` shows the record
(r_range, inverse_transform, the tree and the sphere store) and `pickle.dumps` of a changed
record makes the states the reader must refuse.
"""
import copy
import math
import os
import pickle
import re
import textwrap

import numpy as np
import pytest

import kelvanor as k
from conftest import ADDRESS_SPACE_CAP, needs_failing_allocation

INF = float("inf")


def record(cloud):
    return pickle.loads(cloud.__getnewargs_ex__()[1]["__pickle_state__"])


def from_record(rec):
    return k.Pointcloud(__pickle_state__=pickle.dumps(rec, protocol=3))


def f32(v):
    return float(np.float32(v))


def test_constructors_and_their_defaults():
    built = k.Pointcloud([[0, 0, 0]])
    listed = k.Pointcloud.from_list([[0, 0, 0]])
    arrayed = k.Pointcloud.from_numpy(np.zeros((1, 3)))
    assert record(built)["point_radius"] == 0.0
    assert record(listed)["point_radius"] == f32(0.033) == record(arrayed)["point_radius"]
    for c in (built, listed, arrayed):
        assert record(c)["r_range"] == (0.0, INF)
        assert record(c)["inverse_transform"] is None
        assert repr(c) == "Pointcloud(...)"
        assert c.__dict__ == {}
    assert record(k.Pointcloud([[1, 2, 3]], (2.0, 1.0), 0.5))["r_range"] == (2.0, 1.0)


@pytest.mark.parametrize("call, error, text, note", [
    (lambda: k.Pointcloud(), ValueError, "Pointcloud requires points argument", None),
    (lambda: k.Pointcloud(None), ValueError, "Pointcloud requires points argument", None),
    (lambda: k.Pointcloud([[0, 0]]), ValueError, "expected a sequence of length 3 (got 2)", "points"),
    (lambda: k.Pointcloud("abc"), TypeError, None, "points"),
    (lambda: k.Pointcloud([[0, 0, 0]], [0.0, 1.0]), TypeError, None, "r_range"),
    (lambda: k.Pointcloud([[0, 0, 0]], (0.0,)), ValueError, "expected tuple of length 2, but got tuple of length 1",
     "r_range"),
    (lambda: k.Pointcloud([[0, 0, 0]], point_radius="x"), TypeError, None, "point_radius"),
    (lambda: k.Pointcloud.from_numpy(np.zeros((5, 2))), ValueError, "points must be (N, 3)", None),
    (lambda: k.Pointcloud.from_numpy(np.zeros(3)), TypeError, None, "points"),
    (lambda: k.Pointcloud.from_numpy(np.zeros((4, 2)), point_radius="x"), TypeError, None, "point_radius"),
    (lambda: k.Pointcloud([[0, 0, math.nan]]), ValueError, "cannot build the point search tree: NonFinite", None),
    (lambda: k.Pointcloud.from_list([[0, 0, 0], [INF, 0, 0]]), ValueError,
     "cannot build the point search tree: NonFinite", None),
])
def test_construction_errors(call, error, text, note):
    with pytest.raises(error) as info:
        call()
    if text is not None:
        assert str(info.value) == text
    if note is not None:
        assert f"while processing '{note}'" in getattr(info.value, "__notes__", [])


@pytest.mark.parametrize("error", [KeyboardInterrupt, MemoryError, ZeroDivisionError])
def test_errors_raised_while_reading_the_points_pass_through(error):
    class Points:
        def __len__(self):
            return 2

        def __getitem__(self, i):
            raise error

    class Coordinate:
        def __float__(self):
            raise error

    for points in (Points(), [(0, 0, 0), (1, Coordinate(), 2)]):
        for make in (k.Pointcloud, k.Pointcloud.from_list):
            with pytest.raises(error) as info:
                make(points)
            assert "while processing 'points'" in getattr(info.value, "__notes__", [])


def test_points_changed_while_they_are_read_are_read_safely(run_python):
    # A coordinate that empties the list being read, and a thread that replaces the items of a
    # list while clouds are built from it: each item is held while it is read.
    out = run_python("""
        import pickle
        import threading
        import kelvanor as k

        class C:
            def __float__(self):
                pts.clear()
                return 0.0

        pts = [(C(), 0.0, 0.0)] + [(1.0, 2.0, 3.0)] * 7
        spheres = pickle.loads(k.Pointcloud(pts).__getnewargs_ex__()[1]["__pickle_state__"])["spheres"]
        print(spheres["len"], spheres["x"][0], spheres["y"][0], spheres["z"][0])

        pts = [(float(i), 0.0, 0.0) for i in range(2000)]
        done = threading.Event()

        def replace():
            i = 0
            while not done.is_set():
                pts[i % len(pts)] = (1.0, float(i), 2.0)
                i += 1

        writer = threading.Thread(target=replace)
        writer.start()
        try:
            for _ in range(300):
                k.Pointcloud(pts, (0.0, 1.0))
        finally:
            done.set()
            writer.join()
        print("built")
    """)
    assert out.split("\n")[:2] == ["1 0.0 0.0 0.0", "built"]


def test_huge_views_are_refused_before_they_are_copied(run_python):
    # A view of 10^8 rows that all share one point: as a list of points its first item is no
    # point; as an array with the default range its tree is refused from its row count. Both
    # under an address space capped 256 MiB above the interpreter's (one copy of the points
    # takes 1.2 GB).
    out = run_python("""
        import resource
        import numpy as np
        import kelvanor as k
        one = np.array([[0.25, 0.5, 0.75]])
        pages = int(open("/proc/self/statm").read().split()[0])
        cap = pages * resource.getpagesize() + (256 << 20)
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
        for call in (lambda: k.Pointcloud(np.broadcast_to(one[0, 0], (10**8,))),
                     lambda: k.Pointcloud.from_numpy(np.broadcast_to(one, (10**8, 3)))):
            try:
                call()
            except (TypeError, ValueError) as e:
                print(type(e).__name__, e)
    """)
    lines = out.strip().split("\n")
    assert lines[0] == "TypeError 'float64' object is not an instance of 'Sequence'"
    assert lines[1].startswith("ValueError cannot build the point search tree: TooManyPoints (it would need at least ")
    assert lines[1].endswith(" afforded rows, at most 4294967295 fit)")


def test_from_numpy_reads_any_layout_like_from_list():
    rng = np.random.default_rng(11106)
    rows = rng.uniform(-2, 2, size=(3, 40)).T  # a transposed, non-contiguous view
    assert not rows.flags.c_contiguous
    a = k.Pointcloud.from_numpy(rows, 0.1, (0.0, 0.5))
    b = k.Pointcloud.from_list(rows.tolist(), 0.1, (0.0, 0.5))
    assert record(a) == record(b)
    assert record(k.Pointcloud.from_numpy(rows.astype(np.float32)))["spheres"] == record(k.Pointcloud.from_list(rows.tolist()))["spheres"]
    empty = k.Pointcloud.from_numpy(np.zeros((0, 3)))
    assert record(empty)["spheres"]["len"] == 0


def box_of(points, radius):
    p = np.asarray(points, dtype=np.float32)
    return p.min(axis=0) - np.float32(radius), p.max(axis=0) + np.float32(radius)


def test_bounds_are_those_of_the_points():
    c = k.Pointcloud([[0, 0, 0], [2, 0, 0]], point_radius=0.5)
    assert tuple(c.aabb().center) == (1, 0, 0) and tuple(c.aabb().half_extents) == (1.5, 0.5, 0.5)
    assert tuple(c.obb().center) == (1, 0, 0)
    assert tuple(c.broadphase().center) == (1, 0, 0) and c.broadphase().radius == 1.5
    rng = np.random.default_rng(116)
    pts = rng.uniform(-3, 5, size=(77, 3)).astype(np.float32)
    lo, hi = box_of(pts, 0.25)
    box = k.Pointcloud(pts.tolist(), point_radius=0.25).aabb()
    np.testing.assert_allclose(tuple(box.center), (lo + hi) / 2, rtol=1e-6)
    np.testing.assert_allclose(tuple(box.half_extents), (hi - lo) / 2, rtol=1e-6)
    empty = k.Pointcloud([])
    assert tuple(empty.aabb().center) == (0, 0, 0) and tuple(empty.aabb().half_extents) == (0, 0, 0)
    assert [tuple(a) for a in empty.aabb().axes] == [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    assert tuple(empty.broadphase().center) == (0, 0, 0) and empty.broadphase().radius == 0


def test_a_moved_cloud_is_bounded_where_it_is_placed():
    pts = np.array([[0, 0, 0], [2, 0, 0], [1, 1, 3]], dtype=np.float64)
    c = k.Pointcloud(pts.tolist(), point_radius=0.5)
    moved = c.translated((10, -1, 0))
    assert tuple(moved.aabb().center) == tuple(c.aabb().center + k.Vec3(10, -1, 0))
    assert tuple(moved.broadphase().center) == tuple(c.broadphase().center + k.Vec3(10, -1, 0))
    turn = k.Mat3.from_rotation_z(math.pi / 2)
    lo, hi = box_of(pts @ np.array(turn.to_numpy()).T, 0.5)
    box = c.rotated_mat(turn).aabb()
    np.testing.assert_allclose(tuple(box.center), (lo + hi) / 2, atol=1e-6)
    np.testing.assert_allclose(tuple(box.half_extents), (hi - lo) / 2, atol=1e-6)


def test_a_map_that_is_not_rigid_carries_the_queries_not_the_points():
    """Under a scale of 2 the points stay in their frame and each query is read there with its
    radius kept, so a sphere reaches twice its radius plus twice the point radius from the moved
    points, where `scaled` (which moves the points and scales the point radius) reaches its radius
    plus twice the point radius; a plane's normal is carried by the map's matrix, so a point moved
    to x = 2 touches the half-space x <= 1.5."""
    rng = np.random.default_rng(5)
    points = rng.uniform(-1, 1, (40, 3))
    c = k.Pointcloud(points.tolist(), (0.0, 4.0), 0.05)
    mapped, scaled = c.rotated_mat(k.Mat3((2, 0, 0), (0, 2, 0), (0, 0, 2))), c.scaled(2.0)
    placed = 2 * points.astype(np.float32).astype(np.float64)
    hits = {(True, True): 0, (True, False): 0, (False, False): 0}
    for _ in range(400):
        center, r = rng.uniform(-3, 3, 3), float(rng.uniform(0.01, 1.0))
        gap = np.linalg.norm(placed - center, axis=1).min()
        if min(abs(gap - 2 * (r + 0.05)), abs(gap - (r + 0.1))) < 1e-4:
            continue  # too near either reach for f32
        q = k.Sphere(tuple(center), r)
        assert mapped.collides(q) is bool(gap <= 2 * (r + 0.05))
        assert scaled.collides(q) is bool(gap <= r + 0.1)
        hits[mapped.collides(q), scaled.collides(q)] += 1
    assert min(hits.values()) > 20, hits
    one = k.Pointcloud([(1, 0, 0)], (0.0, 1.0)).rotated_mat(k.Mat3((2, 0, 0), (0, 1, 0), (0, 0, 1)))
    assert tuple(one.aabb().center) == (2, 0, 0)
    assert one.collides(k.Plane((1, 0, 0), 1.5))
    assert not k.Pointcloud([(2, 0, 0)], (0.0, 1.0)).collides(k.Plane((1, 0, 0), 1.5))


SERVES, SHORT = (0.0, 3.0), (0.0, 0.5)  # r_range that serves the point radii's sum 0.6, and one that does not


@pytest.mark.parametrize("m_more, q_more, m_range, q_range, m_asks, q_asks", [
    (0, 0, SERVES, SERVES, False, True),  # a tie: the argument's frame
    (1, 0, SERVES, SERVES, True, True),  # m has more points
    (0, 1, SERVES, SERVES, False, False),  # q has more
    (1, 0, SHORT, SERVES, False, False),  # m has more, but only q's tree serves
    (1, 0, SHORT, SHORT, True, True),  # no tree serves: the larger, every point
    (0, 0, SHORT, SHORT, False, True),
])
def test_two_clouds_are_compared_in_the_frame_of_one(m_more, q_more, m_range, q_range, m_asks, q_asks):
    """m's point under a scale of 2 lies 1 from q's once placed, 0.5 from it in m's stored frame,
    and the point radii sum to 0.6: a pair is True exactly when it is read in m's frame. Each
    cloud's extra point lies far from everything in either frame."""
    twice = k.Mat3((2, 0, 0), (0, 2, 0), (0, 0, 2))
    m = k.Pointcloud([(0, 0, 0)] + [(0, 0, 50)] * m_more, m_range).rotated_mat(twice)
    q = k.Pointcloud([(1, 0, 0)] + [(0, 0, -100)] * q_more, q_range, 0.6)
    assert m.collides(q) is m_asks and q.collides(m) is q_asks
    cm, cq = k.Collider.from_any([m]), k.Collider.from_any([q])
    # collides_other reads a tie in the frame of the asking collider's cloud, not the argument's.
    assert cm.collides_other(cq) is (q_asks if m_more == q_more else m_asks)
    assert cq.collides_other(cm) is (m_asks if m_more == q_more else q_asks)
    assert m.collides(k.Sphere((1, 0, 0), 0.6))


def test_abs_diff_eq_compares_points_and_radius_only():
    c = k.Pointcloud([[0, 0, 0], [1, 2, 3]])
    assert c.abs_diff_eq(c.translated((5, 0, 0)), 0.0)
    assert c.abs_diff_eq(k.Pointcloud([[0, 0, 0], [1, 2, 3]], (0.0, 0.5)), 0.0)
    assert not c.abs_diff_eq(k.Pointcloud.from_list([[0, 0, 0], [1, 2, 3]]), 0.01)
    assert c.abs_diff_eq(k.Pointcloud([[0, 0, 0.001], [1, 2, 3]]), 0.01)
    assert not c.abs_diff_eq(k.Pointcloud([[0, 0, 0]]), 1.0)
    assert not c.abs_diff_eq(c, math.nan)


class Like:
    """Pickles like a Pointcloud without being one."""

    def __init__(self, state):
        self.state = state

    def __getnewargs_ex__(self):
        return self.state


def test_rhs_is_read_by_its_state():
    c = k.Pointcloud([[0, 0, 0], [1, 2, 3]])
    assert c.abs_diff_eq(Like(c.__getnewargs_ex__()), 0.0)
    for state, error, text in [
        (((), {}), TypeError, "expected Pointcloud"),
        (((), {"__pickle_state__": "abc"}), TypeError, None),
        (([], {}), TypeError, None),
        (((), {}, 1), ValueError, "expected tuple of length 2, but got tuple of length 3"),
        (((), []), TypeError, None),
        (((), {"__pickle_state__": b"\x80\x03N."}), ValueError, None),
    ]:
        with pytest.raises(error) as info:
            c.abs_diff_eq(Like(state), 0.0)
        if text:
            assert str(info.value) == text
        assert "while processing 'rhs'" in info.value.__notes__
    with pytest.raises(AttributeError):
        c.abs_diff_eq(object(), 0.0)


def test_motions_fold_into_the_inverse_transform():
    c = k.Pointcloud([[1, 0, 0]])
    twice = c.translated((1, 2, 3)).translated((0.5, -4, 1))
    assert record(twice)["inverse_transform"] == (1, 0, 0, 0, 1, 0, 0, 0, 1, -1.5, 2, -4)
    assert record(c)["inverse_transform"] is None
    assert record(twice)["spheres"] == record(c)["spheres"] and record(twice)["tree"] == record(c)["tree"]
    turn = k.Mat3.from_rotation_z(math.pi / 2)
    for moved in (c.rotated_mat(turn), c.rotated_quat(k.Quat.from_rotation_z(math.pi / 2)),
                  c.transformed(k.Affine3.from_mat3(turn))):
        m = np.array(record(moved)["inverse_transform"][:9]).reshape(3, 3).T  # columns to rows
        np.testing.assert_allclose(m @ np.array([0.0, 1.0, 0.0]), [1, 0, 0], atol=1e-6)
    placed = c.transformed(k.Affine3.from_translation((0, 0, 5)))
    assert tuple(placed.aabb().center) == (1, 0, 5)
    singular = c.rotated_mat(k.Mat3.from_cols((1, 0, 0), (2, 0, 0), (0, 0, 1)))
    assert not all(math.isfinite(v) for v in record(singular)["inverse_transform"])


def test_scaled_rebuilds_in_the_stored_frame():
    c = k.Pointcloud([[1, 0, 0]], (0.0, 1.0), 0.1)
    s = record(c.scaled(2.0))
    assert s["spheres"]["x"] == [2.0] and s["spheres"]["r"] == [f32(0.2)]
    assert s["point_radius"] == f32(0.2) and s["r_range"] == (0.0, 2.0) and s["inverse_transform"] is None
    posed = record(c.translated((10, 0, 0)).scaled(2.0))
    assert posed["spheres"]["x"] == [12.0] and posed["inverse_transform"] is None
    negative = record(c.scaled(-1.0))
    assert negative["point_radius"] == f32(-0.1) and negative["r_range"] == (-0.0, -1.0)
    for bad in (INF, math.nan, 1e39):
        with pytest.raises(ValueError, match="NonFinite"):
            c.scaled(bad)


def test_state_round_trip():
    rng = np.random.default_rng(13108)
    c = k.Pointcloud.from_numpy(rng.uniform(-1, 1, size=(300, 3)), 0.02, (0.05, 0.2)).translated((1, 2, 3))
    state = c.__getnewargs_ex__()[1]["__pickle_state__"]
    back = pickle.loads(pickle.dumps(c))
    assert type(back) is k.Pointcloud
    assert back.__getnewargs_ex__()[1]["__pickle_state__"] == state
    rec = record(c)
    assert list(rec) == ["tree", "spheres", "point_radius", "r_range", "inverse_transform"]
    assert list(rec["tree"]) == ["tests", "aabbs", "starts", "afforded", "r_point", "lanes_log2"]
    assert rec["tree"]["lanes_log2"] == 3 and len(rec["tree"]["afforded"]) == 3
    assert k.Pointcloud([[9, 9, 9]], __pickle_state__=state).abs_diff_eq(c, 0.0)
    # The sequence form and a dictionary without inverse_transform read too.
    seq = from_record([rec["tree"], rec["spheres"], rec["point_radius"], rec["r_range"], None])
    assert seq.abs_diff_eq(c, 0.0) and record(seq)["inverse_transform"] is None
    del rec["inverse_transform"]
    assert record(from_record(rec))["inverse_transform"] is None


def test_the_state_holds_the_whole_tree():
    """The same 2 000 points with two reaches: the wider one affords more rows, and the state
    (each row three floats of the pickle) grows with the rows, not with the points."""
    points = np.random.default_rng(8).uniform(0, 1, (2000, 3))
    sizes = []
    for reach in (0.05, 0.15):
        c = k.Pointcloud.from_numpy(points, 0.0, (0.0, reach))
        state = c.__getnewargs_ex__()[1]["__pickle_state__"]
        rows = len(record(c)["tree"]["afforded"][0])
        assert len(state) > 27 * rows > 27 * 2 * len(points)
        sizes.append((rows, len(state), len(pickle.dumps(c))))
    (rows_a, state_a, pickled_a), (rows_b, state_b, pickled_b) = sizes
    assert rows_b > 3 * rows_a and state_b > 3 * state_a and pickled_b > 3 * pickled_a


def tree_beside_other_points():
    """A cloud decoded from a state whose points were moved 5 along x, away from its tree, and the
    cloud built from the moved points. A copy of the first keeps its tree (that of the points
    where they were); a tree built anew from its points is the second's."""
    c = k.Pointcloud([[0, 0, 0], [1, 0, 0], [0, 1, 0]], (0.0, 2.0))
    rec = record(c)
    rec["spheres"]["x"] = [x + 5 for x in rec["spheres"]["x"]]
    return from_record(rec), k.Pointcloud([[5, 0, 0], [6, 0, 0], [5, 1, 0]], (0.0, 2.0))


def test_a_tree_beside_other_points_decodes_as_written():
    """A state whose sphere store was moved away from its tree decodes: queries of the cloud read
    the tree (the points where they were), its bounds and comparisons read the moved points."""
    odd, moved = tree_beside_other_points()
    where_it_was, where_it_went = k.Sphere((0, 0, 0), 0.1), k.Sphere((5, 0, 0), 0.1)
    assert record(odd)["tree"] == record(k.Pointcloud([[0, 0, 0], [1, 0, 0], [0, 1, 0]], (0.0, 2.0)))["tree"]
    assert odd.abs_diff_eq(moved, 0.0)
    assert repr(odd.aabb()) == repr(moved.aabb())
    assert odd.collides(where_it_was) and not odd.collides(where_it_went)
    assert moved.collides(where_it_went) and not moved.collides(where_it_was)


def added(c):
    out = k.Collider()
    out.add(c)
    return out


def included(c):
    out = k.Collider()
    out.include(k.Collider.from_any([c]))
    return out


TURN, QUARTER = k.Mat3.from_rotation_z(0.5), k.Quat.from_rotation_z(0.5)
SHIFT = k.Affine3.from_translation((1, 2, 3))

# Every way a cloud comes out of another object: each hands back a copy of the whole tree.
COPIES = {
    "Pointcloud.translated": lambda c: c.translated((1, 2, 3)),
    "Pointcloud.rotated_mat": lambda c: c.rotated_mat(TURN),
    "Pointcloud.rotated_quat": lambda c: c.rotated_quat(QUARTER),
    "Pointcloud.transformed": lambda c: c.transformed(SHIFT),
    "pickle": lambda c: pickle.loads(pickle.dumps(c)),
    "copy.copy": lambda c: copy.copy(c),
    "copy.deepcopy": lambda c: copy.deepcopy(c),
    "Collider.from_any": lambda c: k.Collider.from_any([c]).pointclouds()[0],
    "Collider.add": lambda c: added(c).pointclouds()[0],
    "Collider.include": lambda c: included(c).pointclouds()[0],
    "Collider.merge": lambda c: k.Collider().merge(c).pointclouds()[0],
    "Collider.with_any": lambda c: k.Collider().with_any(c).pointclouds()[0],
    "Collider.translated": lambda c: k.Collider.from_any([c]).translated((1, 2, 3)).pointclouds()[0],
    "Collider.rotated_mat": lambda c: k.Collider.from_any([c]).rotated_mat(TURN).pointclouds()[0],
    "Collider.rotated_quat": lambda c: k.Collider.from_any([c]).rotated_quat(QUARTER).pointclouds()[0],
    "Collider.transformed": lambda c: k.Collider.from_any([c]).transformed(SHIFT).pointclouds()[0],
    "Collider pickle": lambda c: pickle.loads(pickle.dumps(k.Collider.from_any([c]))).pointclouds()[0],
}


@pytest.mark.parametrize("how", COPIES)
def test_copies_carry_the_tree(how):
    odd, _ = tree_beside_other_points()
    assert record(COPIES[how](odd))["tree"] == record(odd)["tree"]


@pytest.mark.parametrize("how", [
    lambda c: c.scaled(1.0),
    lambda c: k.Collider.from_any([c]).scaled(1.0).pointclouds()[0],
], ids=["Pointcloud.scaled", "Collider.scaled"])
def test_scaling_builds_a_new_tree_from_the_points(how):
    odd, moved = tree_beside_other_points()
    out = how(odd)
    assert record(out)["tree"] == record(moved)["tree"] != record(odd)["tree"]
    assert out.collides(k.Sphere((5, 0, 0), 0.1)) and not out.collides(k.Sphere((0, 0, 0), 0.1))


def broken(change):
    rec = record(k.Pointcloud([[0, 0, 0], [1, 0, 0], [0, 1, 0]], (0.0, 2.0)))
    change(rec)
    return rec


def set_in(path, value):
    def change(rec):
        target = rec
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
    return change


@pytest.mark.parametrize("change, text", [
    (set_in(["tree", "afforded"], [[], []]), "expected 3 afforded arrays, got 2"),
    (set_in(["tree", "afforded"], [[], [], [], []]), "expected 3 afforded arrays, got 4"),
    (set_in(["tree", "lanes_log2"], 61), "invalid size or alignment for the afforded columns (lanes_log2 61)"),
    (set_in(["tree", "lanes_log2"], 30), "invalid size or alignment for the afforded columns (lanes_log2 30)"),
    (set_in(["tree", "tests"], [0.5, 0.5]), "expected 2^d - 1 split values, got 2"),
    (lambda rec: rec["tree"]["aabbs"].pop(), "expected 4 leaf boxes, got 3"),
    (lambda rec: rec["tree"]["starts"].pop(), "expected 5 leaf starts, got 4"),
    (lambda rec: rec["tree"]["afforded"][2].pop(), "afforded arrays differ in length: 24, 24, 23"),
    (set_in(["tree", "starts"], [0, 16, 8, 24, 24]), "leaf starts decrease at leaf 1"),
    (set_in(["tree", "starts"], [0, 8, 16, 24, 4000]), "leaf starts end at 4000, beyond the 24 afforded rows"),
    (set_in(["tree", "aabbs", 0, "lo"], [0.0, 0.0]), "invalid length 0, expected expected array of correct length"),
    (set_in(["spheres", "y"], [0.0]), "the columns of struct Helper differ in length: x 3, y 1, z 3, r 3"),
    (set_in(["spheres", "len"], 4), "struct Helper holds 3 rows but a len of 4"),
    (set_in(["inverse_transform"], [1.0] * 11), "invalid length 11, expected a sequence of 12 f32values"),
    (set_in(["r_range"], (1.0,)), "invalid length 1, expected a tuple of size 2"),
    (lambda rec: rec.pop("tree"), "missing field `tree`"),
])
def test_states_that_do_not_fit_together_are_refused(change, text):
    with pytest.raises(ValueError) as info:
        from_record(broken(change))
    assert str(info.value) == "pickle decode failed: decoding error: " + text


def test_a_tree_too_large_fails_quickly_within_its_memory(run_python):
    # 200 000 points with the default range would need some 4e10 afforded rows (480 GB); the
    # build must refuse them from its count, under an address space capped 1 GiB above the
    # interpreter's.
    out = run_python("""
        import resource
        import numpy as np
        import kelvanor as k
        pages = int(open("/proc/self/statm").read().split()[0])
        cap = pages * resource.getpagesize() + (1 << 30)
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
        points = np.random.default_rng(1).uniform(0, 1, size=(200000, 3))
        try:
            k.Pointcloud.from_numpy(points)
        except ValueError as e:
            print(e)
    """)
    text = out.strip()
    assert text.startswith("cannot build the point search tree: TooManyPoints (it would need ")
    needed = int(text.split("need ")[1].split()[0])
    assert 200000 ** 2 <= needed <= 200000 * 262144
    assert text.endswith("afforded rows, at most 4294967295 fit)")


# The child's helpers: cap() and lift() of its address space, and a call's outcome as one line.
CAPPED_CHILD = ADDRESS_SPACE_CAP + textwrap.dedent("""
    import re, sys
    import numpy as np
    import kelvanor as k
    def attempt(name, call):
        try:
            call()
            print(name, "built")
        except MemoryError as e:
            print(name, type(e).__name__, e)
""")


def run_capped(run_python, code):
    return run_python(CAPPED_CHILD + textwrap.dedent(code))

TREE_REFUSED = (r"MemoryError cannot build the point search tree: it would need (\d+\.\d [MG]B), more than the "
                r"(\d+\.\d [MG]B) left {}; r_range=\(0, inf\) sizes the tree: give it the reaches you will query with")
UNDER_THE_LIMIT = "under this process's address-space limit"


def gigabytes(text):
    value, unit = text.split()
    return float(value) / (1000 if unit == "MB" else 1)


def test_a_tree_beyond_the_memory_left_raises_memory_error(run_python):
    # 40 000 points with the default range need a tree of some 19 GB: each way of building one
    # raises MemoryError under an address space capped 2 GiB above the interpreter's, before it
    # allocates, and 5 000 points (0.3 GB) still build. Capped tighter, a cloud already built and
    # a collider holding it cannot scale (a new tree of 0.3 GB). Nothing is lost: the arguments keep their references and, the cap lifted, the same
    # calls build.
    out = run_capped(run_python, """
        rng = np.random.default_rng(1)
        big, fits = rng.uniform(0, 1, size=(40000, 3)), rng.uniform(0, 1, size=(5000, 3))
        listed = big.tolist()
        cloud = k.Pointcloud.from_numpy(fits)
        env = k.Collider.from_any([cloud])
        refs = sys.getrefcount(big), sys.getrefcount(listed)
        cap(2 << 30)
        attempt("from_numpy", lambda: k.Pointcloud.from_numpy(big))
        attempt("from_list", lambda: k.Pointcloud.from_list(listed))
        attempt("Pointcloud", lambda: k.Pointcloud(listed))
        attempt("fits", lambda: k.Pointcloud.from_numpy(fits))
        lift()
        cap(200 << 20)
        attempt("scaled", lambda: cloud.scaled(1.0))
        lift()
        cap(200 << 20)
        attempt("Collider.scaled", lambda: env.scaled(1.0))
        lift()
        print(refs == (sys.getrefcount(big), sys.getrefcount(listed)),
              cloud.scaled(1.0).abs_diff_eq(cloud, 0.0), env.scaled(1.0).collides(k.Sphere(fits[0], 0.0)))
    """)
    lines = out.strip().split("\n")
    assert [line.split()[0] for line in lines[:-1]] == [
        "from_numpy", "from_list", "Pointcloud", "fits", "scaled", "Collider.scaled"]
    assert lines[3] == "fits built"
    refused = TREE_REFUSED.format(UNDER_THE_LIMIT)
    for line, (least, most) in zip(lines[:3] + lines[4:6], [(18, 21)] * 3 + [(0.2, 0.4)] * 2):
        found = re.fullmatch(r"\S+ " + refused, line)
        assert found, line
        assert least <= gigabytes(found[1]) <= most and gigabytes(found[2]) < gigabytes(found[1]), line
    assert gigabytes(re.fullmatch(r"\S+ " + refused, lines[0])[2]) <= 2.2
    assert lines[-1] == "True True True"


def test_a_tree_beyond_the_machine_names_its_memory(run_python):
    # 65 535 points with the default range need a tree of some 51 GB; with the address space
    # capped above the machine's memory and swap, the machine's room is the least and the
    # message names it. (A cap below the tree keeps this test from allocating it if the check
    # fails: the columns are all allocated before any is written.)
    meminfo = dict(line.split(":") for line in open("/proc/meminfo"))
    machine = (os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") +
               int(meminfo["SwapTotal"].split()[0]) * 1024)
    if machine + (2 << 30) > 45e9:
        pytest.skip("the machine holds a tree of 65 535 points with the default range")
    out = run_capped(run_python, f"""
        cap({machine} + (2 << 30))
        attempt("from_numpy", lambda: k.Pointcloud.from_numpy(np.random.default_rng(1).uniform(0, 1, (65535, 3))))
    """)
    found = re.fullmatch("from_numpy " + TREE_REFUSED.format("of this machine's memory and swap"), out.strip())
    assert found, out
    assert 50 <= gigabytes(found[1]) <= 52 and gigabytes(found[2]) <= machine / 1e9 + 0.05


@needs_failing_allocation
def test_a_decode_that_cannot_allocate_raises_memory_error(run_python):
    # The state of 2 000 points with the default range (some 60 MB): under an address space
    # capped 8 MiB above the interpreter's the copy of its bytes fails, capped as much above its
    # length the decode's own arrays do. Each is MemoryError; the state keeps its references and,
    # the cap lifted, decodes.
    out = run_capped(run_python, """
        cloud = k.Pointcloud.from_numpy(np.random.default_rng(1).uniform(0, 1, size=(2000, 3)))
        st = cloud.__getnewargs_ex__()[1]["__pickle_state__"]
        refs = sys.getrefcount(st)
        for room in (8 << 20, len(st) + (8 << 20)):
            cap(room)
            attempt("decode", lambda: k.Pointcloud(__pickle_state__=st))
            lift()
        print(refs == sys.getrefcount(st), k.Pointcloud(__pickle_state__=st).abs_diff_eq(cloud, 0.0))
    """)
    assert out.strip().split("\n") == ["decode MemoryError ", "decode MemoryError ", "True True"]
