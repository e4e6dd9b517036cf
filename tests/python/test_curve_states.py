"""Pickle states of the curve classes and their results: layouts, round trips, states made by
Python's own pickler, states read by other curve classes, and decoding errors."""
import math
import pickle
import struct

import pytest

from kelvanor import CubicBezier, Interval, Nearest, Polyline, QuadraticBezier, Spline, Vec3

NAN, INF = math.nan, math.inf
NAN_PAYLOAD = struct.unpack(">f", bytes.fromhex("7fc00123"))[0]  # a NaN with payload bits, as f32


def state_of(obj):
    args, kwargs = obj.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"] and type(kwargs["__pickle_state__"]) is bytes
    return kwargs["__pickle_state__"]


def f64_bits(x):
    return struct.pack(">d", x)


def as_f32(v):
    return struct.unpack(">f", struct.pack(">f", v))[0]


def point_bytes(p):
    return b"(" + b"".join(b"G" + f64_bits(as_f32(v)) for v in p) + b"t"


def points_state(points):
    body = b"]" + (b"(" + b"".join(point_bytes(p) for p in points) + b"e" if points else b"")
    return b"\x80\x03}(X\x06\x00\x00\x00points" + body + b"u."


ODD = [(1.5, -0.0, INF), (-INF, NAN_PAYLOAD, 1e-45), (0.1, 3.4e38, -2.0)]
OBJECTS = [
    Spline(), Spline(ODD), Polyline(), Polyline(ODD), QuadraticBezier(*ODD), CubicBezier(*ODD, (1, 2, 3)),
    Nearest(0.1, (1, NAN_PAYLOAD, -0.0), INF), Interval(2, 1), Interval(NAN, 0), Interval.all(),
]


def fields(obj):
    """Every f32 of the record as its bit pattern (NaN payloads and signed zeros included)."""
    if isinstance(obj, Interval):
        values = [obj.min, obj.max]
    elif isinstance(obj, Nearest):
        values = [obj.t, obj.point.x, obj.point.y, obj.point.z, obj.dist_sq]
    else:
        values = [c for p in obj.points for c in (p.x, p.y, p.z)]
    return [f64_bits(v) for v in values]


@pytest.mark.parametrize("obj", OBJECTS, ids=repr)
def test_round_trips_for_every_protocol(obj):
    state = state_of(obj)
    for protocol in range(2, 6):
        back = pickle.loads(pickle.dumps(obj, protocol=protocol))
        assert type(back) is type(obj) and fields(back) == fields(obj) and state_of(back) == state
    for form in (bytearray(state), list(state), memoryview(state)):
        assert fields(type(obj)(__pickle_state__=form)) == fields(obj)


def test_point_list_layouts():
    assert state_of(Spline()) == state_of(Polyline()) == bytes.fromhex("80037d285806000000706f696e74735d752e")
    assert state_of(Spline(ODD)) == points_state(ODD) == state_of(Polyline(ODD))
    q = QuadraticBezier((0, 0, 0), (1, 2, 3), (4, 0, -1))
    assert state_of(q) == points_state([(0, 0, 0), (1, 2, 3), (4, 0, -1)]) and len(state_of(q)) == 107
    assert len(state_of(CubicBezier(*ODD, (1, 2, 3)))) == 136
    for n in (1, 999, 1000, 1001, 2500):
        state = state_of(Spline([(i, 0, 0) for i in range(n)]))
        assert len(state) == 20 + 29 * n + 2 * (n // 1000)
        assert pickle.loads(state) == {"points": [(float(i), 0.0, 0.0) for i in range(n)]}
    assert state_of(Spline([(0, 0, 0)] * 1000)).endswith(b"te(eu.")


def test_result_layouts():
    n = state_of(Nearest(0.25, (1, 2, 3), 4))
    assert n == (b"\x80\x03}(X\x01\x00\x00\x00tG" + f64_bits(0.25) + b"X\x05\x00\x00\x00point" + point_bytes((1, 2, 3))
                 + b"X\x07\x00\x00\x00dist_sqG" + f64_bits(4.0) + b"u.")
    assert len(n) == 81 and all(len(state_of(Nearest(t, (t, t, t), t))) == 81 for t in (NAN, -INF, 1e-40))
    assert state_of(Interval(0, 1)).hex() == "80037d2858030000006d696e47000000000000000058030000006d6178473ff000000000000075" "2e"
    assert state_of(Nearest(0.1, (0, 0, 0), 0))[10:19] == bytes.fromhex("473fb99999a0000000")
    assert pickle.loads(state_of(Interval(2, 1))) == {"min": 2.0, "max": 1.0}


def test_states_written_by_pythons_pickler():
    pts = [(0.0, 1.0, 2.0), (3, 4, 5), [6, 7, 8, "ignored"]]
    for protocol in range(0, 6):
        assert [tuple(p) for p in Spline(__pickle_state__=pickle.dumps({"points": pts}, protocol=protocol)).points] == [
            (0, 1, 2), (3, 4, 5), (6, 7, 8)]
    forms = [
        {b"points": pts}, (pts,), [pts, "anything"], {"points": tuple(pts), "colour": "red"},
        {"other": 1, "points": pts},
    ]
    for form in forms:
        for cls in (Spline, Polyline, QuadraticBezier):
            assert len(cls(__pickle_state__=pickle.dumps(form)).points) == 3
    n = Nearest(__pickle_state__=pickle.dumps({"dist_sq": 4.0, b"point": [1, 2, 3], "t": 0.25, "x": None}))
    assert (n.t, n.point, n.dist_sq) == (0.25, Vec3(1, 2, 3), 4.0)
    assert Nearest(__pickle_state__=pickle.dumps((0.25, (1, 2, 3), 4.0))).t == 0.25
    assert Interval(__pickle_state__=pickle.dumps([1, 2, 3])).max == 2.0
    # f64 values are narrowed to f32 on reading
    assert Interval(__pickle_state__=pickle.dumps((0.1, 1e300))).min == Interval(0.1, 0).min
    assert Interval(__pickle_state__=pickle.dumps((0.1, 1e300))).max == INF


def test_states_of_one_curve_class_read_by_another():
    q, c = QuadraticBezier((0, 0, 0), (1, 2, 3), (4, 0, -1)), CubicBezier(*ODD, (1, 2, 3))
    with pytest.raises(ValueError, match="^pickle decode failed: decoding error: invalid length 3, expected an "
                                         "array of length 4$"):
        CubicBezier(__pickle_state__=state_of(q))
    assert fields(QuadraticBezier(__pickle_state__=state_of(c))) == fields(c)[:9]
    assert fields(Polyline(__pickle_state__=state_of(Spline(ODD)))) == fields(Spline(ODD))
    assert fields(Spline(__pickle_state__=state_of(q))) == fields(q)
    assert fields(QuadraticBezier(__pickle_state__=state_of(Spline(ODD + [(0, 0, 0)])))) == fields(Spline(ODD))
    with pytest.raises(ValueError, match="invalid length 2, expected an array of length 3$"):
        QuadraticBezier(__pickle_state__=state_of(Spline(ODD[:2])))


def dumps(value):
    return pickle.dumps(value, protocol=3)


POINTS = {"points": [(0.0, 0.0, 0.0)] * 4}
ERRORS = [
    (Spline, b"", "eval error at offset 0: EOF while parsing"),
    (Spline, b"P", "eval error at offset 1: unsupported opcode 'P'"),
    (Spline, state_of(Spline()) + b"\x00", "eval error at offset 18: trailing bytes found"),
    (Nearest, state_of(Nearest(0, (0, 0, 0), 0)) + b".", "eval error at offset 81: trailing bytes found"),
    (Spline, dumps(None), "decoding error: invalid type: unit value, expected struct Spline"),
    (Polyline, dumps(1.5), "decoding error: invalid type: floating point `1.5`, expected struct Polyline"),
    (QuadraticBezier, dumps("ab"), 'decoding error: invalid type: string "ab", expected struct Bezier'),
    (CubicBezier, dumps(True), "decoding error: invalid type: boolean `true`, expected struct Bezier"),
    (Spline, dumps(()), "decoding error: invalid length 0, expected struct Spline with 1 element"),
    (Polyline, dumps([]), "decoding error: invalid length 0, expected struct Polyline with 1 element"),
    (CubicBezier, dumps(()), "decoding error: invalid length 0, expected struct Bezier with 1 element"),
    (Spline, dumps({}), "decoding error: missing field `points`"),
    (QuadraticBezier, dumps({"Points": []}), "decoding error: missing field `points`"),
    (Spline, dumps({0: []}), "decoding error: invalid type: integer `0`, expected field identifier"),
    (Spline, b"\x80\x03}(X\x06\x00\x00\x00points]X\x06\x00\x00\x00points]u.", "decoding error: duplicate field `points`"),
    (Polyline, b"\x80\x03}(X\x06\x00\x00\x00points]C\x06points]u.", "decoding error: duplicate field `points`"),
    (Spline, dumps({"points": {}}), "decoding error: invalid type: map, expected a sequence"),
    (Spline, dumps({"points": 3}), "decoding error: invalid type: integer `3`, expected a sequence"),
    (QuadraticBezier, dumps({"points": {}}), "decoding error: invalid type: map, expected an array of length 3"),
    (CubicBezier, dumps({"points": None}), "decoding error: invalid type: unit value, expected an array of length 4"),
    (QuadraticBezier, dumps({"points": []}), "decoding error: invalid length 0, expected an array of length 3"),
    (CubicBezier, dumps({"points": [(0, 0, 0)] * 2}), "decoding error: invalid length 2, expected an array of length 4"),
    (CubicBezier, dumps({"points": [(0, 0)] * 4}), "decoding error: invalid length 2, expected a sequence of 3 f32 values"),
    (Spline, dumps({"points": [(0, 0, 0), (0, 0, "z")]}), 'decoding error: invalid type: string "z", expected f32'),
    (Spline, dumps({"points": [(0, 0, 2**70)]}), "decoding error: invalid value: integer too large"),
    (Polyline, dumps({"points": [5]}), "decoding error: invalid type: integer `5`, expected a sequence of 3 f32 values"),
    (Nearest, dumps({"t": 0, "dist_sq": 0}), "decoding error: missing field `point`"),
    (Nearest, dumps((0.5, (0, 0, 0))), "decoding error: invalid length 2, expected struct Nearest with 3 elements"),
    (Nearest, dumps({"t": True, "point": (0, 0, 0), "dist_sq": 0}), "decoding error: invalid type: boolean `true`, expected f32"),
    (Nearest, dumps(1), "decoding error: invalid type: integer `1`, expected struct Nearest"),
    (Interval, dumps((1.0,)), "decoding error: invalid length 1, expected struct Interval with 2 elements"),
    (Interval, b"\x80\x03}(X\x03\x00\x00\x00minG" + f64_bits(0) + b"X\x03\x00\x00\x00minG" + f64_bits(0) + b"u.",
     "decoding error: duplicate field `min`"),
    (Interval, dumps({"min": 0}), "decoding error: missing field `max`"),
    (Interval, dumps(b"xy"), "decoding error: invalid type: byte array, expected struct Interval"),
    # globals are never resolved, huge claimed lengths and deep nesting fail cleanly
    (Spline, dumps({"points": [complex(1, 2)]}), None),
    (Spline, b"\x80\x03cos\nsystem\n(Vecho\ntR.", None),
    (Spline, b"\x80\x03}(X\xff\xff\xff\x7fpoints", None),
    (Polyline, b"\x80\x03}(X\x06\x00\x00\x00points" + b"]" * 50_000 + b"u.", None),
    (CubicBezier, b"\x80\x03}(X\x06\x00\x00\x00points]q\x00h\x00au.", None),
]


@pytest.mark.parametrize("cls, state, text", ERRORS)
def test_untrusted_states_fail_cleanly(cls, state, text):
    with pytest.raises(ValueError) as info:
        cls(__pickle_state__=state)
    message = str(info.value)
    assert message.startswith("pickle decode failed: ")
    if text:
        assert message == "pickle decode failed: " + text


@pytest.mark.parametrize("obj", [Spline(ODD), QuadraticBezier(*ODD), Nearest(0.5, (1, 2, 3), 4), Interval(0, 1)],
                         ids=repr)
def test_every_truncation_of_a_state_fails(obj):
    state = state_of(obj)
    for cut in range(len(state)):
        with pytest.raises(ValueError, match="^pickle decode failed: eval error at offset "):
            type(obj)(__pickle_state__=state[:cut])


def test_state_argument_forms():
    for cls in (Spline, Polyline, QuadraticBezier, CubicBezier, Nearest, Interval):
        for bad, kind in [("abc", TypeError), (3, TypeError), ([0, 256], OverflowError), ([-1], OverflowError)]:
            with pytest.raises(kind) as info:
                cls(__pickle_state__=bad)
            assert info.value.__notes__ == ["while processing '__pickle_state__'"]
    # None is no state: the ordinary arguments apply
    assert Spline(__pickle_state__=None).points == [] and Polyline([(1, 2, 3)], __pickle_state__=None).points == [Vec3(1, 2, 3)]
