"""Affine3: construction, constants, equality, hash, text form, composition, inversion,
decomposition, point transforms, static constructors, NumPy arrays, tuple/JSON forms, pickling."""
import dataclasses
import json
import math
import pickle
import struct
from types import SimpleNamespace

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from kelvanor import Affine3, Mat3, Mat4, Quat, Vec3

IDENTITY_VALUES = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0]
SHAPE_TEXT = "Affine3.from_numpy expected shape (3, 4) or (4, 4)"


class Cols:
    """A matrix-like object: anything whose to_cols_array() gives the numbers converts."""

    def __init__(self, values):
        self.values = [float(v) for v in values]

    def to_cols_array(self):
        return list(self.values)


def cols_of(m):
    """A 3x3 NumPy matrix (rows) as a matrix-like object (column-major numbers)."""
    return Cols(np.asarray(m, dtype=float).T.ravel())


def bits(values):
    return [struct.pack("<d", float(v)) for v in values]


def homogeneous(a):
    """The 4x4 homogeneous matrix of a transform, from its twelve numbers."""
    v = a.to_cols_array()
    h = np.eye(4)
    h[:3, :3] = np.array(v[:9]).reshape(3, 3).T
    h[:3, 3] = v[9:]
    return h


def mat3_values(m):
    """The nine numbers of a Mat3 result (read back through an exact-instance copy)."""
    return Affine3.from_mat3(m).to_cols_array()[:9]


def random_affine(rng, conditioned=True):
    v = rng.uniform(-2, 2, 12)
    if conditioned:
        v[[0, 4, 8]] += 4.0
    return Affine3.from_cols_array(v.tolist())


def notes(exc):
    return getattr(exc, "__notes__", None)


@pytest.fixture(name="rng")
def rng_fixture():
    return np.random.default_rng(20261215)


# ---- class frame ---------------------------------------------------------------------------

def test_class_frame():
    assert Affine3.__module__ == "kelvanor" and Affine3.__qualname__ == "Affine3"
    assert Affine3.__text_signature__ == "(translation=None, rotation=None, *, __pickle_state__=None)"
    assert Affine3.abs_diff_eq.__text_signature__ == "($self, rhs, max_abs_diff)"
    assert Affine3.abs_diff_eq.__doc__ is None
    assert Affine3.just.__text_signature__ == "(component)"
    assert Affine3.look_at_rh.__text_signature__ == "(eye, center, up)"
    with pytest.raises(TypeError):
        type("Sub", (Affine3,), {})
    a = Affine3.IDENTITY
    with pytest.raises(AttributeError):
        a.translation = Vec3(1, 2, 3)
    with pytest.raises(AttributeError):
        a.extra = 1
    assert str(a) == repr(a)
    assert not hasattr(a, "__len__") and not hasattr(a, "__getitem__")


@pytest.mark.parametrize("name, pattern", [
    ("IDENTITY", IDENTITY_VALUES),
    ("ZERO", [0.0] * 12),
    ("NAN", [math.nan] * 12),
])
def test_constants(name, pattern):
    value = getattr(Affine3, name)
    assert type(value) is Affine3 and value is getattr(Affine3, name)
    assert bits(value.to_cols_array()) == bits(pattern)
    if name == "NAN":  # the default quiet NaN: sign clear, only the top fraction bit set
        assert {struct.unpack("<Q", b)[0] for b in bits(value.to_cols_array())} == {0x7FF8000000000000}


@pytest.mark.parametrize("values, nan, finite", [
    (IDENTITY_VALUES, False, True),
    ([0.0] * 12, False, True),
    ([math.nan] * 12, True, False),
    (IDENTITY_VALUES[:11] + [math.inf], False, False),
    ([math.nan] + IDENTITY_VALUES[1:], True, False),
    (IDENTITY_VALUES[:9] + [-math.inf, 0.0, math.nan], True, False),
])
def test_predicates(values, nan, finite):
    a = Affine3.from_cols_array(values)
    assert a.is_nan() is nan and a.is_finite() is finite


# ---- constructor ---------------------------------------------------------------------------

def test_constructor_takes_translation_and_rotation():
    rotation = cols_of([[1, 2, 3], [4, 5, 6], [7, 8, 9]])
    a = Affine3((10, 11, 12), rotation)
    assert a.to_cols_array() == [1.0, 4.0, 7.0, 2.0, 5.0, 8.0, 3.0, 6.0, 9.0, 10.0, 11.0, 12.0]
    assert Affine3(rotation=rotation, translation=Vec3(10, 11, 12)) == a
    assert type(a.matrix3) is Mat3 and mat3_values(a.matrix3) == a.to_cols_array()[:9]
    assert type(a.translation) is Vec3 and a.translation == Vec3(10, 11, 12)
    assert a.matrix3 is not a.matrix3 and a.translation is not a.translation


@pytest.mark.parametrize("kwargs", [{}, {"translation": (1, 2, 3)}, {"rotation": Cols(IDENTITY_VALUES[:9])},
                                    {"translation": None, "rotation": None, "__pickle_state__": None}])
def test_constructor_needs_both_parts(kwargs):
    with pytest.raises(ValueError, match="^Affine3 requires translation and rotation arguments$"):
        Affine3(**kwargs)


@pytest.mark.parametrize("kwargs, error, param", [
    ({"translation": "x", "rotation": Cols(IDENTITY_VALUES[:9])}, AttributeError, "translation"),
    ({"translation": (1, 2, 3), "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1]}, AttributeError, "rotation"),
    ({"translation": (1, 2, 3), "rotation": (0, 0, 0, 1)}, AttributeError, "rotation"),  # not a quaternion
    ({"translation": (1, 2, 3), "rotation": Cols(range(8))}, ValueError, "rotation"),
    ({"__pickle_state__": "abc"}, TypeError, "__pickle_state__"),
    ({"__pickle_state__": [256]}, OverflowError, "__pickle_state__"),
])
def test_constructor_conversion_errors(kwargs, error, param):
    with pytest.raises(error) as info:
        Affine3(**kwargs)
    assert notes(info.value) == [f"while processing '{param}'"]


@pytest.mark.parametrize("call, text", [
    (lambda: Affine3(1, 2, 3), "Affine3.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    (lambda: Affine3(matrix3=Mat3), "Affine3.__new__() got an unexpected keyword argument 'matrix3'"),
    (lambda: Affine3((1, 2, 3), translation=(1, 2, 3)), "Affine3.__new__() got multiple values for argument 'translation'"),
    (lambda: Affine3.IDENTITY.abs_diff_eq(Affine3.IDENTITY),
     "Affine3.abs_diff_eq() missing 1 required positional argument: 'max_abs_diff'"),
    (lambda: Affine3.from_cols((0, 0, 0), (0, 0, 0)),
     "Affine3.from_cols() missing 2 required positional arguments: 'z_axis' and 'w_axis'"),
])
def test_binding_errors(call, text):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == text


@pytest.mark.parametrize("component, values", [
    ((1, 2, 3), IDENTITY_VALUES[:9] + [1.0, 2.0, 3.0]),
    (Vec3(1, 2, 3), IDENTITY_VALUES[:9] + [1.0, 2.0, 3.0]),
    (Cols(range(9)), [float(i) for i in range(9)] + [0.0, 0.0, 0.0]),
    (Affine3.IDENTITY.matrix3, IDENTITY_VALUES),
    # An object that reads both ways becomes a translation.
    (type("Both", (), {"x": 4, "y": 5, "z": 6, "to_cols_array": lambda self: [0] * 9})(),
     IDENTITY_VALUES[:9] + [4.0, 5.0, 6.0]),
])
def test_just(component, values):
    assert Affine3.just(component).to_cols_array() == values


@pytest.mark.parametrize("component", [[1, 2], "abc", None, Cols(range(12))])
def test_just_refuses(component):
    with pytest.raises(TypeError, match="^expected Vec3 or Mat3$") as info:
        Affine3.just(component)
    assert notes(info.value) is None


# ---- equality, hash, text ------------------------------------------------------------------

def test_equality():
    a = Affine3.from_cols_array(range(12))
    twin = SimpleNamespace(matrix3=Cols(range(9)), translation=(9, 10, 11))
    signed = Affine3.from_cols_array([-0.0 if v == 0 else v for v in range(12)])
    cases = [
        (a, Affine3.from_cols_array(range(12)), True),
        (a, signed, True),
        (a, twin, True),
        (a, Affine3.from_cols_array(list(range(11)) + [12]), False),
        (a, (1, 2, 3), False),
        (a, SimpleNamespace(matrix3=list(range(9)), translation=(9, 10, 11)), False),
        (a, None, False),
        (Affine3.NAN, Affine3.NAN, False),
    ]
    for left, right, equal in cases:
        assert (left == right) is equal and (left != right) is (not equal)
        assert (right == left) is equal
    with pytest.raises(TypeError):
        a < a  # noqa: B015
    with pytest.raises(TypeError):
        a >= Affine3.IDENTITY  # noqa: B015


def test_abs_diff_eq():
    a = Affine3.from_cols_array(range(12))
    near = Affine3.from_cols_array([v + 0.25 for v in range(12)])
    assert a.abs_diff_eq(near, 0.25) and not a.abs_diff_eq(near, 0.2)
    assert a.abs_diff_eq(a, 0.0) and not a.abs_diff_eq(a, -1.0)
    assert a.abs_diff_eq(SimpleNamespace(matrix3=Cols(range(9)), translation=(9, 10, 11)), 0)
    assert not a.abs_diff_eq(a, math.nan) and not Affine3.NAN.abs_diff_eq(Affine3.NAN, math.inf)
    for args, error, param in [(([1, 2], 0.1), AttributeError, "rhs"), ((a, "x"), TypeError, "max_abs_diff")]:
        with pytest.raises(error) as info:
            a.abs_diff_eq(*args)
        assert notes(info.value) == [f"while processing '{param}'"]


def test_hash_values():
    assert hash(Affine3.IDENTITY) == -3882196833647872224
    assert hash(Affine3.ZERO) == -5917631811848708811
    assert hash(Affine3.from_translation((-0.0, -0.0, -0.0))) == -3882196833647872224


def test_hash_is_siphash13_of_the_values(run_python):
    # With PYTHONHASHSEED=0 the interpreter's bytes hash is SipHash-1-3 with the zero key.
    out = run_python("""
        import math, struct
        from kelvanor import Affine3
        cases = [list(range(12)), [math.nan, -0.0, math.inf, -1e300, 5e-324] + [0.5] * 7, [-0.0] * 12]
        for c in cases:
            message = b"".join(struct.pack("<d", 0.0 if x == 0 else x) for x in c)
            expected = hash(message)
            print(hash(Affine3.from_cols_array(c)) == (-2 if expected == -1 else expected))
    """, env={"PYTHONHASHSEED": "0"})
    assert out.split() == ["True"] * 3


def debug_text(v):
    """The debug number form, from Python's shortest repr (which switches to exponent notation at
    the same decimal exponents) written without "+" and leading exponent zeros."""
    if math.isnan(v):
        return "NaN"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    text = repr(v)
    if "e" in text:
        mantissa, exponent = text.split("e")
        return f"{mantissa}e{int(exponent)}"
    return text


@pytest.mark.parametrize("value, text", [
    (1.0, "1.0"), (0.0, "0.0"), (-0.0, "-0.0"), (2.0, "2.0"), (0.5, "0.5"), (2.25, "2.25"),
    (1e-5, "1e-5"), (1e16, "1e16"), (1.5e-7, "1.5e-7"), (-2.5e20, "-2.5e20"), (1e-4, "0.0001"),
    (1e15, "1000000000000000.0"), (math.nan, "NaN"), (-math.inf, "-inf"), (5e-324, "5e-324"),
])
def test_debug_number_reference(value, text):
    assert debug_text(value) == text


def test_repr():
    vec = "Vec3({}, {}, {})"
    assert repr(Affine3.IDENTITY) == (
        "Affine3(matrix3=Mat3 { x_axis: Vec3(1.0, 0.0, 0.0), y_axis: Vec3(0.0, 1.0, 0.0), "
        "z_axis: Vec3(0.0, 0.0, 1.0) }, translation=Vec3(0.0, 0.0, 0.0))")
    values = [1e-5, 1e16, 2, -0.0, 0.1 + 0.2, math.nan, math.inf, -1.5e-7, 123456789.125, 1e15, -1e300, 0.0001]
    t = [debug_text(float(v)) for v in values]
    assert repr(Affine3.from_cols_array(values)) == (
        f"Affine3(matrix3=Mat3 {{ x_axis: {vec.format(*t[0:3])}, y_axis: {vec.format(*t[3:6])}, "
        f"z_axis: {vec.format(*t[6:9])} }}, translation={vec.format(*t[9:12])})")


# ---- composition, inverse, point transforms ------------------------------------------------

def test_product_against_homogeneous_matrices(rng):
    for _ in range(20):
        a, b, c = random_affine(rng), random_affine(rng), random_affine(rng)
        np.testing.assert_allclose(homogeneous(a * b), homogeneous(a) @ homogeneous(b), rtol=1e-13, atol=1e-13)
        np.testing.assert_allclose(homogeneous((a * b) * c), homogeneous(a * (b * c)), rtol=1e-12, atol=1e-12)
        assert Affine3.IDENTITY * a == a and a * Affine3.IDENTITY == a


def test_product_order_of_operations():
    # One rounding per operation, left-to-right sums: the matrix-vector product, then + t.
    a = Affine3.from_cols_array([0.1, 0.7, 1e-17, 0.3, 1e16, 0.2, 1 / 3, 0.6, 2.5, 0.1, 1e-3, -7.0])
    b = Affine3.from_cols_array([0.9, 1e-9, 3.0, -0.4, 0.3, 1 / 7, 1e10, 0.2, 0.1, 0.5, 1e-8, 1e17])
    av, bv = a.to_cols_array(), b.to_cols_array()

    def apply(v):
        return [(av[r] * v[0] + av[3 + r] * v[1]) + av[6 + r] * v[2] for r in range(3)]

    expected = []
    for c in range(3):
        expected += apply(bv[3 * c:3 * c + 3])
    expected += [s + av[9 + r] for r, s in enumerate(apply(bv[9:12]))]
    assert bits((a * b).to_cols_array()) == bits(expected)


def test_product_is_not_commutative():
    a = Affine3.from_translation((1, 2, 3))
    b = Affine3.from_rotation_z(math.pi / 2)
    assert (a * b).translation == Vec3(1, 2, 3)
    np.testing.assert_allclose(list((b * a).translation), [-2, 1, 3], atol=1e-15)


def test_product_with_duck_typed_right_operand():
    a = Affine3.from_translation((1, 2, 3))
    obj = dataclasses.make_dataclass("T", ["matrix3", "translation"])(Cols(IDENTITY_VALUES[:9]), (4, 5, 6))
    product = a * obj
    assert type(product) is Affine3 and product.translation == Vec3(5, 7, 9)
    b = a
    b *= a
    assert b.translation == Vec3(2, 4, 6) and a.translation == Vec3(1, 2, 3)


@pytest.mark.parametrize("expr", [
    lambda a: a * 2.0,
    lambda a: 2.0 * a,
    lambda a: a * Vec3(1, 2, 3),
    lambda a: a * (1, 2, 3),
    lambda a: SimpleNamespace(matrix3=Cols(IDENTITY_VALUES[:9]), translation=(0, 0, 0)) * a,
    lambda a: a * SimpleNamespace(matrix3=[[1, 0, 0], [0, 1, 0], [0, 0, 1]], translation=(0, 0, 0)),
    lambda a: a + a,
])
def test_unsupported_operands(expr):
    with pytest.raises(TypeError):
        expr(Affine3.IDENTITY)


def test_inverse_against_numpy(rng):
    for _ in range(20):
        a = random_affine(rng)
        inv = a.inverse()
        np.testing.assert_allclose(homogeneous(inv), np.linalg.inv(homogeneous(a)), rtol=1e-12, atol=1e-12)
        p = rng.uniform(-5, 5, 3).tolist()
        np.testing.assert_allclose(list(inv.transform_point3(a.transform_point3(p))), p, rtol=1e-12, atol=1e-12)


def test_inverse_edge_cases():
    inv = Affine3.IDENTITY.inverse()
    assert inv == Affine3.IDENTITY
    assert bits(inv.to_cols_array()[9:]) == bits([-0.0, -0.0, -0.0])
    assert Affine3.from_scale((2, 4, 8)).inverse() == Affine3.from_scale((0.5, 0.25, 0.125))
    zero = Affine3.ZERO.inverse()
    assert all(math.isnan(v) for v in zero.to_cols_array())


def test_point_and_vector_transforms_against_numpy(rng):
    for _ in range(20):
        a = random_affine(rng, conditioned=False)
        h = homogeneous(a)
        p = rng.uniform(-10, 10, 3)
        np.testing.assert_allclose(list(a.transform_point3(p.tolist())), h[:3, :3] @ p + h[:3, 3], rtol=1e-13, atol=1e-13)
        np.testing.assert_allclose(list(a.transform_vector3(Vec3(*p))), h[:3, :3] @ p, rtol=1e-13, atol=1e-13)
    t = Affine3.from_translation((1, 2, 3))
    assert t.transform_vector3((1, 0, 0)) == Vec3(1, 0, 0)
    assert t.transform_point3((1, 0, 0)) == Vec3(2, 2, 3)
    assert type(t.transform_point3(rhs=(0, 0, 0))) is Vec3


@pytest.mark.parametrize("method", ["transform_point3", "transform_vector3"])
def test_point_transform_errors(method):
    with pytest.raises(AttributeError) as info:
        getattr(Affine3.IDENTITY, method)([1, 2])
    assert notes(info.value) == ["while processing 'rhs'"]


# ---- decomposition -------------------------------------------------------------------------

def quat_tuple(q):
    return (q.x, q.y, q.z, q.w)


@pytest.mark.parametrize("scale", [(1, 1, 1), (2, 3, 4), (0.5, 7, 0.01), (-2, 3, 4), (2, -3, 4), (2, 3, -4),
                                   (-1, -1, -1)])
def test_to_scale_rotation_translation_against_scipy(rng, scale):
    for seed in range(5):
        q = Rotation.random(random_state=seed).as_quat()
        t = rng.uniform(-5, 5, 3)
        a = Affine3.from_scale_rotation_translation(scale, q.tolist(), t.tolist())
        s, r, tr = a.to_scale_rotation_translation()
        assert (type(s), type(r), type(tr)) == (Vec3, Quat, Vec3)
        m = homogeneous(a)[:3, :3]
        norms = np.linalg.norm(m, axis=0)
        sign = math.copysign(1.0, np.linalg.det(m))
        expected_scale = norms * [sign, 1, 1]  # a reflection always goes on x
        np.testing.assert_allclose(list(s), expected_scale, rtol=1e-12)
        reference = Rotation.from_matrix(m / expected_scale).as_quat()
        ours = np.array(quat_tuple(r))
        if np.dot(ours, reference) < 0:
            reference = -reference
        np.testing.assert_allclose(ours, reference, atol=1e-12)
        assert tr == Vec3(*t)


def test_decomposition_round_trip(rng):
    for seed in range(10):
        s = rng.uniform(0.1, 5, 3).tolist()
        q = Rotation.random(random_state=100 + seed).as_quat()
        t = rng.uniform(-5, 5, 3).tolist()
        s2, q2, t2 = Affine3.from_scale_rotation_translation(s, q.tolist(), t).to_scale_rotation_translation()
        np.testing.assert_allclose(list(s2), s, rtol=1e-12)
        np.testing.assert_allclose(list(t2), t, rtol=0, atol=0)
        ours = np.array(quat_tuple(q2))
        np.testing.assert_allclose(ours * np.sign(np.dot(ours, q)), q, atol=1e-12)


def test_decomposition_edge_cases():
    s, r, t = Affine3.from_scale((1, -1, 1)).to_scale_rotation_translation()
    assert bits(s) == bits([-1.0, 1.0, 1.0])
    assert bits(quat_tuple(r)) == bits([0.0, 0.0, 1.0, -0.0])  # a half turn about z
    s, r, t = Affine3.ZERO.to_scale_rotation_translation()
    assert bits(s) == bits([0.0, 0.0, 0.0]) and bits(t) == bits([0.0, 0.0, 0.0])
    assert all(math.isnan(c) for c in quat_tuple(r))


# ---- static constructors -------------------------------------------------------------------

def test_equivalent_constructors():
    expected = Affine3.from_translation((5, 6, 7))
    assert expected.to_cols_array() == IDENTITY_VALUES[:9] + [5.0, 6.0, 7.0]
    forms = [
        Affine3.from_cols((1, 0, 0), (0, 1, 0), (0, 0, 1), (5, 6, 7)),
        Affine3.from_cols_array([1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7]),
        Affine3.from_cols_array(np.array([1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7], dtype=np.int32)),
        Affine3.from_cols_array_2d([[1, 0, 0], [0, 1, 0], [0, 0, 1], [5, 6, 7]]),
        Affine3.from_cols_array_2d(((1, 0, 0), Vec3(0, 1, 0), np.array([0, 0, 1]), range(5, 8))),
        Affine3.from_mat3_translation(Cols(IDENTITY_VALUES[:9]), (5, 6, 7)),
        Affine3(translation=(5, 6, 7), rotation=Cols(IDENTITY_VALUES[:9])),
        Affine3.from_mat4(Cols([1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, 5, 6, 7, 9])),  # last row ignored
    ]
    for form in forms:
        assert type(form) is Affine3 and form.to_cols_array() == expected.to_cols_array()
    assert Affine3.from_cols_array(range(12)).to_cols_array() == [float(i) for i in range(12)]
    assert Affine3.from_mat3(Cols(range(9))).to_cols_array() == [float(i) for i in range(9)] + [0.0] * 3
    assert Affine3.from_scale((2, 3, 4)).to_cols_array() == [2.0, 0, 0, 0, 3.0, 0, 0, 0, 4.0, 0, 0, 0]


@pytest.mark.parametrize("call, error, text, param", [
    (lambda: Affine3.from_cols_array(range(11)), ValueError, "expected a sequence of length 12 (got 11)", "m"),
    (lambda: Affine3.from_cols_array(5), TypeError, "'int' object is not an instance of 'Sequence'", "m"),
    (lambda: Affine3.from_cols_array(None), TypeError, "'None' is not an instance of 'Sequence'", "m"),
    (lambda: Affine3.from_cols_array("abcdefghijkl"), TypeError, None, "m"),
    (lambda: Affine3.from_cols_array_2d([[1, 2, 3]] * 3), ValueError, "expected a sequence of length 4 (got 3)", "m"),
    (lambda: Affine3.from_cols_array_2d([[1, 2]] * 4), ValueError, "expected a sequence of length 3 (got 2)", "m"),
    (lambda: Affine3.from_cols_array_2d([1, 2, 3, 4]), TypeError, "'int' object is not an instance of 'Sequence'", "m"),
    (lambda: Affine3.from_cols_array_2d({}), TypeError, "'dict' object is not an instance of 'Sequence'", "m"),
    (lambda: Affine3.from_cols((0, 0, 0), (0, 0, 0), [1, 2], (0, 0, 0)), AttributeError, None, "z_axis"),
    (lambda: Affine3.from_quat([1, 2]), AttributeError, None, "rotation"),
    (lambda: Affine3.from_axis_angle((0, 0, 1), "x"), TypeError, None, "angle"),
    (lambda: Affine3.from_axis_angle("x", "y"), AttributeError, None, "axis"),
    (lambda: Affine3.from_rotation_y(None), TypeError, None, "angle"),
    (lambda: Affine3.from_mat3([1, 0, 0, 0, 1, 0, 0, 0, 1]), AttributeError, None, "mat3"),
    (lambda: Affine3.from_mat4(Cols(range(9))), ValueError, "expected a sequence of length 16 (got 9)", "m"),
    (lambda: Affine3.from_mat3_translation(Cols(range(9)), None), AttributeError, None, "translation"),
    (lambda: Affine3.from_scale_rotation_translation((1, 1, 1), (0, 0, 1), (0, 0, 0)), AttributeError, None, "rotation"),
    (lambda: Affine3.look_at_lh((0, 0, 0), (1, 0, 0), "up"), AttributeError, None, "up"),
])
def test_constructor_errors(call, error, text, param):
    with pytest.raises(error) as info:
        call()
    if text is not None:
        assert str(info.value) == text
    assert notes(info.value) == [f"while processing '{param}'"]


def test_rotations_against_scipy(rng):
    for angle in [0.0, 0.3, -1.2, math.pi / 2, 2.5, 7.0]:
        for axis, ctor in zip("xyz", [Affine3.from_rotation_x, Affine3.from_rotation_y, Affine3.from_rotation_z]):
            expected = Rotation.from_euler(axis, angle).as_matrix()
            np.testing.assert_allclose(homogeneous(ctor(angle))[:3, :3], expected, atol=1e-15)
        axis = rng.normal(size=3)
        axis /= np.linalg.norm(axis)
        np.testing.assert_allclose(homogeneous(Affine3.from_axis_angle(axis.tolist(), angle))[:3, :3],
                                   Rotation.from_rotvec(axis * angle).as_matrix(), atol=1e-14)
    for seed in range(10):
        q = Rotation.random(random_state=seed)
        a = Affine3.from_rotation_translation(q.as_quat().tolist(), (1, 2, 3))
        np.testing.assert_allclose(homogeneous(a)[:3, :3], q.as_matrix(), atol=1e-14)
        assert a.translation == Vec3(1, 2, 3)
        np.testing.assert_allclose(homogeneous(Affine3.from_quat(q.as_quat().tolist()))[:3, :3], q.as_matrix(), atol=1e-14)


def test_rotation_edge_cases():
    turned = Affine3.from_rotation_z(math.pi / 2).transform_point3((1, 0, 0))
    assert abs(turned.x) < 1e-16 and turned.y == 1.0 and turned.z == 0.0
    for a in [0.3, 2.0, -4.0]:
        rz, aa = Affine3.from_rotation_z(a).to_cols_array(), Affine3.from_axis_angle((0, 0, 1), a).to_cols_array()
        assert aa[:8] == rz[:8] and aa[8] == (1 - math.cos(a)) + math.cos(a)
    assert not Affine3.from_axis_angle((0, 0, 2), 1.0).abs_diff_eq(Affine3.from_rotation_z(1.0), 0.1)
    for q in [(0, 0, 0, 1), (0, 0, 0, 2), (0, 0, 0, 0), Quat(0, 0, 0, 1)]:
        assert Affine3.from_quat(q) == Affine3.IDENTITY
    assert Affine3.from_quat((1, 0, 0, 1)).to_cols_array()[:9] == [1.0, 0.0, 0.0, 0.0, -1.0, 2.0, 0.0, -2.0, -1.0]
    a = Affine3.from_scale_rotation_translation((2, 3, 4), (0, 0, 0, 1), (1, 1, 1))
    assert a.to_cols_array() == [2.0, 0, 0, 0, 3.0, 0, 0, 0, 4.0, 1.0, 1.0, 1.0]


@pytest.mark.parametrize("ctor, forward", [
    (Affine3.look_at_rh, -1.0), (Affine3.look_at_lh, 1.0), (Affine3.look_to_rh, -1.0), (Affine3.look_to_lh, 1.0),
])
def test_viewing_transforms(rng, ctor, forward):
    for _ in range(10):
        eye = rng.uniform(-5, 5, 3)
        target = rng.uniform(-5, 5, 3)
        up = rng.normal(size=3)
        direction = target - eye
        second = target if ctor.__name__.startswith("look_at") else direction
        a = ctor(eye.tolist(), second.tolist(), up.tolist())
        m = homogeneous(a)[:3, :3]
        np.testing.assert_allclose(m @ m.T, np.eye(3), atol=1e-12)  # a rigid map ...
        assert np.linalg.det(m) == pytest.approx(1.0)
        np.testing.assert_allclose(list(a.transform_point3(eye.tolist())), [0, 0, 0], atol=1e-12)  # ... eye to origin
        seen = m @ (direction / np.linalg.norm(direction))
        np.testing.assert_allclose(seen, [0, 0, forward], atol=1e-12)  # looking along -z (rh) or +z (lh)
        assert (m @ up)[1] > 0  # up stays in the upper half


def test_viewing_edge_cases():
    for a in [Affine3.look_at_rh((0, 0, 0), (0, 0, -1), (0, 1, 0)), Affine3.look_at_lh((0, 0, 0), (0, 0, 1), (0, 1, 0))]:
        assert a == Affine3.IDENTITY
    assert any(struct.pack("<d", v) == struct.pack("<d", -0.0)
               for v in Affine3.look_at_rh((0, 0, 0), (0, 0, -1), (0, 1, 0)).to_cols_array())
    assert Affine3.look_to_rh((1, 2, 3), (0, 0, 0), (0, 1, 0)).is_nan()
    assert Affine3.look_to_lh((0, 0, 0), (0, 1, 0), (0, 2, 0)).is_nan()  # up parallel to the direction


# ---- NumPy arrays and lists ----------------------------------------------------------------

def test_to_numpy_and_lists():
    a = Affine3.from_cols_array(range(12))
    arr = a.to_numpy()
    assert arr.shape == (3, 4) and arr.dtype == np.float64 and arr.flags.c_contiguous and arr.flags.writeable
    np.testing.assert_array_equal(arr, homogeneous(a)[:3])
    assert arr[1][3] == a.translation.y
    np.testing.assert_array_equal(np.asarray(a), arr)
    np.testing.assert_array_equal(a.__array__(), arr)
    arr[:] = 99
    assert a == Affine3.from_cols_array(range(12)) and a.to_numpy() is not a.to_numpy()
    cols = a.to_cols_array_2d()
    assert cols == [[0.0, 1.0, 2.0], [3.0, 4.0, 5.0], [6.0, 7.0, 8.0], [9.0, 10.0, 11.0]]
    assert len({id(c) for c in cols}) == 4
    assert Affine3.from_cols(*cols).to_cols_array() == a.to_cols_array()
    special = Affine3.from_cols_array([math.nan, -0.0] + [1.0] * 10)
    assert bits(special.to_numpy()[:2, 0]) == bits([math.nan, -0.0])
    with pytest.raises(TypeError):
        a.to_numpy(1)


@pytest.mark.skipif(not hasattr(Mat4, "to_cols_array"), reason="Mat4 accessors not built yet")
def test_to_mat4():
    a = Affine3.from_cols_array(range(12))
    m = a.to_mat4()
    assert m.to_cols_array() == [0.0, 1.0, 2.0, 0.0, 3.0, 4.0, 5.0, 0.0, 6.0, 7.0, 8.0, 0.0, 9.0, 10.0, 11.0, 1.0]


def test_to_mat4_round_trip():
    a = Affine3.from_cols_array([math.nan, -0.0] + list(range(10)))
    m = a.to_mat4()
    assert type(m).__name__ == "Mat4" and bits(Affine3.from_mat4(m).to_cols_array()) == bits(a.to_cols_array())


def strided_views():
    """The same (3, 4) rows in several memory layouts; each must read as `expected`."""
    rows = np.arange(12, dtype=float).reshape(3, 4) + 0.5
    big = np.zeros((8, 16))
    big[::2, ::4][:3] = rows
    four = np.vstack([rows, [math.nan] * 4])
    return rows, [
        rows,
        np.asfortranarray(rows),
        big[::2, ::4][:3],
        four,
        four.T.copy().T,  # Fortran-ordered (4, 4)
        np.ascontiguousarray(four.T).T,
        rows[::-1][::-1],
        rows.astype(">f8"),  # byte-swapped
        rows.astype(np.float32),
        rows.tolist(),
        np.frombuffer(b"\0" + rows.tobytes(), dtype=np.float64, offset=1).reshape(3, 4),  # unaligned
    ]


def test_from_numpy_reads_any_layout():
    rows, views = strided_views()
    expected = Affine3.from_cols(rows[:, 0].tolist(), rows[:, 1].tolist(), rows[:, 2].tolist(), rows[:, 3].tolist())
    for view in views:
        assert Affine3.from_numpy(view) == expected
    a = Affine3.from_cols_array([0.1 * i for i in range(12)])
    assert Affine3.from_numpy(a.to_numpy()) == a
    b = np.arange(16, dtype=float).reshape(4, 4)
    transposed = Affine3.from_numpy(b.T)
    assert transposed.to_cols_array() == [0.0, 1.0, 2.0, 4.0, 5.0, 6.0, 8.0, 9.0, 10.0, 12.0, 13.0, 14.0]
    assert Affine3.from_numpy(array=np.arange(12).reshape(3, 4)).to_cols_array()[9:] == [3.0, 7.0, 11.0]


@pytest.mark.parametrize("array, error, noted", [
    (np.zeros((4, 3)), ValueError, False),
    (np.zeros((3, 3)), ValueError, False),
    (np.zeros((5, 4)), ValueError, False),
    (np.zeros((0, 4)), ValueError, False),
    (np.zeros(12), TypeError, True),
    (np.zeros((1, 3, 4)), TypeError, True),
    (5.0, TypeError, True),
    ([[1, 2, 3, 4], [1, 2]], ValueError, True),  # NumPy's own conversion error
    ([["a"] * 4] * 3, ValueError, True),
])
def test_from_numpy_refuses(array, error, noted):
    with pytest.raises(error) as info:
        Affine3.from_numpy(array)
    if noted:
        assert notes(info.value) == ["while processing 'array'"]
    else:
        assert str(info.value) == SHAPE_TEXT and notes(info.value) is None


# ---- tuple and JSON forms ------------------------------------------------------------------

def test_tuple_and_json_forms():
    assert Affine3.IDENTITY.to_json() == "[1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0]"
    assert Affine3.IDENTITY.to_dict() == tuple(IDENTITY_VALUES) and type(Affine3.IDENTITY.to_dict()) is tuple
    assert Affine3.NAN.to_json() == "[" + ",".join(["null"] * 12) + "]"
    odd = Affine3.from_cols_array([1e16, 1e-7, 0.1, -0.0, 1e15, 0.00001, 0.000001, math.inf, 2.5, 100, -1, 5e-324])
    assert odd.to_json() == "[1e+16,1e-7,0.1,-0.0,1000000000000000.0,0.00001,1e-6,null,2.5,100.0,-1.0,5e-324]"
    parsed = Affine3.from_json(" [ 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7 ] ")
    assert parsed == Affine3.from_translation((5, 6, 7))
    assert Affine3.from_json(json="[" + ",".join(["-0.0"] * 12) + "]").to_cols_array() == [-0.0] * 12
    assert Affine3.from_dict(range(12)) == Affine3.from_cols((0, 1, 2), (3, 4, 5), (6, 7, 8), (9, 10, 11))


def test_form_round_trips(rng):
    special = Affine3.from_cols_array([math.nan, -0.0, math.inf, -math.inf, 5e-324] + [0.1] * 7)
    assert bits(Affine3.from_dict(special.to_dict()).to_cols_array()) == bits(special.to_cols_array())
    assert bits(Affine3.try_from_dict(list(special.to_dict())).to_cols_array()) == bits(special.to_cols_array())
    for _ in range(10):
        a = Affine3.from_cols_array((rng.normal(size=12) * 10.0 ** rng.integers(-8, 8, 12)).tolist())
        back = Affine3.from_json(a.to_json())
        np.testing.assert_allclose(back.to_cols_array(), a.to_cols_array(), rtol=2.3e-16, atol=0)
        assert json.loads(a.to_json()) == a.to_cols_array()  # shortest round-trip digits


@pytest.mark.parametrize("text, fragment", [
    ("[" + ",".join(["1"] * 11) + "]", "invalid length 11, expected a sequence of 12 f64values"),
    ("[" + ",".join(["1"] * 13) + "]", None),
    ("{}", "expected a sequence of 12 f64values"),
    ("5", "expected a sequence of 12 f64values"),
    ("[" + ",".join(["null"] * 12) + "]", None),
    ("[" + ",".join(["1"] * 12) + "] x", None),
    ("", None),
    ("[" + ",".join(["1"] * 11) + ",1e999]", None),
])
def test_from_json_refuses(text, fragment):
    with pytest.raises(ValueError) as info:
        Affine3.from_json(text)
    message = str(info.value)
    assert " at line 1 column " in message
    if fragment is not None:
        assert fragment in message
    assert Affine3.try_from_json(text) is None


@pytest.mark.parametrize("obj, text", [
    ([0.0] * 11, "expected sequence of length 12, got 11"),
    ([0.0] * 13, "expected sequence of length 12, got 13"),
    ({}, "unexpected type: 'dict' object is not an instance of 'Sequence'"),
    (5, "unexpected type: 'int' object is not an instance of 'Sequence'"),
    (np.zeros(12), "unexpected type: '"),  # a NumPy array is not a registered Sequence
    ([0.0] * 11 + ["a"], "TypeError: "),
])
def test_from_dict_refuses(obj, text):
    with pytest.raises(ValueError) as info:
        Affine3.from_dict(obj)
    assert str(info.value).startswith(text) and notes(info.value) is None
    assert Affine3.try_from_dict(obj) is None


@pytest.mark.parametrize("method", [Affine3.from_json, Affine3.try_from_json])
@pytest.mark.parametrize("arg", [5, b"[1,0,0,0,1,0,0,0,1,0,0,0]", None])
def test_json_needs_a_str(method, arg):
    with pytest.raises(TypeError) as info:
        method(arg)
    assert notes(info.value) == ["while processing 'json'"]


# ---- pickling and the dataclass view -------------------------------------------------------

def test_pickle_round_trips_bit_for_bit():
    values = [math.nan, -0.0, math.inf, -math.inf, 5e-324, -1e300, 0.1, 0.0, -math.nan, 1.0, 2.0, 3.0]
    a = Affine3.from_cols_array(values)
    for protocol in range(2, 6):
        back = pickle.loads(pickle.dumps(a, protocol=protocol))
        assert type(back) is Affine3 and bits(back.to_cols_array()) == bits(values)
    args, kwargs = a.__getnewargs_ex__()
    state = kwargs["__pickle_state__"]
    assert args == () and list(kwargs) == ["__pickle_state__"] and type(state) is bytes and len(state) == 113
    assert bits(pickle.loads(state)) == bits(values)
    for form in (bytearray(state), list(state), memoryview(state)):
        assert bits(Affine3(__pickle_state__=form).to_cols_array()) == bits(values)


@pytest.mark.parametrize("payload, expected", [
    (tuple(range(12)), [float(i) for i in range(12)]),
    ([float(i) for i in range(12)], [float(i) for i in range(12)]),
    (tuple(range(14)), [float(i) for i in range(12)]),  # elements after the twelfth are ignored
])
def test_pickled_sequences_as_state(payload, expected):
    assert Affine3(__pickle_state__=pickle.dumps(payload, protocol=3)).to_cols_array() == expected


def test_state_wins_over_arguments_but_they_are_still_checked():
    state = Affine3.from_cols_array(range(12)).__getnewargs_ex__()[1]["__pickle_state__"]
    assert Affine3((7, 8, 9), Cols(IDENTITY_VALUES[:9]), __pickle_state__=state) == Affine3.from_cols_array(range(12))
    assert Affine3(translation=None, rotation=None, __pickle_state__=state) == Affine3.from_cols_array(range(12))
    with pytest.raises(AttributeError) as info:
        Affine3(translation="x", __pickle_state__=state)
    assert notes(info.value) == ["while processing 'translation'"]


@pytest.mark.parametrize("state, text", [
    (pickle.dumps((1.0, 2.0, 3.0), protocol=3),
     "pickle decode failed: decoding error: invalid length 3, expected a sequence of 12 f64values"),
    (pickle.dumps({"a": 1}, protocol=3),
     "pickle decode failed: decoding error: invalid type: map, expected a sequence of 12 f64values"),
    (pickle.dumps((True,) * 12, protocol=3),
     "pickle decode failed: decoding error: invalid type: boolean `true`, expected f64"),
    (pickle.dumps((2 ** 64,) * 12, protocol=3), "pickle decode failed: decoding error: invalid value: integer too large"),
    (b"", None),
    (Affine3.IDENTITY.__getnewargs_ex__()[1]["__pickle_state__"][:-1], None),
    (Affine3.IDENTITY.__getnewargs_ex__()[1]["__pickle_state__"] + b"x", None),
])
def test_undecodable_states(state, text):
    with pytest.raises(ValueError) as info:
        Affine3(__pickle_state__=state)
    assert str(info.value).startswith("pickle decode failed: ")
    if text is not None:
        assert str(info.value) == text


def test_dataclass_view():
    a = Affine3.from_cols_array(range(12))
    d = vars(a)
    assert list(d) == ["matrix3", "translation"] and d is not vars(a)
    assert type(d["matrix3"]) is Mat3 and mat3_values(d["matrix3"]) == [float(i) for i in range(9)]
    assert d["translation"] == Vec3(9, 10, 11)
    assert list(Affine3.__dataclass_fields__) == ["matrix3", "translation"]
    assert dataclasses.is_dataclass(a) and dataclasses.is_dataclass(Affine3)
    with pytest.raises(TypeError, match="unexpected keyword argument 'matrix3'"):
        dataclasses.replace(a, translation=(0, 0, 0))
