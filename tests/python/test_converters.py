"""The value converters, seen through arguments that take a vector or a matrix."""
import dataclasses
import math
import struct

import numpy as np
import pytest

from kelvanor import Affine3, Mat3, Mat4, Quat, Vec2, Vec3, Vec4


class XYZ:
    def __init__(self, x, y, z):
        self.x, self.y, self.z = x, y, z


@dataclasses.dataclass
class Point:
    x: float
    y: float
    z: float


def components(v):
    return [struct.pack("<d", c) for c in v]


@pytest.mark.parametrize("obj, expected", [
    (Vec3(1, 2, 3), [1, 2, 3]),
    ((1, 2, 3), [1, 2, 3]),
    ([1, 2, 3], [1, 2, 3]),
    (range(3), [0, 1, 2]),
    (np.array([1.5, 2, 3]), [1.5, 2, 3]),
    (np.array([1, 2, 3], dtype=np.int32), [1, 2, 3]),
    ((True, 2, 3.5), [1, 2, 3.5]),
    (XYZ(1, 2, 3), [1, 2, 3]),
    (Point(1, 2, 3), [1, 2, 3]),
    (Vec4(1, 2, 3, 4), [1, 2, 3]),  # through its attributes: the rest is dropped
    ((math.nan, -0.0, -math.inf), [math.nan, -0.0, -math.inf]),
])
def test_vec3_accepts(obj, expected):
    # Multiplying by one keeps every bit: NaN, infinities and the sign of zero.
    assert components(Vec3.ONE * obj) == components(expected)


@pytest.mark.parametrize("obj, error, text", [
    ([1, 2], AttributeError, "'list' object has no attribute 'x'"),
    ([1, "a", 3], AttributeError, "'list' object has no attribute 'x'"),
    ("abc", AttributeError, "'str' object has no attribute 'x'"),
    ({"x": 1, "y": 2, "z": 3}, AttributeError, "'dict' object has no attribute 'x'"),
    (5, AttributeError, "'int' object has no attribute 'x'"),
    ([10**400, 0, 0], AttributeError, "'list' object has no attribute 'x'"),
    (XYZ(10**400, 0, 0), OverflowError, None),
    (Vec2(1, 2), AttributeError, "'kelvanor.Vec2' object has no attribute 'z'"),
    (XYZ(1, "2", 3), TypeError, None),
])
def test_vec3_refuses(obj, error, text):
    with pytest.raises(error) as info:
        Vec3().dot(obj)
    if text:
        assert str(info.value) == text
    assert info.value.__notes__ == ["while processing 'rhs'"]


def test_sizes_read_what_they_need():
    assert Vec2(1, 1).dot(Vec3(1, 2, 3)) == 3.0
    assert Vec4(1, 1, 1, 1).dot((1, 2, 3, 4)) == 10.0
    with pytest.raises(AttributeError, match="'w'"):
        Vec4().dot(Vec3(1, 2, 3))


class Cols:
    def __init__(self, value):
        self.value = value

    def to_cols_array(self):
        return self.value


@pytest.mark.parametrize("rotation, result", [
    (Cols(range(9)), Vec3(0, 2, 4)),
    (Cols([1, 2, 3, 0, 1, 0, 0, 0, 1]), Vec3(2, 4, 6)),
])
def test_mat3_reads_to_cols_array(rotation, result):
    assert Vec3.from_spherical(rotation, 2.0) == result


@pytest.mark.parametrize("rotation, error, text", [
    ([1, 0, 0, 0, 1, 0, 0, 0, 1], AttributeError, "'list' object has no attribute 'to_cols_array'"),
    (np.eye(3), AttributeError, "'numpy.ndarray' object has no attribute 'to_cols_array'"),
    (Cols(range(8)), ValueError, "expected a sequence of length 9 (got 8)"),
    (Cols(5), TypeError, "'int' object is not an instance of 'Sequence'"),
])
def test_mat3_refuses(rotation, error, text):
    with pytest.raises(error) as info:
        Vec3.from_spherical(rotation, 1.0)
    assert str(info.value) == text
    assert info.value.__notes__ == ["while processing 'rotation'"]


def test_sequence_read_sees_each_access():
    class Growing:
        def __init__(self):
            self.reads = []

        def __len__(self):
            return 3

        def __getitem__(self, i):
            self.reads.append(i)
            return float(i)

    g = Growing()
    assert Vec3.from_array(g) == Vec3(0, 1, 2)
    assert g.reads == [0, 1, 2]


class Attrs:
    def __init__(self, **kw):
        self.__dict__.update(kw)


# One row per target type: the class, how an argument of that type is reached (a callable that
# takes the object and gives back its components), the note's parameter and the attribute names.
TARGETS = [
    (Vec2, lambda o: list(Vec2.ONE * o), "rhs", lambda o: Vec2().dot(o), "xy"),
    (Vec3, lambda o: list(Vec3.ONE * o), "rhs", lambda o: Vec3().dot(o), "xyz"),
    (Vec4, lambda o: list(Vec4.ONE * o), "rhs", lambda o: Vec4().dot(o), "xyzw"),
    (Quat, lambda o: (Quat(0, 0, 0, 0) + o).to_array(), "rhs", lambda o: Quat().dot(o), "xyzw"),
]


@pytest.mark.parametrize("cls, read, param, call, names", TARGETS)
def test_vector_like_converters(cls, read, param, call, names):
    n = len(names)
    values = [float(i + 1) for i in range(n)]
    accepted = [cls(*values), tuple(values), values, np.array(values), Attrs(**dict(zip(names, values))),
                range(1, n + 1)]
    for obj in accepted:
        assert read(obj) == values
    # a sequence of the wrong length falls through to the attributes, whose error is reported
    for obj, error in [(values[:-1], AttributeError), (values + [0.0], AttributeError), ("a" * n, AttributeError),
                       (Attrs(**dict(zip(names, values[:-1]))), AttributeError),
                       (Attrs(**dict(zip(names, ["1"] * n))), TypeError)]:
        with pytest.raises(error) as info:
            call(obj)
        assert info.value.__notes__ == [f"while processing '{param}'"]


def cols_object(values):
    return Attrs(to_cols_array=lambda: values)


@pytest.mark.parametrize("n, call, param", [
    (9, lambda o: Quat.from_mat3(o), "mat"),
    (16, lambda o: Quat.from_mat4(o), "mat"),
])
def test_matrix_converters(n, call, param):
    identity = [1.0 if i % (int(n ** 0.5) + 1) == 0 else 0.0 for i in range(n)]
    exact = Mat3.IDENTITY if n == 9 else Mat4.IDENTITY
    for obj in (exact, cols_object(identity), cols_object(tuple(identity)), cols_object(np.array(identity))):
        assert call(obj) == Quat.IDENTITY
    for obj, error, text in [
        (identity, AttributeError, "'list' object has no attribute 'to_cols_array'"),
        (cols_object(identity[:-1]), ValueError, f"expected a sequence of length {n} (got {n - 1})"),
        (cols_object(5), TypeError, "'int' object is not an instance of 'Sequence'"),
        (Mat4.IDENTITY if n == 9 else Mat3.IDENTITY, ValueError, None),
    ]:
        with pytest.raises(error) as info:
            call(obj)
        if text:
            assert str(info.value) == text
        assert info.value.__notes__ == [f"while processing '{param}'"]


def test_affine3_converter():
    t = Attrs(matrix3=Mat3.IDENTITY, translation=(1, 2, 3))
    assert Quat.from_affine3(t) == Quat.IDENTITY and Quat.from_affine3(Affine3.IDENTITY) == Quat.IDENTITY
    assert Affine3.IDENTITY * t == Affine3.from_translation((1, 2, 3))
    for obj, error, name in [(Attrs(), AttributeError, "matrix3"), (Attrs(translation=(1, 2, 3)), AttributeError, "matrix3"),
                             (Attrs(matrix3=Mat3.IDENTITY), AttributeError, "translation"),
                             (Attrs(matrix3=[1, 0, 0, 0, 1, 0, 0, 0, 1], translation=(0, 0, 0)), AttributeError,
                              "to_cols_array")]:
        with pytest.raises(error, match=name) as info:
            Quat.from_affine3(obj)
        assert info.value.__notes__ == ["while processing 'a'"]
