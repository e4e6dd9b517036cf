"""Mat3 and Mat4: construction, pickle state, constants, text, hash, equality, the JSON and tuple
forms, the static constructors, projections, accessors, algebra and the number operators."""
import collections
import dataclasses
import inspect
import json
import math
import pickle
import re
import struct
import types

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import EulerRot, Mat3, Mat4, Quat, Vec2, Vec3, Vec4

MATRICES = [(Mat3, 3, Vec3), (Mat4, 4, Vec4)]

PLAIN_ORDERS = ["ZYX", "ZXY", "YXZ", "YZX", "XYZ", "XZY", "ZYZ", "ZXZ", "YXY", "YZY", "XYX", "XZX"]
ALL_ORDERS = PLAIN_ORDERS + [o + "Ex" for o in PLAIN_ORDERS]


def scipy_seq(order):
    """A plain order is SciPy's intrinsic sequence, an Ex order the extrinsic one."""
    return order[:3].lower() if order.endswith("Ex") else order


def bits(values):
    return [struct.pack("<d", float(c)) for c in values]


def rows(m):
    """The matrix as a row-major NumPy array, read from the column list."""
    n = 4 if isinstance(m, Mat4) else 3
    return np.array(m.to_cols_array()).reshape(n, n).T


def from_rows(cls, a):
    return cls.from_cols_array(np.asarray(a, dtype=float).T.ravel().tolist())


def random_matrix(cls, n, seed):
    return from_rows(cls, np.random.default_rng(seed).uniform(-2, 2, (n, n)))


class ColsLike:
    """Not a matrix class, but converts like one through to_cols_array()."""

    def __init__(self, values):
        self.values = list(values)

    def to_cols_array(self):
        return self.values


M3 = Mat3((1, 2, 3), (4, 5, 6), (7, 8, 9))


# ---- class frame ---------------------------------------------------------------------------

@pytest.mark.parametrize("obj, signature", [
    (Mat3, "(x_axis=None, y_axis=None, z_axis=None, *, __pickle_state__=None)"),
    (Mat4, "(x_axis=None, y_axis=None, z_axis=None, w_axis=None, *, __pickle_state__=None)"),
    (Mat3.from_cols, "(x_axis, y_axis, z_axis)"),
    (Mat3.from_mat4_minor, "(m, i, j)"),
    (Mat3.to_euler, "($self, order)"),
    (Mat3.abs_diff_eq, "($self, rhs, max_abs_diff)"),
    (Mat3.mul_diagonal_scale, "($self, scale)"),
    (Mat4.perspective_rh, "(fov_y_radians, aspect_ratio, z_near, z_far)"),
    (Mat4.orthographic_rh_gl, "(left, right, bottom, top, near, far)"),
    (Mat4.look_at_lh, "(eye, center, up)"),
    (Mat4.from_scale_rotation_translation, "(scale, rotation, translation)"),
    (Mat4.to_numpy, "($self)"),
    (Mat4.__array__, "($self, dtype=None, copy=None)"),
    (Mat4.__getnewargs_ex__, "($self)"),
])
def test_text_signatures(obj, signature):
    assert obj.__text_signature__ == signature
    if not isinstance(obj, type):
        assert obj.__doc__ is None
    else:
        assert obj.__doc__ == "" and str(inspect.signature(obj)) == signature


@pytest.mark.parametrize("call, message", [
    (lambda: Mat3.from_cols((1, 0, 0), (0, 1, 0)),
     "Mat3.from_cols() missing 1 required positional argument: 'z_axis'"),
    (lambda: Mat4.perspective_rh(1, 2, 3, 4, 5),
     "Mat4.perspective_rh() takes 4 positional arguments but 5 were given"),
    (lambda: Mat4.frustum_lh(), "Mat4.frustum_lh() missing 6 required positional arguments: "
                                "'left', 'right', 'bottom', 'top', 'z_near', and 'z_far'"),
    (lambda: Mat3(1, 2, 3, 4), "Mat3.__new__() takes from 0 to 3 positional arguments but 4 were given"),
    (lambda: Mat4(axis=1), "Mat4.__new__() got an unexpected keyword argument 'axis'"),
    (lambda: M3.col(1, index=1), "Mat3.col() got multiple values for argument 'index'"),
    (lambda: M3.determinant(1), "Mat3.determinant() takes no arguments (1 given)"),
])
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize("call, error, param", [
    (lambda: Mat4.look_at_rh("ab", (0, 0, 0), (0, 1, 0)), AttributeError, "eye"),
    (lambda: Mat4.perspective_lh(1, None, 1, 2), TypeError, "aspect_ratio"),
    (lambda: Mat3.from_euler("XYZ", 1, 2, 3), TypeError, "order"),
    (lambda: Mat3.from_euler(EulerRot.XYZ, 1, "b", 3), TypeError, "b"),
    (lambda: Mat3.from_quat((0, 0, 1)), AttributeError, "rotation"),
    (lambda: Mat3.from_scale((2, 3, 4)), AttributeError, "scale"),
    (lambda: Mat4.from_mat3([1, 0, 0, 0, 1, 0, 0, 0, 1]), AttributeError, "m"),
    (lambda: Mat4.from_mat3(Mat4.IDENTITY), ValueError, "m"),
    (lambda: M3.mul_vec3("abc"), AttributeError, "rhs"),
    (lambda: M3.add_mat3(object()), AttributeError, "rhs"),
    (lambda: M3.div_scalar("2"), TypeError, "rhs"),
    (lambda: M3.abs_diff_eq(M3, "tol"), TypeError, "max_abs_diff"),
    (lambda: M3.to_euler(23), TypeError, "order"),
    (lambda: Mat4.IDENTITY.mul_diagonal_scale((1, 2, 3)), AttributeError, "scale"),
])
def test_conversion_errors_carry_the_parameter_note(call, error, param):
    with pytest.raises(error) as info:
        call()
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_instances_are_immutable_and_classes_final():
    m = Mat3.IDENTITY
    with pytest.raises(AttributeError):
        m.x_axis = Vec3()
    with pytest.raises(AttributeError):
        m.extra = 1
    for cls in (Mat3, Mat4):
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
        assert cls.__module__ == "kelvanor"


# ---- constructor and pickle state ----------------------------------------------------------

def test_constructor_reads_columns_through_the_vector_converters():
    m = Mat3(Vec3(1, 2, 3), [4, 5, 6], types.SimpleNamespace(x=7, y=8, z=9))
    assert m.to_cols_array() == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0]
    assert Mat3(z_axis=(7, 8, 9), y_axis=(4, 5, 6), x_axis=(1, 2, 3)) == m
    assert Mat4((1, 2, 3, 4), Vec4(5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16)).w_axis == Vec4(13, 14, 15, 16)
    assert dataclasses.replace(m, y_axis=(0, 0, 0)) == Mat3((1, 2, 3), (0, 0, 0), (7, 8, 9))


@pytest.mark.parametrize("cls, args, message", [
    (Mat3, (), "Mat3 requires x_axis, y_axis, z_axis arguments"),
    (Mat3, ((1, 0, 0), (0, 1, 0)), "Mat3 requires x_axis, y_axis, z_axis arguments"),
    (Mat3, ((1, 0, 0), (0, 1, 0), None), "Mat3 requires x_axis, y_axis, z_axis arguments"),
    (Mat4, ((1, 0, 0, 0),) * 3, "Mat4 requires x_axis, y_axis, z_axis, w_axis arguments"),
])
def test_missing_axes(cls, args, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        cls(*args)


def test_a_bad_axis_is_reported_although_the_state_is_valid():
    state = Mat4.IDENTITY.__getnewargs_ex__()[1]["__pickle_state__"]
    assert Mat4(__pickle_state__=state) == Mat4.IDENTITY
    assert Mat4(None, None, __pickle_state__=state) == Mat4.IDENTITY
    with pytest.raises(AttributeError) as info:
        Mat4("bad", __pickle_state__=state)
    assert info.value.__notes__ == ["while processing 'x_axis'"]
    with pytest.raises(TypeError) as info:
        Mat3((1, 2, 3), (1, 2, 3), (1, 2, 3), __pickle_state__="text")
    assert info.value.__notes__ == ["while processing '__pickle_state__'"]


@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_state_layout(cls, n, col):
    values = [float(i) - 7.5 for i in range(n * n)]
    values[1], values[2] = -0.0, math.inf
    m = cls.from_cols_array(values)
    args, kwargs = m.__getnewargs_ex__()
    state = kwargs["__pickle_state__"]
    assert args == () and list(kwargs) == ["__pickle_state__"] and type(state) is bytes
    expected = b"\x80\x03(" + b"".join(b"G" + struct.pack(">d", v) for v in values) + b"t."
    assert state == expected and len(state) == 5 + 9 * n * n
    assert pickle.loads(state) == tuple(values)


@pytest.mark.parametrize("protocol", [2, 3, 4, 5])
@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_pickle_round_trip_is_bit_exact(cls, n, col, protocol):
    nan_payload = struct.unpack("<d", struct.pack("<Q", 0xFFF0_0000_0000_0123))[0]
    values = [math.nan, -0.0, nan_payload, 1e-310, -math.inf] + [i * 0.1 for i in range(n * n - 5)]
    m = cls.from_cols_array(values)
    back = pickle.loads(pickle.dumps(m, protocol=protocol))
    assert type(back) is cls and bits(back.to_cols_array()) == bits(values)


@pytest.mark.parametrize("cls, value, message", [
    (Mat3, (1.0, 2.0, 3.0), "invalid length 3, expected a sequence of 9 f64values"),
    (Mat4, tuple(range(9)), "invalid length 9, expected a sequence of 16 f64values"),
    (Mat3, ((1, 0, 0), (0, 1, 0), (0, 0, 1)), "invalid type: sequence, expected f64"),
    (Mat3, {"x_axis": 1}, "invalid type: map, expected a sequence of 9 f64values"),
    (Mat4, (True,) * 16, "invalid type: boolean `true`, expected f64"),
    (Mat3, (2 ** 64,) * 9, "invalid value: integer too large"),
])
def test_bad_states(cls, value, message):
    with pytest.raises(ValueError, match=f"^pickle decode failed: decoding error: {re.escape(message)}$"):
        cls(__pickle_state__=pickle.dumps(value, protocol=3))


def test_states_from_other_writers():
    ints = pickle.dumps(list(range(9)), protocol=3)
    assert Mat3(__pickle_state__=ints).to_cols_array() == [float(i) for i in range(9)]
    longer = pickle.dumps(tuple(range(20)), protocol=3)  # elements after the 16th are ignored
    assert Mat4(__pickle_state__=bytearray(longer)).to_cols_array() == [float(i) for i in range(16)]
    with pytest.raises(ValueError, match="^pickle decode failed: "):
        Mat3(__pickle_state__=ints + b"\x00")


# ---- constants, text, equality, hash, negation ---------------------------------------------

@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_constants(cls, n, col):
    assert bits(cls.IDENTITY.to_cols_array()) == bits(np.eye(n).T.ravel())
    assert bits(cls.ZERO.to_cols_array()) == bits([0.0] * (n * n))
    quiet_nan = struct.pack("<Q", 0x7FF8_0000_0000_0000)
    assert bits(cls.NAN.to_cols_array()) == [quiet_nan] * (n * n)
    for name in ("IDENTITY", "ZERO", "NAN"):
        assert type(getattr(cls, name)) is cls and getattr(cls, name) is getattr(cls, name)


def positional(x):
    return "NaN" if math.isnan(x) else np.format_float_positional(x, unique=True, trim="-")


@pytest.mark.parametrize("value", [1.0, 2.5, -0.0, 0.1, 1e300, 5e-324, 1e-7, -math.inf, math.nan, -math.nan])
def test_repr_writes_columns_in_display_form(value):
    t = positional(value)
    assert repr(Mat3((value, 2, 3), (4, 5, 6), (7, 8, 9))) == f"Mat3([{t}, 2, 3], [4, 5, 6], [7, 8, 9])"
    m = Mat4.from_cols_array([value] + [0.0] * 15)
    assert str(m) == repr(m) == f"Mat4([{t}, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0])"


def test_repr_of_identities():
    assert repr(Mat3.IDENTITY) == "Mat3([1, 0, 0], [0, 1, 0], [0, 0, 1])"
    assert repr(-Mat4.IDENTITY) == "Mat4([-1, -0, -0, -0], [-0, -1, -0, -0], [-0, -0, -1, -0], [-0, -0, -0, -1])"


@pytest.mark.parametrize("a, b, equal", [
    (M3, Mat3.from_cols_array(range(1, 10)), True),
    (M3, ColsLike(range(1, 10)), True),
    (Mat3.IDENTITY, [1, 0, 0, 0, 1, 0, 0, 0, 1], False),  # a list has no to_cols_array
    (Mat3.IDENTITY, Mat4.IDENTITY, False),
    (Mat4.IDENTITY, Mat3.IDENTITY, False),
    (Mat3.ZERO, Mat3.from_cols_array([-0.0] * 9), True),
    (Mat3.NAN, Mat3.NAN, False),
    (Mat4.IDENTITY, ColsLike(np.eye(4).ravel()), True),
    (Mat4.ZERO, "abc", False),
    (Mat3.ZERO, None, False),
])
def test_equality(a, b, equal):
    assert (a == b) is equal and (a != b) is (not equal)
    assert (b == a) is equal


def test_ordering_is_not_defined():
    with pytest.raises(TypeError):
        Mat3.IDENTITY < Mat3.IDENTITY
    with pytest.raises(TypeError):
        Mat4.ZERO >= Mat4.ZERO


def test_interrupts_are_not_swallowed():
    class Interrupting:
        def to_cols_array(self):
            raise KeyboardInterrupt

        def __float__(self):
            raise KeyboardInterrupt

    for call in (lambda: Mat3.IDENTITY == Interrupting(), lambda: Mat3.IDENTITY + Interrupting(),
                 lambda: Mat4.IDENTITY * Interrupting(), lambda: Interrupting() * Mat3.IDENTITY,
                 lambda: Mat4.IDENTITY / Interrupting()):
        with pytest.raises(KeyboardInterrupt):
            call()


@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_equal_values_hash_alike(cls, n, col):
    values = [float(i) for i in range(n * n)]
    negated = [-0.0 if v == 0 else v for v in values]
    a, b = cls.from_cols_array(values), cls.from_cols_array(negated)
    assert a == b and hash(a) == hash(b)
    assert {a: "found"}[b] == "found"
    assert hash(cls.NAN) == hash(cls.NAN) != -1


def test_hash_is_siphash13_of_the_components(run_python):
    out = run_python("""
        import math, struct
        from kelvanor import Mat3, Mat4
        cases = [list(range(9)), [-0.0, 0.0, 1.5, math.inf, math.nan, -1e300, 5e-324, 2.0, 3.0],
                 list(range(16)), [0.1 * i for i in range(16)]]
        for c in cases:
            cls = Mat3 if len(c) == 9 else Mat4
            message = b"".join(struct.pack("<d", 0.0 if x == 0 else x) for x in c)
            expected = hash(message)
            print(hash(cls.from_cols_array(c)) == (-2 if expected == -1 else expected))
    """, env={"PYTHONHASHSEED": "0"})
    assert out.split() == ["True"] * 4


@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_negation_flips_every_sign_bit(cls, n, col):
    values = [0.0, -0.0, math.nan, -math.inf] + [float(i) for i in range(n * n - 4)]
    negated = (-cls.from_cols_array(values)).to_cols_array()
    assert [b[-1] ^ 0x80 for b in bits(negated)] == [b[-1] for b in bits(values)]
    assert [b[:-1] for b in bits(negated)] == [b[:-1] for b in bits(values)]


# ---- predicates ----------------------------------------------------------------------------

@pytest.mark.parametrize("m, is_nan, is_finite", [
    (Mat3.ZERO, False, True),
    (Mat4.NAN, True, False),
    (Mat3.from_cols_array([0] * 8 + [math.inf]), False, False),
    (Mat4.from_cols_array([0] * 15 + [math.nan]), True, False),
])
def test_is_nan_and_is_finite(m, is_nan, is_finite):
    assert m.is_nan() is is_nan and m.is_finite() is is_finite


@pytest.mark.parametrize("a, b, tolerance, result", [
    (Mat3.IDENTITY, Mat3.IDENTITY, 0.0, True),
    (Mat3.IDENTITY, ColsLike([1, 0, 0, 0, 1, 0, 0, 0, 1.5]), 0.5, True),  # the bound is inclusive
    (Mat3.IDENTITY, ColsLike([1, 0, 0, 0, 1, 0, 0, 0, 1.5]), 0.49, False),
    (Mat3.NAN, Mat3.NAN, math.inf, False),
    (Mat4.IDENTITY, Mat4.IDENTITY, math.nan, False),
    (Mat4.IDENTITY, Mat4.IDENTITY * 1.001, 0.01, True),
])
def test_abs_diff_eq(a, b, tolerance, result):
    assert a.abs_diff_eq(b, tolerance) is result


# ---- JSON and tuple forms of Mat3 ----------------------------------------------------------

def test_tuple_and_json_forms():
    assert M3.to_dict() == (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0)
    assert Mat3.IDENTITY.to_json() == "[1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0]"
    assert M3.to_json().startswith("[1.0,2.0,3.0,")
    assert Mat3.NAN.to_json() == "[" + ",".join(["null"] * 9) + "]"
    nan_back = Mat3.from_dict(Mat3.NAN.to_dict())
    assert nan_back.is_nan() and all(math.isnan(v) for v in nan_back.to_cols_array())
    assert Mat3.from_dict(list(range(9))) == Mat3.from_dict(range(9)) == Mat3.from_cols_array(range(9))


@pytest.mark.parametrize("value, text", [
    (1e15, "1000000000000000.0"), (1e16, "1e+16"), (1e-5, "0.00001"), (1e-6, "1e-6"), (-0.0, "-0.0"),
    (12.5, "12.5"), (1.5e16, "1.5e+16"), (1.7976931348623157e308, "1.7976931348623157e+308"),
    (5e-324, "5e-324"), (math.inf, "null"),
])
def test_json_number_form(value, text):
    m = Mat3.from_cols_array([value] + [0.0] * 8)
    assert m.to_json() == f"[{text}," + ",".join(["0.0"] * 8) + "]"
    if math.isfinite(value):
        read = json.loads(m.to_json())[0]
        assert struct.pack("<d", read) == struct.pack("<d", value)
        assert bits(Mat3.from_json(m.to_json()).to_cols_array()) == bits(m.to_cols_array())


@pytest.mark.parametrize("obj, message", [
    ({"x": 0}, "unexpected type: 'dict' object is not an instance of 'Sequence'"),
    (None, "unexpected type: 'None' is not an instance of 'Sequence'"),
    (5, "unexpected type: 'int' object is not an instance of 'Sequence'"),
    ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], "expected sequence of length 9, got 3"),
    (list(range(10)), "expected sequence of length 9, got 10"),
    ("abcdefghi", "TypeError: must be real number, not str"),
    ([0] * 8 + [None], "TypeError: must be real number, not NoneType"),
])
def test_from_dict_failures(obj, message):
    with pytest.raises(ValueError) as info:
        Mat3.from_dict(obj)
    assert str(info.value) == message
    assert Mat3.try_from_dict(obj) is None


@pytest.mark.parametrize("text", [
    "[[1,0,0],[0,1,0],[0,0,1]]", "[1,0,0,0,1,0,0,0,1,]", "[1,0,0,0,1,0,0,0,1,2]", "[1,0,0,0,1,0,0,0]",
    "{}", "[1,0,0,0,1,0,0,0,1] x", "[1,0,0,0,1,0,0,0,null]", "", "[1,0,0,0,1,0,0,0,1",
])
def test_from_json_failures(text):
    with pytest.raises(ValueError, match=" at line 1 column "):
        Mat3.from_json(text)
    assert Mat3.try_from_json(text) is None


def test_from_json_accepts_whitespace_and_number_forms_but_only_str():
    assert Mat3.from_json(" [1, 0, 0,\n 0, 1e0, 0, 0, 0, 10E-1] ") == Mat3.IDENTITY
    for call in (Mat3.from_json, Mat3.try_from_json):
        with pytest.raises(TypeError) as info:
            call(5)
        assert info.value.__notes__ == ["while processing 'json'"]


# ---- constructors from data ----------------------------------------------------------------

@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_column_lists(cls, n, col):
    values = [float(i) for i in range(1, n * n + 1)]
    nested = [values[c * n:(c + 1) * n] for c in range(n)]
    m = cls.from_cols(*nested)
    assert m.to_cols_array() == values and m.to_cols_array_2d() == nested
    assert cls.from_cols_array(values) == cls.from_cols_array(tuple(values)) == m
    assert cls.from_cols_array_2d(nested) == cls.from_cols_array_2d(tuple(map(tuple, nested))) == m
    assert [m.col(c) for c in range(n)] == [col(*nested[c]) for c in range(n)]
    assert m.x_axis == col(*nested[0]) and type(m.x_axis) is col
    assert m.diagonal() == col(*np.diag(rows(m)))
    assert [list(m.row(r)) for r in range(n)] == rows(m).tolist()
    assert vars(m) == dict(zip(["x_axis", "y_axis", "z_axis", "w_axis"], map(lambda c: col(*c), nested)))


@pytest.mark.parametrize("call, error, text", [
    (lambda: Mat3.from_cols_array([1] * 8), ValueError, "expected a sequence of length 9 (got 8)"),
    (lambda: Mat4.from_cols_array(5), TypeError, "'int' object is not an instance of 'Sequence'"),
    (lambda: Mat3.from_cols_array([1] * 8 + ["x"]), TypeError, "must be real number, not str"),
    (lambda: Mat3.from_cols_array_2d([[1, 2, 3]] * 2), ValueError, "expected a sequence of length 3 (got 2)"),
    (lambda: Mat3.from_cols_array_2d([[1, 2, 3]] * 2 + [[1, 2]]), ValueError,
     "expected a sequence of length 3 (got 2)"),
    (lambda: Mat4.from_cols_array_2d(list(range(4))), TypeError, "'int' object is not an instance of 'Sequence'"),
])
def test_column_list_errors(call, error, text):
    with pytest.raises(error) as info:
        call()
    assert str(info.value) == text and info.value.__notes__ == ["while processing 'm'"]


@pytest.mark.parametrize("cls, n, col", MATRICES)
def test_numpy_forms(cls, n, col):
    a = np.arange(1.0, n * n + 1).reshape(n, n)
    m = cls.from_numpy(a)
    assert m.col(1) == col(*a[:, 1]) and m.row(0) == col(*a[0])
    out = m.to_numpy()
    assert out.dtype == np.float64 and out.shape == (n, n) and out.flags.c_contiguous and out.flags.writeable
    assert np.array_equal(out, a) and np.array_equal(np.asarray(m), a)
    out[0, 0] = 99.0
    assert m.to_numpy()[0, 0] == 1.0 and m.to_numpy() is not m.to_numpy()
    # views, other dtypes, byte orders and plain lists all read by logical index
    big = np.arange(4.0 * n * n).reshape(2 * n, 2 * n)
    for source in (a.T, big[::2, 1::2], big[-1::-2, ::2], np.asfortranarray(a), a.astype(np.int32),
                   a.astype(">f8"), a.tolist()):
        assert np.array_equal(cls.from_numpy(source).to_numpy(), np.asarray(source, dtype=float))


def test_numpy_form_keeps_nan_and_negative_zero():
    m = Mat3.from_cols_array([math.nan, -0.0, 1, 2, 3, 4, 5, 6, 7])
    a = m.to_numpy()
    assert bits([a[0, 0], a[1, 0]]) == bits([math.nan, -0.0])
    assert bits(Mat3.from_numpy(a).to_cols_array()) == bits(m.to_cols_array())


@pytest.mark.parametrize("cls, arg, error, text, noted", [
    (Mat3, np.zeros((3, 4)), ValueError, "Mat3.from_numpy expected shape (3, 3)", False),
    (Mat4, np.zeros((3, 3)), ValueError, "Mat4.from_numpy expected shape (4, 4)", False),
    (Mat3, np.zeros(9), TypeError, None, True),
    (Mat4, np.zeros((4, 4, 1)), TypeError, None, True),
    (Mat3, [[1, 2, 3], [4, 5]], ValueError, None, True),
    (Mat3, "abc", ValueError, None, True),
])
def test_from_numpy_errors(cls, arg, error, text, noted):
    with pytest.raises(error) as info:
        cls.from_numpy(arg)
    if text is not None:
        assert str(info.value) == text
    assert getattr(info.value, "__notes__", []) == (["while processing 'array'"] if noted else [])


def test_diagonal_and_embedding_constructors():
    assert Mat3.from_diagonal((1, 2, 3)).to_cols_array() == [1, 0, 0, 0, 2, 0, 0, 0, 3]
    assert bits(Mat4.from_diagonal((1, math.nan, 3, 4)).to_cols_array())[5] == struct.pack("<d", math.nan)
    assert Mat4.from_mat3(Mat3.IDENTITY) == Mat4.IDENTITY
    assert Mat4.from_mat3(M3).to_numpy().tolist() == [[1, 4, 7, 0], [2, 5, 8, 0], [3, 6, 9, 0], [0, 0, 0, 1]]
    affine_like = types.SimpleNamespace(matrix3=M3, translation=(1, 2, 3))
    m = Mat4.from_affine3(affine_like)
    assert m.w_axis == Vec4(1, 2, 3, 1) and m == Mat4.from_mat3_translation(M3, (1, 2, 3))
    assert Mat3.from_mat4(m) == M3


@pytest.mark.parametrize("i, j", [(i, j) for i in range(4) for j in range(4)])
def test_minor_matches_numpy_deletion(i, j):
    m4 = random_matrix(Mat4, 4, 7)
    expected = np.delete(np.delete(rows(m4), i, axis=1), j, axis=0)
    assert np.array_equal(rows(Mat3.from_mat4_minor(m4, i, j)), expected)


@pytest.mark.parametrize("i, j, error, param", [
    (-1, 0, OverflowError, "i"), (0, 1.5, TypeError, "j"), (4, 0, IndexError, None), (0, 2 ** 64, OverflowError, "j"),
    (1, 4, IndexError, None),
])
def test_minor_index_errors(i, j, error, param):
    with pytest.raises(error) as info:
        Mat3.from_mat4_minor(Mat4.IDENTITY, i, j)
    assert getattr(info.value, "__notes__", []) == ([f"while processing '{param}'"] if param else [])


@pytest.mark.parametrize("m, index, error", [
    (Mat3.IDENTITY.col, 3, "column index out of range"),
    (Mat3.IDENTITY.row, 3, "row index out of range"),
    (Mat4.IDENTITY.row, 4, "row index out of range"),
    (Mat4.IDENTITY.col, 2 ** 63, "column index out of range"),
])
def test_index_out_of_range(m, index, error):
    with pytest.raises(IndexError, match=f"^{error}$"):
        m(index)


@pytest.mark.parametrize("index, error", [(-1, OverflowError), (1.5, TypeError), ("0", TypeError), (2 ** 64, OverflowError)])
def test_index_conversion_errors(index, error):
    for method in (M3.col, Mat4.IDENTITY.row):
        with pytest.raises(error) as info:
            method(index)
        assert info.value.__notes__ == ["while processing 'index'"]
    assert M3.col(True) == Vec3(4, 5, 6) and M3.row(np.int64(2)) == Vec3(3, 6, 9)


# ---- rotation, scale and transform builders ------------------------------------------------

@pytest.mark.parametrize("order", ALL_ORDERS)
def test_from_euler_matches_scipy(order):
    rng = np.random.default_rng(len(order) * 31 + ALL_ORDERS.index(order))
    for angles in rng.uniform(-3, 3, (5, 3)):
        expected = Rotation.from_euler(scipy_seq(order), angles).as_matrix()
        m3 = Mat3.from_euler(getattr(EulerRot, order), *angles)
        m4 = Mat4.from_euler(getattr(EulerRot, order), *angles)
        assert np.allclose(rows(m3), expected, atol=1e-14)
        assert rows(m4)[:3, :3].tolist() == rows(m3).tolist()
        assert rows(m4)[3].tolist() == [0, 0, 0, 1] and rows(m4)[:3, 3].tolist() == [0, 0, 0]


@pytest.mark.parametrize("order", ALL_ORDERS)
def test_to_euler_rebuilds_the_rotation(order):
    rng = np.random.default_rng(1000 + ALL_ORDERS.index(order))
    for q in rng.normal(size=(6, 4)):
        r = Rotation.from_quat(q)
        m = Mat3.from_numpy(r.as_matrix())
        angles = m.to_euler(getattr(EulerRot, order))
        assert type(angles) is tuple and len(angles) == 3 and all(type(a) is float for a in angles)
        assert np.allclose(Rotation.from_euler(scipy_seq(order), angles).as_matrix(), r.as_matrix(), atol=1e-12)
        assert np.allclose(rows(Mat3.from_quat(q / np.linalg.norm(q))), r.as_matrix(), atol=1e-14)


@pytest.mark.parametrize("order", ALL_ORDERS)
def test_to_euler_in_gimbal_lock(order):
    repeated = order[0] == order[2]
    for middle in ([0.0, math.pi] if repeated else [math.pi / 2, -math.pi / 2]):
        r = Rotation.from_euler(scipy_seq(order), [0.4, middle, -0.9])
        a, b, c = Mat3.from_numpy(r.as_matrix()).to_euler(getattr(EulerRot, order))
        assert np.allclose(Rotation.from_euler(scipy_seq(order), [a, b, c]).as_matrix(), r.as_matrix(), atol=1e-12)
        assert (a if order.endswith("Ex") else c) == 0.0  # the outer angle the branch sets to zero


@pytest.mark.parametrize("order", ALL_ORDERS)
def test_to_euler_of_identity_and_of_a_mat4(order):
    rot = getattr(EulerRot, order)
    assert Mat3.IDENTITY.to_euler(rot) == (0.0, 0.0, 0.0)
    m3 = Mat3.from_euler(rot, 0.3, 0.2, 0.1)
    cluttered = Mat4.from_cols(m3.x_axis.extend(5), m3.y_axis.extend(6), m3.z_axis.extend(7), (8, 9, 10, 11))
    assert cluttered.to_euler(rot) == m3.to_euler(rot)


def test_quaternion_rotations():
    assert Mat3.from_quat((0, 0, 0, 1)) == Mat3.IDENTITY == Mat3.from_quat((0, 0, 0, 0))
    assert Mat3.from_quat((1, 0, 0, 1)) == Mat3((1, 0, 0), (0, -1, 2), (0, -2, -1))  # not normalised
    assert Mat3.from_quat(Quat(0, 0, 1, 0)) == Mat3.from_quat(types.SimpleNamespace(x=0, y=0, z=1, w=0))
    q = np.array([0.1, -0.5, 0.3, 0.8]) / np.linalg.norm([0.1, -0.5, 0.3, 0.8])
    assert np.allclose(rows(Mat4.from_quat(q))[:3, :3], Rotation.from_quat(q).as_matrix(), atol=1e-15)
    t = Mat4.from_rotation_translation(q, (1, 2, 3))
    assert t.w_axis == Vec4(1, 2, 3, 1) and Mat3.from_mat4(t) == Mat3.from_quat(q)


@pytest.mark.parametrize("axis, angle", [((0, 0, 1), 0.7), ((1, 2, 3), -2.0), ((-1, 0.5, 0.25), 3.1)])
def test_axis_angle_and_scaled_axis(axis, angle):
    unit = np.array(axis) / np.linalg.norm(axis)
    expected = Rotation.from_rotvec(unit * angle).as_matrix()
    assert np.allclose(rows(Mat3.from_axis_angle(unit, angle)), expected, atol=1e-15)
    assert np.allclose(rows(Mat4.from_axis_angle(unit, angle))[:3, :3], expected, atol=1e-15)
    assert np.allclose(rows(Mat3.from_scaled_axis(unit * angle)), expected, atol=1e-15)


def test_scaled_axis_and_axis_angle_edge_cases():
    assert Mat3.from_scaled_axis((0, 0, 0)) == Mat3.IDENTITY == Mat3.from_scaled_axis((1e-200, 0, 0))
    assert Mat3.from_scaled_axis((0, 0, math.nan)).is_nan()
    # a non-unit axis is used as given: the result is not a rotation
    m = Mat3.from_axis_angle((0, 0, 2), 0.5)
    assert m.z_axis.z == pytest.approx(4 - 3 * math.cos(0.5)) and abs(m.determinant() - 1) > 0.1
    # and a zero axis leaves cos(angle) times the identity
    assert np.array_equal(rows(Mat3.from_axis_angle((0, 0, 0), 1.0)), math.cos(1.0) * np.eye(3))


@pytest.mark.parametrize("axis, angle", [(0, 0.7), (1, -1.0), (2, math.pi / 2), (2, 1e-9), (0, 123.0)])
def test_elementary_rotations_use_libm(axis, angle):
    s, c = math.sin(angle), math.cos(angle)
    expected = [
        [[1, 0, 0], [0, c, s], [0, -s, c]],
        [[c, 0, -s], [0, 1, 0], [s, 0, c]],
        [[c, s, 0], [-s, c, 0], [0, 0, 1]],
    ][axis]
    name = "from_rotation_" + "xyz"[axis]
    m3, m4 = getattr(Mat3, name)(angle), getattr(Mat4, name)(angle)
    assert bits(m3.to_cols_array()) == bits(np.ravel(expected))
    assert m4 == Mat4.from_mat3(m3)
    assert np.allclose(rows(m3), Rotation.from_euler("xyz"[axis], angle).as_matrix(), atol=1e-15)
    if axis == 2:
        assert bits(Mat3.from_angle(angle).to_cols_array()) == bits(m3.to_cols_array())


def test_plane_transforms():
    angle, scale, t = 0.6, (2.0, -3.0), (5.0, 6.0)
    s, c = math.sin(angle), math.cos(angle)
    expected = np.array([[1, 0, t[0]], [0, 1, t[1]], [0, 0, 1]]) @ np.array(
        [[c, -s, 0], [s, c, 0], [0, 0, 1]]) @ np.diag([scale[0], scale[1], 1])
    m = Mat3.from_scale_angle_translation(scale, angle, t)
    assert np.allclose(rows(m), expected, rtol=0, atol=1e-15)
    assert Mat3.from_scale((2, 3)).diagonal() == Vec3(2, 3, 1)
    assert Mat3.from_translation(Vec2(5, 6)).z_axis == Vec3(5, 6, 1)
    assert Mat4.from_scale((2, 3, 4)).diagonal() == Vec4(2, 3, 4, 1)
    assert Mat4.from_translation((5, 6, 7)).w_axis == Vec4(5, 6, 7, 1)
    assert m.transform_point2((1, 1)) == Vec2(*(expected @ [1, 1, 1])[:2])
    assert m.transform_vector2((1, 1)) == Vec2(*(expected @ [1, 1, 0])[:2])


def test_scale_rotation_translation_composition():
    q = np.array([0.2, 0.4, -0.1, 0.9]) / np.linalg.norm([0.2, 0.4, -0.1, 0.9])
    scale, t = (2.0, 3.0, 4.0), (1.0, -2.0, 3.0)
    m = Mat4.from_scale_rotation_translation(scale, q, t)
    expected = np.eye(4)
    expected[:3, :3] = Rotation.from_quat(q).as_matrix() @ np.diag(scale)
    expected[:3, 3] = t
    assert np.allclose(rows(m), expected, atol=1e-14)
    mirrored = Mat4.from_scale_rotation_translation((-1, 1, 1), (0, 0, 0, 1), t)
    assert struct.pack("<d", mirrored.x_axis.w) == struct.pack("<d", -0.0)
    assert math.isnan(Mat4.from_scale_rotation_translation((math.inf, 1, 1), (0, 0, 0, 1), t).x_axis.w)


def test_decomposition():
    q = np.array([0.3, -0.2, 0.5, 0.78]) / np.linalg.norm([0.3, -0.2, 0.5, 0.78])
    m = Mat4.from_scale_rotation_translation((2, 3, 4), q, (7, 8, 9))
    scale, rotation, translation = m.to_scale_rotation_translation()
    assert type(scale) is Vec3 and type(rotation) is Quat and type(translation) is Vec3
    assert scale.abs_diff_eq((2, 3, 4), 1e-12) and translation == Vec3(7, 8, 9)
    got = np.array([rotation.x, rotation.y, rotation.z, rotation.w])
    assert np.allclose(got, q, atol=1e-12) or np.allclose(got, -q, atol=1e-12)
    mirrored = Mat4.from_scale_rotation_translation((-2, 3, 4), q, (0, 0, 0))
    assert mirrored.determinant() < 0 and mirrored.to_scale_rotation_translation()[0].x == pytest.approx(-2)
    degenerate = Mat4.from_cols((0, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (1, 2, 3, 1))
    scale, rotation, translation = degenerate.to_scale_rotation_translation()
    assert not rotation.is_finite() and translation == Vec3(1, 2, 3)


def test_to_affine3_drops_the_fourth_row():
    m = Mat4.from_cols_array(range(1, 17))
    a = m.to_affine3()
    assert a.matrix3 == Mat3((1, 2, 3), (5, 6, 7), (9, 10, 11)) and a.translation == Vec3(13, 14, 15)
    assert Mat4.from_affine3(a) == Mat4.from_cols((1, 2, 3, 0), (5, 6, 7, 0), (9, 10, 11, 0), (13, 14, 15, 1))


# ---- projections and view matrices ---------------------------------------------------------

def project(m, point):
    """NumPy's clip-space image of a point, divided by w."""
    p = rows(m) @ np.append(np.asarray(point, dtype=float), 1.0)
    return p[:3] / p[3]


@pytest.mark.parametrize("name, near_depth, far_depth, forward", [
    ("perspective_lh", 0.0, 1.0, 1), ("perspective_rh", 0.0, 1.0, -1), ("perspective_rh_gl", -1.0, 1.0, -1),
])
def test_perspective_depth_ranges(name, near_depth, far_depth, forward):
    m = getattr(Mat4, name)(1.2, 1.5, 0.5, 20.0)
    assert project(m, (0, 0, forward * 0.5))[2] == pytest.approx(near_depth, abs=1e-14)
    assert project(m, (0, 0, forward * 20.0))[2] == pytest.approx(far_depth, abs=1e-14)
    assert np.allclose(m.project_point3((0.3, -0.2, forward * 4.0)), project(m, (0.3, -0.2, forward * 4.0)))


@pytest.mark.parametrize("name, near_depth, far_limit, forward", [
    ("perspective_infinite_lh", 0.0, 1.0, 1), ("perspective_infinite_rh", 0.0, 1.0, -1),
    ("perspective_infinite_reverse_lh", 1.0, 0.0, 1), ("perspective_infinite_reverse_rh", 1.0, 0.0, -1),
])
def test_infinite_perspective_depth_ranges(name, near_depth, far_limit, forward):
    m = getattr(Mat4, name)(1.2, 1.5, 0.1)
    assert project(m, (0, 0, forward * 0.1))[2] == pytest.approx(near_depth, abs=1e-14)
    assert project(m, (0, 0, forward * 1e12))[2] == pytest.approx(far_limit, abs=1e-9)


@pytest.mark.parametrize("name, cotangent", [
    ("perspective_lh", lambda h: math.cos(h) / math.sin(h)),
    ("perspective_rh", lambda h: math.cos(h) / math.sin(h)),
    ("perspective_rh_gl", lambda h: 1 / math.tan(h)),
    ("perspective_infinite_lh", lambda h: math.cos(h) / math.sin(h)),
    ("perspective_infinite_rh", lambda h: 1 / math.tan(h)),
    ("perspective_infinite_reverse_lh", lambda h: math.cos(h) / math.sin(h)),
    ("perspective_infinite_reverse_rh", lambda h: 1 / math.tan(h)),
])
@pytest.mark.parametrize("fov", [0.1, 1.0, 1.3, 2.9])
def test_perspective_focal_factor_uses_libm(name, cotangent, fov):
    args = (fov, 1.7, 0.5, 9.0) if "infinite" not in name else (fov, 1.7, 0.5)
    m = getattr(Mat4, name)(*args)
    g = cotangent(fov * 0.5)
    assert bits([m.x_axis.x, m.y_axis.y]) == bits([g / 1.7, g])


def test_perspective_reference_values():
    m = Mat4.perspective_lh(math.pi / 2, 1, 1, 10)
    assert m.z_axis == Vec4(0, 0, 10 / 9, 1) and m.w_axis.z == pytest.approx(-10 / 9)
    assert m.x_axis.x == pytest.approx(1.0)
    r = Mat4.perspective_infinite_reverse_rh(1.0, 2.0, 0.1)
    assert r.z_axis == Vec4(0, 0, 0, -1) and r.w_axis == Vec4(0, 0, 0.1, 0)
    assert Mat4.frustum_rh(-1, 1, -1, 1, 1, 10).abs_diff_eq(Mat4.perspective_rh(math.pi / 2, 1, 1, 10), 1e-15)


@pytest.mark.parametrize("name, forward, near_depth", [
    ("frustum_lh", 1, 0.0), ("frustum_rh", -1, 0.0), ("frustum_rh_gl", -1, -1.0),
])
def test_frustum_depth_ranges(name, forward, near_depth):
    m = getattr(Mat4, name)(-1, 3, -2, 1, 1, 10)
    assert project(m, (0, 0, forward * 10))[2] == pytest.approx(1.0)
    assert project(m, (0, 0, forward * 1))[2] == pytest.approx(near_depth)
    if forward < 0:  # the corners of the near rectangle land on the corners of clip space
        assert np.allclose(project(m, (-1, -2, -1))[:2], [-1, -1]) and np.allclose(project(m, (3, 1, -1))[:2], [1, 1])


def test_frustum_lh_keeps_the_right_handed_off_centre_signs():
    lh, rh = Mat4.frustum_lh(0, 2, -1, 1, 1, 10), Mat4.frustum_rh(0, 2, -1, 1, 1, 10)
    assert lh.z_axis.x == rh.z_axis.x == 1.0
    lh, rh = Mat4.frustum_lh(-1, 1, 0, 4, 1, 10), Mat4.frustum_rh(-1, 1, 0, 4, 1, 10)
    assert lh.z_axis.y == rh.z_axis.y == 1.0


@pytest.mark.parametrize("name, near_depth", [("orthographic_lh", 0.0), ("orthographic_rh", 0.0),
                                              ("orthographic_rh_gl", -1.0)])
def test_orthographic_boxes(name, near_depth):
    m = getattr(Mat4, name)(-1, 3, -2, 1, 0.5, 8)
    forward = 1 if name.endswith("_lh") else -1
    assert np.allclose(project(m, (-1, -2, forward * 0.5)), [-1, -1, near_depth])
    assert np.allclose(project(m, (3, 1, forward * 8)), [1, 1, 1])
    gl = Mat4.orthographic_rh_gl(-1, 1, -1, 1, -1, 1)
    assert gl.diagonal() == Vec4(1, 1, -1, 1) and gl.w_axis == Vec4(0, 0, 0, 1)


def test_view_matrices():
    assert Mat4.look_at_rh((0, 0, 5), (0, 0, 0), (0, 1, 0)) == Mat4.from_translation((0, 0, -5))
    eye, center, up = np.array([1.0, 2.0, 3.0]), np.array([-2.0, 0.5, 1.0]), (0.1, 1.0, 0.2)
    for name, along in (("look_at_rh", -1), ("look_at_lh", 1)):
        m = getattr(Mat4, name)(eye, center, up)
        assert np.allclose(m.transform_point3(eye), 0, atol=1e-14)
        # the target lies on the view axis at its distance, in front of the camera
        assert np.allclose(m.transform_point3(center), [0, 0, along * np.linalg.norm(center - eye)])
        assert np.allclose(rows(m)[:3, :3] @ rows(m)[:3, :3].T, np.eye(3), atol=1e-14)
    direction = center - eye
    assert Mat4.look_to_rh(eye, direction / np.linalg.norm(direction), up).abs_diff_eq(
        Mat4.look_at_rh(eye, center, up), 1e-14)
    assert Mat4.look_to_lh(eye, direction / np.linalg.norm(direction), up).abs_diff_eq(
        Mat4.look_at_lh(eye, center, up), 1e-14)


def test_view_matrices_keep_the_direction_length():
    m = Mat4.look_to_rh((0, 0, 0), (0, 0, -2), (0, 1, 0))
    assert np.array_equal(rows(m)[:3, :3], np.diag([1.0, 2.0, 2.0]))
    assert np.array_equal(rows(Mat4.look_at_rh((0, 0, 0), (0, 0, -2), (0, 1, 0)))[:3, :3], np.eye(3))
    for d, u in (((0.3, -1, 2), (0, 1, 0)), ((1, 0, 0), (0.2, 0.3, 1))):
        for name in ("look_to_rh", "look_to_lh"):
            assert getattr(Mat3, name)(d, u) == Mat3.from_mat4(getattr(Mat4, name)((0, 0, 0), d, u))


def test_degenerate_view_matrices_give_nan():
    assert Mat4.look_at_rh((1, 1, 1), (1, 1, 1), (0, 1, 0)).is_nan()
    assert Mat4.look_to_lh((1, 1, 1), (0, 1, 0), (0, 1, 0)).is_nan()
    assert Mat3.look_to_rh((0, 0, 0), (0, 1, 0)).is_nan()
    assert Mat4.perspective_rh(0.0, 1, 1, 10).x_axis.x == math.inf
    assert not Mat4.perspective_lh(1, 1, 2, 2).is_finite()


# ---- algebra --------------------------------------------------------------------------------

@pytest.mark.parametrize("cls, n, col", MATRICES)
@pytest.mark.parametrize("seed", [1, 2, 3])
def test_algebra_matches_numpy(cls, n, col, seed):
    m, other = random_matrix(cls, n, seed), random_matrix(cls, n, seed + 100)
    a, b = rows(m), rows(other)
    v = np.random.default_rng(seed).uniform(-3, 3, n)
    assert m.determinant() == pytest.approx(np.linalg.det(a), rel=1e-12)
    assert np.allclose(rows(m.inverse()), np.linalg.inv(a), rtol=1e-10, atol=1e-12)
    assert np.allclose(rows(m.try_inverse()), np.linalg.inv(a), rtol=1e-10, atol=1e-12)
    assert np.array_equal(rows(m.transpose()), a.T)
    product = getattr(m, f"mul_mat{n}")(other)
    assert np.allclose(rows(product), a @ b, rtol=1e-14, atol=1e-14)
    assert np.allclose(getattr(m, f"mul_vec{n}")(v), a @ v, rtol=1e-14, atol=1e-14)
    assert np.allclose(getattr(m, f"mul_transpose_vec{n}")(v), a.T @ v, rtol=1e-14, atol=1e-14)
    assert np.array_equal(rows(getattr(m, f"add_mat{n}")(other)), a + b)
    assert np.array_equal(rows(getattr(m, f"sub_mat{n}")(other)), a - b)
    assert np.array_equal(rows(m.mul_scalar(2.5)), a * 2.5) and np.array_equal(rows(m.div_scalar(3)), a / 3)
    assert np.array_equal(rows(m.mul_diagonal_scale(v)), a * v)
    assert np.array_equal(rows(m.abs()), np.abs(a)) and np.array_equal(rows(m.recip()), 1 / a)
    assert np.allclose(rows(m.inverse()) @ a, np.eye(n), atol=1e-12)


@pytest.mark.parametrize("seed", [4, 5])
def test_point_transforms_match_numpy(seed):
    rng = np.random.default_rng(seed)
    a = rng.uniform(-2, 2, (4, 4))
    m, p = from_rows(Mat4, a), rng.uniform(-3, 3, 3)
    homogeneous = a @ np.append(p, 1.0)
    assert np.allclose(m.transform_point3(p), homogeneous[:3], rtol=1e-14, atol=1e-14)
    assert np.allclose(m.transform_vector3(p), a[:3, :3] @ p, rtol=1e-14, atol=1e-14)
    assert np.allclose(m.project_point3(p), homogeneous[:3] / homogeneous[3], rtol=1e-12)


def test_singular_and_special_inverses():
    assert M3.determinant() == 0.0 and M3.try_inverse() is None and M3.inverse_or_zero() == Mat3.ZERO
    inf = math.inf
    assert M3.inverse().to_cols_array() == [-inf, inf, -inf, inf, -inf, inf, -inf, inf, -inf]
    assert Mat4.ZERO.try_inverse() is None and Mat4.ZERO.inverse_or_zero() == Mat4.ZERO
    nan_inverse = Mat3.from_cols_array([math.nan] + [1.0] * 8).try_inverse()
    assert type(nan_inverse) is Mat3 and all(math.isnan(v) for v in nan_inverse.to_cols_array())
    assert Mat3.from_diagonal((2, 4, 8)).inverse().to_cols_array() == [0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125]
    assert Mat4.IDENTITY.determinant() == 1.0 == Mat3.IDENTITY.determinant()
    assert Mat4.IDENTITY.transpose() == Mat4.IDENTITY


def test_algebra_edge_cases():
    assert M3.mul_vec3([1, 2, 3]) == M3 * Vec3(1, 2, 3) == Vec3(30, 36, 42)
    quotient = M3.div_scalar(0)
    assert quotient.to_cols_array() == [math.inf] * 9
    assert all(math.isnan(v) for v in Mat3.ZERO.div_scalar(0).to_cols_array())
    assert bits(Mat3.from_cols_array([-0.0] * 9).abs().to_cols_array()) == bits([0.0] * 9)
    assert Mat3.ZERO.recip().to_cols_array() == [math.inf] * 9
    assert Mat3.from_cols_array([-0.0] * 9).recip().to_cols_array() == [-math.inf] * 9
    projected = Mat4.from_cols((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 0)).project_point3((1, 2, 3))
    assert all(math.isinf(c) for c in projected)
    assert Mat4.IDENTITY.transform_point3((1, 2, 3)) == Vec3(1, 2, 3)
    # the plane transforms never read row 2
    odd = Mat3((1, 0, 9), (0, 1, 9), (5, 6, 9))
    assert odd.transform_point2((1, 1)) == Vec2(6, 7) and odd.transform_vector2((1, 1)) == Vec2(1, 1)


# ---- number operators ----------------------------------------------------------------------

def test_mat3_operators():
    a, b = random_matrix(Mat3, 3, 11), random_matrix(Mat3, 3, 12)
    assert bits((a * b).to_cols_array()) == bits(a.mul_mat3(b).to_cols_array())
    assert a * Mat3.IDENTITY == a == Mat3.IDENTITY * a
    r1, r2, v = Mat3.from_rotation_x(0.3), Mat3.from_rotation_z(1.1), Vec3(1, 2, 3)
    assert ((r1 * r2) * v).abs_diff_eq(r1 * (r2 * v), 1e-14)
    assert a * (1, 2, 3) == a * [1, 2, 3] == a * Vec3(1, 2, 3) == a.mul_vec3((1, 2, 3))
    assert a * Vec4(1, 2, 3, 4) == a * (1, 2, 3)
    q = collections.namedtuple("Q", "x y z w")(1, 2, 3, 4)
    assert a * q == a * (1, 2, 3) and a * Quat(1, 2, 3, 4) == a * (1, 2, 3)
    assert a * 2 == 2 * a == a / 0.5 == a.mul_scalar(2)
    assert a + ColsLike(b.to_cols_array()) == a.add_mat3(b) and a - b == a.sub_mat3(b)
    assert (a - a) == Mat3.ZERO
    zero_division = Mat3.IDENTITY / 0
    assert zero_division.x_axis.x == math.inf and math.isnan(zero_division.x_axis.y)
    c = a
    c *= 2
    assert c == a * 2 and a != c


def test_mat4_operators():
    a, b = random_matrix(Mat4, 4, 21), random_matrix(Mat4, 4, 22)
    assert bits((a * b).to_cols_array()) == bits(a.mul_mat4(b).to_cols_array())
    assert Mat4.IDENTITY * [1, 2, 3, 4] == Mat4.IDENTITY * (1, 2, 3, 4) == Vec4(1, 2, 3, 4)
    assert a * Vec4(1, 2, 3, 4) == a.mul_vec4((1, 2, 3, 4))
    assert Mat4.IDENTITY * 2 == 2 * Mat4.IDENTITY == Mat4.from_diagonal((2, 2, 2, 2))
    assert a / 4 == a.div_scalar(4) and a + b == a.add_mat4(b) and a - ColsLike(b.to_cols_array()) == a.sub_mat4(b)
    assert a - a == Mat4.ZERO and (a / 0).is_nan() is False


UNSUPPORTED = "unsupported operand type for *"


@pytest.mark.parametrize("call", [
    lambda: M3 * "abc", lambda: M3 * None, lambda: M3 * Mat4.IDENTITY, lambda: "abc" * M3,
    lambda: Vec3(1, 2, 3) * M3, lambda: None * M3, lambda: [1, 2, 3] * M3,
    lambda: Mat4.IDENTITY * "abc", lambda: Mat4.IDENTITY * None, lambda: None * Mat4.IDENTITY,
    lambda: Vec4(1, 2, 3, 4) * Mat4.IDENTITY, lambda: Mat4.IDENTITY * Mat3.IDENTITY, lambda: Mat4.IDENTITY * (1, 2, 3),
])
def test_multiplication_raises_instead_of_declining(call):
    with pytest.raises(TypeError, match=f"^{re.escape(UNSUPPORTED)}$"):
        call()


class Declining:
    """Answers every reflected operator, so it shows which operators decline."""

    def __radd__(self, other):
        return "radd"

    def __rsub__(self, other):
        return "rsub"

    def __rtruediv__(self, other):
        return "rtruediv"

    def __rmul__(self, other):
        return "rmul"


@pytest.mark.parametrize("m", [M3, Mat4.IDENTITY])
def test_operators_that_decline(m):
    assert m + Declining() == "radd" and m - Declining() == "rsub" and m / Declining() == "rtruediv"
    with pytest.raises(TypeError, match=re.escape(UNSUPPORTED)):
        m * Declining()  # * never consults the other operand
    n = len(m.to_cols_array())
    for call in (lambda: m + 1, lambda: 1 + m, lambda: m - [0.0] * n, lambda: 1 / m, lambda: m / "x",
                 lambda: m + [[1, 0, 0], [0, 1, 0], [0, 0, 1]], lambda: ColsLike([0.0] * n) + m):
        with pytest.raises(TypeError) as info:
            call()
        assert UNSUPPORTED not in str(info.value)


# ---- dataclass interop ---------------------------------------------------------------------

def test_dataclass_view():
    assert [f.name for f in dataclasses.fields(Mat4)] == ["x_axis", "y_axis", "z_axis", "w_axis"]
    assert dataclasses.is_dataclass(Mat3) and dataclasses.is_dataclass(M3)
    assert dataclasses.asdict(M3) == {"x_axis": {"x": 1.0, "y": 2.0, "z": 3.0},
                                      "y_axis": {"x": 4.0, "y": 5.0, "z": 6.0},
                                      "z_axis": {"x": 7.0, "y": 8.0, "z": 9.0}}
    d = vars(Mat4.IDENTITY)
    assert list(d) == ["x_axis", "y_axis", "z_axis", "w_axis"] and d["w_axis"] == Vec4(0, 0, 0, 1)
    assert type(d["w_axis"]) is Vec4 and vars(Mat4.IDENTITY) is not d
