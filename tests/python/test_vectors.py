"""Vec2, Vec3, Vec4: construction, properties, constants, items, text, hash, equality, operators
and conversions."""
import math
import pickle
import struct

import numpy as np
import pytest

from kelvanor import Vec2, Vec3, Vec4

CLASSES = [(Vec2, 2), (Vec3, 3), (Vec4, 4)]


def bits(values):
    return [struct.pack("<d", float(c)) for c in values]


def ieee(values):
    """Bit patterns, except that every NaN an operation produced reads as one NaN."""
    return ["nan" if math.isnan(c) else struct.pack("<d", float(c)) for c in values]


def positional(x):
    if math.isnan(x):
        return "NaN"
    return np.format_float_positional(x, unique=True, trim="-")


def test_construction_defaults_and_keywords():
    assert list(Vec3()) == [0.0, 0.0, 0.0]
    assert list(Vec4(w=2)) == [0.0, 0.0, 0.0, 2.0]
    assert Vec3(True, 2, 3) == Vec3(1, 2, 3)
    v = Vec3(1, 2, 3)
    assert (v.x, v.y, v.z) == (1.0, 2.0, 3.0) and type(v.x) is float
    assert v.with_x(5) == Vec3(5, 2, 3) and v == Vec3(1, 2, 3)
    assert Vec4.splat(2) == Vec4(2, 2, 2, 2)


@pytest.mark.parametrize("arg", [None, "1", b"1"])
def test_coordinates_must_be_numbers(arg):
    with pytest.raises(TypeError) as info:
        Vec3(arg)
    assert info.value.__notes__ == ["while processing 'x'"]


@pytest.mark.parametrize("cls, n", CLASSES)
def test_constants(cls, n):
    names = {2: ["ZERO", "ONE", "NEG_ONE", "X", "Y", "NEG_X", "NEG_Y", "INFINITY", "NEG_INFINITY", "NAN"],
             3: ["ZERO", "ONE", "NEG_ONE", "X", "Y", "Z", "NEG_X", "NEG_Y", "NEG_Z", "INFINITY",
                 "NEG_INFINITY", "NAN"],
             4: ["ZERO", "ONE", "NEG_ONE", "X", "Y", "Z", "W", "NEG_X", "NEG_Y", "NEG_Z", "NEG_W",
                 "INFINITY", "NEG_INFINITY", "NAN"]}[n]
    axes = "XYZW"
    for name in names:
        value = getattr(cls, name)
        assert type(value) is cls and value is getattr(cls, name)
        base = name.removeprefix("NEG_")
        sign = -1.0 if name.startswith("NEG_") else 1.0
        if base in axes:
            expected = [sign if i == axes.index(base) else 0.0 for i in range(n)]
        else:
            expected = [{"ZERO": 0.0, "ONE": 1.0, "INFINITY": math.inf, "NAN": math.nan}[base] * sign] * n
        assert bits(value) == bits(expected)  # zeros are +0.0; NaN is the default quiet NaN
    assert not hasattr(Vec3, "W") and not hasattr(Vec2, "Z")


def test_items_and_iteration():
    v = Vec3(1, 2, 3)
    assert (v[-3], v[2], v[True]) == (1.0, 3.0, 2.0)
    assert len(v) == 3 and len(Vec4()) == 4 and len(Vec2()) == 2
    x, y, z = v
    assert [x, y, z] == list(v) == [1.0, 2.0, 3.0]
    assert 2.0 in v and bool(Vec3.ZERO)
    for bad in (3, -4):
        with pytest.raises(IndexError, match="index out of range"):
            v[bad]
    for bad in (1.0, slice(0, 2)):
        with pytest.raises(TypeError) as info:
            v[bad]
        assert info.value.__notes__ == ["while processing 'idx'"]
    with pytest.raises(TypeError):
        v[0] = 1.0


@pytest.mark.parametrize("value", [1.0, 2.5, -0.0, 0.1 + 0.2, 1e21, 1e-7, 5e-324, 1.7976931348623157e308,
                                   123456789.125, math.inf, -math.inf, math.nan, -math.nan])
def test_text_forms_use_shortest_positional_digits(value):
    text = positional(value)
    assert repr(Vec3(value, 1, 0)) == f"Vec3({text}, 1, 0)"
    assert str(Vec2(0, value)) == f"[0, {text}]"
    assert repr(Vec4(value, value, value, value)) == f"Vec4({text}, {text}, {text}, {text})"


def test_hash_values():
    assert hash(Vec2(1, 2)) == -1254310525355665922
    assert hash(Vec3(1, 2, 3)) == 3511550596308926913
    assert hash(Vec4(1, 2, 3, 4)) == -1344753271732719055
    assert hash(Vec3(0.0, 0.0, 0.0)) == hash(Vec3(-0.0, 0.0, -0.0)) == -504348149136077492


def test_hash_is_siphash13_of_the_components(run_python):
    # With PYTHONHASHSEED=0 the interpreter's bytes hash is SipHash-1-3 with the zero key.
    out = run_python("""
        import math, struct
        from kelvanor import Vec2, Vec3, Vec4
        cases = [(1.5, -2.25), (0.0, -0.0, 7.0), (math.inf, math.nan, -1e300, 5e-324), (3.0, 4.0, 5.0)]
        for c in cases:
            cls = {2: Vec2, 3: Vec3, 4: Vec4}[len(c)]
            message = b"".join(struct.pack("<d", 0.0 if x == 0 else x) for x in c)
            expected = hash(message)
            print(hash(cls(*c)) == (-2 if expected == -1 else expected))
    """, env={"PYTHONHASHSEED": "0"})
    assert out.split() == ["True"] * 4


@pytest.mark.parametrize("a, b, equal", [
    (Vec3(1, 2, 3), Vec3(1, 2, 3), True),
    (Vec3(0.0, 0, 0), Vec3(-0.0, 0, 0), True),
    (Vec3.NAN, Vec3.NAN, False),
    (Vec3(1, 2, 3), (1, 2, 3), True),
    (Vec3(1, 2, 3), [1, 2, 3], True),
    (Vec3(1, 2, 3), (1, 2), False),
    (Vec3(1, 2, 3), "abc", False),
    (Vec2(1, 2), Vec3(1, 2, 9), True),
    (Vec3(1, 2, 9), Vec2(1, 2), True),
])
def test_equality(a, b, equal):
    assert (a == b) is equal and (a != b) is (not equal)
    assert (b == a) is equal


def test_no_ordering_and_no_subclassing():
    with pytest.raises(TypeError):
        Vec3(1, 2, 3) < Vec3(1, 2, 4)
    with pytest.raises(AttributeError):
        Vec3().x = 1.0


def test_unary_operators():
    assert repr(-Vec3.ZERO) == "Vec3(-0, -0, -0)"
    v = Vec3(1, -2, 3)
    assert -v == Vec3(-1, 2, -3) and +v == v and +v is not v
    nan = struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000123))[0]
    assert bits(-Vec2(nan, 0)) == [struct.pack("<Q", 0xFFF8000000000123), struct.pack("<d", -0.0)]


@pytest.mark.parametrize("expr, expected", [
    (lambda: Vec3(1, 2, 3) + 1, Vec3(2, 3, 4)),
    (lambda: 1 + Vec3(1, 2, 3), Vec3(2, 3, 4)),
    (lambda: True + Vec3(1, 2, 3), Vec3(2, 3, 4)),
    (lambda: 1 - Vec3(1, 2, 3), Vec3(0, -1, -2)),
    (lambda: Vec3(1, 2, 3) - 1, Vec3(0, 1, 2)),
    (lambda: 10 / Vec3(1, 2, 4), Vec3(10, 5, 2.5)),
    (lambda: Vec3(-7, 7, 7.5) % 2, Vec3(-1, 1, 1.5)),
    (lambda: Vec3(5, 1, 1) % math.inf, Vec3(5, 1, 1)),
    (lambda: (1, 1, 1) + Vec3(1, 2, 3), Vec3(2, 3, 4)),
    (lambda: Vec3(1, 2, 3) + [1, 1, 1], Vec3(2, 3, 4)),
    (lambda: (10, 10, 10) - Vec3(1, 2, 3), Vec3(9, 8, 7)),
    (lambda: Vec4(1, 2, 3, 4) * Vec3(2, 2, 2), Vec3(2, 4, 6)),
    (lambda: Vec2(1, 1) + Vec4(1, 2, 3, 4), Vec2(2, 3)),
    (lambda: Vec4(1, 2, 3, 4) - Vec3(1, 1, 1), Vec3(0, 1, 2)),
    (lambda: Vec3(5, 5, 5) - Vec2(1, 2), Vec2(4, 3)),
    (lambda: Vec3(2, 4, 6) / Vec3(2, 2, 2), Vec3(1, 2, 3)),
])
def test_binary_operators(expr, expected):
    result = expr()
    assert type(result) is type(expected) and result == expected


def test_division_and_remainder_follow_ieee():
    assert ieee(Vec3(1, 0, -1) / 0) == ieee([math.inf, math.nan, -math.inf])
    assert bits(Vec3(1, 2, 3) / -0.0) == bits([-math.inf] * 3)
    assert ieee(7 % Vec3(-2, 2, 0)) == ieee([1.0, 1.0, math.nan])
    assert bits(Vec3(0, 0, 0) * -1) == bits([-0.0] * 3)
    # fmod keeps the dividend's sign, unlike Python's %
    assert [math.fmod(a, 2) for a in (-7, 7, 7.5)] == list(Vec3(-7, 7, 7.5) % 2)


@pytest.mark.parametrize("expr", [
    lambda: Vec3(1, 2, 3) * (1, 2),
    lambda: Vec3(1, 2, 3) + "abc",
    lambda: Vec3(1, 2, 3) * 10**400,
    lambda: Vec3() // 2,
    lambda: Vec3() ** 2,
    lambda: abs(Vec3()),
])
def test_unsupported_operands(expr):
    with pytest.raises(TypeError):
        expr()


@pytest.mark.parametrize("cls, n", CLASSES)
def test_lists_and_arrays(cls, n):
    v = cls(*range(1, n + 1))
    assert v.to_list() == v.to_array() == [float(i) for i in range(1, n + 1)]
    a = v.to_numpy()
    assert a.dtype == np.float64 and a.shape == (n,) and a.flags.c_contiguous
    a[0] = 9
    assert v[0] == 1.0 and np.array_equal(np.asarray(v), np.arange(1, n + 1))
    assert cls.from_array(tuple(range(n))) == cls.from_array(np.arange(n)) == cls(*range(n))
    assert cls.from_numpy(np.arange(2.0 * n)[::2]) == cls(*range(0, 2 * n, 2))
    assert cls.from_numpy(np.arange(float(n))[::-1]) == cls(*reversed(range(n)))
    assert cls.from_numpy(list(range(n))) == cls.from_numpy(np.arange(n, dtype=np.int64)) == cls(*range(n))
    with pytest.raises(ValueError) as info:
        cls.from_numpy(np.zeros(n + 1))
    assert str(info.value) == f"{cls.__name__}.from_numpy expected shape ({n},)"
    with pytest.raises(TypeError):
        cls.from_numpy(np.zeros((1, n)))


@pytest.mark.parametrize("arg, error, text", [
    ([1, 2], ValueError, "expected a sequence of length 3 (got 2)"),
    (5, TypeError, "'int' object is not an instance of 'Sequence'"),
    ("abc", TypeError, None),
])
def test_from_array_refuses(arg, error, text):
    with pytest.raises(error) as info:
        Vec3.from_array(arg)
    if text:
        assert str(info.value) == text
    assert info.value.__notes__ == ["while processing 'a'"]


def test_size_changes():
    assert Vec3(1, 2, 3).to_homogeneous() == Vec4(1, 2, 3, 1)
    assert Vec3(1, 2, 3).extend(7) == Vec4(1, 2, 3, 7)
    assert Vec4(1, 2, 3, 4).truncate() == Vec3(1, 2, 3)
    assert Vec2(1, 2).extend(3) == Vec3(1, 2, 3) and Vec3(1, 2, 3).truncate() == Vec2(1, 2)
    assert Vec3.from_homogeneous(Vec4(2, 4, 6, 2)) == Vec3(1, 2, 3)
    assert Vec3.from_homogeneous((1, 2, 3, 0)) == Vec3.INFINITY
    assert all(math.isnan(c) for c in Vec3.from_homogeneous((0, 0, 0, 0)))


@pytest.mark.parametrize("v, text", [
    (Vec3(1, 2.5, -0.0), "[1.0,2.5,-0.0]"),
    (Vec3(1e16, 1e-7, 0.1), "[1e+16,1e-7,0.1]"),
    (Vec3.NAN, "[null,null,null]"),
    (Vec3(1, math.inf, 3), "[1.0,null,3.0]"),
])
def test_to_json(v, text):
    assert v.to_json() == text


def test_json_and_dict_round_trips():
    rng = np.random.default_rng(7)
    for raw in rng.integers(0, 2**64, size=(200, 3), dtype=np.uint64):
        v = Vec3(*np.frombuffer(raw.tobytes(), dtype=np.float64))
        assert bits(Vec3.from_dict(v.to_dict())) == bits(v)
        if all(math.isfinite(c) for c in v):
            assert bits(Vec3.from_json(v.to_json())) == bits(v)
    assert Vec3(1, 2, 3).to_dict() == (1.0, 2.0, 3.0)
    assert bits(Vec3.from_json("[-0.0,0,0]")) == bits([-0.0, 0, 0])
    assert Vec3.from_json(" [1.0, 2e0, 3] ") == Vec3.from_dict(range(1, 4)) == Vec3(1, 2, 3)


@pytest.mark.parametrize("text", ["[1,2]", "[1,2,3,4]", "[1,2,null]", "[1,2,3] x", "{}", "", "[1e999,0,0]"])
def test_from_json_refuses(text):
    with pytest.raises(ValueError, match=r" at line 1 column \d+$"):
        Vec3.from_json(text)
    assert Vec3.try_from_json(text) is None


@pytest.mark.parametrize("obj, text", [
    ((1, 2), "expected sequence of length 3, got 2"),
    ({"x": 1, "y": 2, "z": 3}, "unexpected type: 'dict' object is not an instance of 'Sequence'"),
    ((1, "a", 3), "TypeError: must be real number, not str"),
    (np.zeros(3), "unexpected type: 'ndarray' object is not an instance of 'Sequence'"),
])
def test_from_dict_refuses(obj, text):
    with pytest.raises(ValueError) as info:
        Vec3.from_dict(obj)
    assert str(info.value) == text and not getattr(info.value, "__notes__", None)
    assert Vec3.try_from_dict(obj) is None


@pytest.mark.parametrize("arg", [b"[1,2,3]", 5, None])
def test_json_needs_a_str(arg):
    for method in (Vec3.from_json, Vec3.try_from_json):
        with pytest.raises(TypeError) as info:
            method(arg)
        assert info.value.__notes__ == ["while processing 'json'"]
    with pytest.raises(UnicodeEncodeError):
        Vec3.try_from_json("[\ud800]")


def test_dataclass_view():
    v = Vec3(1, 2, 3)
    assert vars(v) == {"x": 1.0, "y": 2.0, "z": 3.0} and vars(v) is not vars(v)
    assert list(Vec3.__dataclass_fields__) == ["x", "y", "z"]
    assert all(f.name == k for k, f in Vec3.__dataclass_fields__.items())
    import dataclasses
    assert dataclasses.is_dataclass(v) and dataclasses.astuple(Vec4(1, 2, 3, 4)) == (1.0, 2.0, 3.0, 4.0)
    assert dataclasses.replace(v, y=5) == Vec3(1, 5, 3)


@pytest.mark.parametrize("cls, n", CLASSES)
def test_pickle_round_trips_bit_for_bit(cls, n):
    values = [math.nan, -0.0, math.inf, -math.inf][:n]
    v = cls(*values)
    for protocol in range(2, 6):
        back = pickle.loads(pickle.dumps(v, protocol=protocol))
        assert type(back) is cls and bits(back) == bits(v)
    args, kwargs = v.__getnewargs_ex__()
    state = kwargs["__pickle_state__"]
    assert args == () and list(kwargs) == ["__pickle_state__"] and type(state) is bytes
    assert pickle.loads(state) == tuple(values) or bits(pickle.loads(state)) == bits(values)
    for form in (bytearray(state), list(state), tuple(state), memoryview(state)):
        assert bits(cls(__pickle_state__=form)) == bits(v)


def test_state_wins_over_coordinates_but_they_are_still_checked():
    state = Vec3(1, 2, 3).__getnewargs_ex__()[1]["__pickle_state__"]
    assert Vec3(7, 8, 9, __pickle_state__=state) == Vec3(1, 2, 3)
    assert Vec3(7, __pickle_state__=None) == Vec3(7, 0, 0)
    with pytest.raises(TypeError) as info:
        Vec3("a", __pickle_state__=state)
    assert info.value.__notes__ == ["while processing 'x'"]


@pytest.mark.parametrize("state, error", [
    ("abc", TypeError),
    ([256], OverflowError),
    ([-1], OverflowError),
    ([1.5], TypeError),
    (5, TypeError),
])
def test_refused_state_objects(state, error):
    with pytest.raises(error) as info:
        Vec3(__pickle_state__=state)
    assert info.value.__notes__ == ["while processing '__pickle_state__'"]


def test_undecodable_states():
    vec2_state = Vec2(1, 2).__getnewargs_ex__()[1]["__pickle_state__"]
    for state in (b"", vec2_state, vec2_state + b"x"):
        with pytest.raises(ValueError, match="^pickle decode failed: "):
            Vec3(__pickle_state__=state)
