"""Quat and EulerRot: constructors, operators, methods, text forms, hashing, forms and states."""
import math
import pickle
import struct

import numpy as np
import pytest
from scipy.spatial.transform import Rotation, Slerp

from kelvanor import EulerRot, Quat, Vec2, Vec3, Vec4

ORDERS = [n for n in dir(EulerRot) if not n.startswith("_")]
SQ = math.sqrt(0.5)
nan, inf = math.nan, math.inf


def key(c):
    return "nan" if math.isnan(c) else struct.pack("<d", c)


def comps(v):
    """Components of a Quat (which is no sequence), a vector or a plain sequence."""
    return [v.x, v.y, v.z, v.w] if isinstance(v, Quat) else list(v)


def bits(q):
    return [key(c) for c in comps(q)]


def close(a, b, tol=1e-12):
    a, b = comps(a), comps(b)
    return len(a) == len(b) and all(abs(x - y) <= tol for x, y in zip(a, b))


def scipy_sequence(name):
    return name.removesuffix("Ex").lower() if name.endswith("Ex") else name


# ---- EulerRot ------------------------------------------------------------------------------

def test_euler_rot_variants():
    assert len(ORDERS) == 24
    values = sorted(int(getattr(EulerRot, n)) for n in ORDERS)
    assert values == list(range(24))
    assert int(EulerRot.ZYX) == 0 and int(EulerRot.XZXEx) == 23
    assert repr(EulerRot.YXZEx) == str(EulerRot.YXZEx) == "EulerRot.YXZEx"
    assert EulerRot.XYZ is EulerRot.XYZ and EulerRot.__doc__ is None
    with pytest.raises(TypeError):
        EulerRot()
    assert not hasattr(EulerRot, "__dataclass_fields__")
    assert not hasattr(EulerRot.XYZ, "name") and not hasattr(EulerRot.XYZ, "value")


@pytest.mark.parametrize("a, b, equal", [
    (EulerRot.XYZ, EulerRot.XYZ, True),
    (EulerRot.XYZ, EulerRot.XYZEx, False),
    (EulerRot.XYZ, 4, True),
    (4, EulerRot.XYZ, True),
    (EulerRot.ZXY, True, True),
    (EulerRot.XYZ, 2**70, False),
    (EulerRot.XYZ, "XYZ", False),
    (EulerRot.XYZ, 4.0, False),
])
def test_euler_rot_equality(a, b, equal):
    assert (a == b) is equal and (a != b) is (not equal)


def test_euler_rot_hash_and_order(run_python):
    with pytest.raises(TypeError):
        EulerRot.XYZ < EulerRot.XYZEx
    assert hash(EulerRot.XYZ) != hash(4)
    out = run_python("""
        from kelvanor import EulerRot
        names = [n for n in dir(EulerRot) if not n.startswith("_")]
        ok = True
        for n in names:
            e = getattr(EulerRot, n)
            h = hash(int(e).to_bytes(8, "little"))
            ok &= hash(e) == (-2 if h == -1 else h)
        print(ok)
    """, env={"PYTHONHASHSEED": "0"})
    assert out.strip() == "True"


def test_foreign_euler_rot_enumerations():
    import enum

    class EulerRot_(enum.IntEnum):
        XYZ = 4
        XZXEx = 30
        xyz = 31
    Foreign = enum.IntEnum("EulerRot", {"XYZ": 4, "XZXEx": 30, "xyz": 31})
    assert Quat.from_euler(Foreign.XYZ, 0.1, 0.2, 0.3) == Quat.from_euler(EulerRot.XYZ, 0.1, 0.2, 0.3)
    assert Quat.from_euler(Foreign.XZXEx, 0.1, 0.2, 0.3) == Quat.from_euler(EulerRot.XZXEx, 0.1, 0.2, 0.3)
    with pytest.raises(ValueError, match="unknown EulerRot variant 'xyz'") as info:
        Quat.from_euler(Foreign.xyz, 0, 0, 0)
    assert info.value.__notes__ == ["while processing 'order'"]
    for bad, text in [(3, "expected an EulerRot, got int"), (EulerRot_.XYZ, "expected an EulerRot, got EulerRot_")]:
        with pytest.raises(TypeError) as info:
            Quat.from_euler(bad, 0, 0, 0)
        assert str(info.value) == text


@pytest.mark.parametrize("name", ORDERS)
def test_from_euler_matches_scipy(name):
    rng = np.random.default_rng(abs(hash(name)) % 2**32)
    order = getattr(EulerRot, name)
    for a, b, c in rng.uniform(-math.pi, math.pi, (20, 3)):
        q = Quat.from_euler(order, a, b, c)
        ref = Rotation.from_euler(scipy_sequence(name), [a, b, c]).as_quat()
        assert close(q, ref, 1e-12) or close(q, -ref, 1e-12)
        # the angles that come back rebuild the same rotation
        back = Rotation.from_euler(scipy_sequence(name), list(q.to_euler(order))).as_quat()
        assert close(q, back, 1e-9) or close(q, -back, 1e-9)


@pytest.mark.parametrize("name", ORDERS)
def test_from_euler_is_the_written_product(name):
    axis = {"X": Quat.from_rotation_x, "Y": Quat.from_rotation_y, "Z": Quat.from_rotation_z}
    letters = name.removesuffix("Ex")
    a, b, c = 0.3, -0.7, 1.1
    if name.endswith("Ex"):
        expected = axis[letters[2]](c) * axis[letters[1]](b) * axis[letters[0]](a)
    else:
        expected = axis[letters[0]](a) * axis[letters[1]](b) * axis[letters[2]](c)
    assert close(Quat.from_euler(getattr(EulerRot, name), a, b, c), expected, 1e-15)


def test_to_euler_in_gimbal_lock():
    q = Quat.from_euler(EulerRot.ZYX, 0.7, math.pi / 2, 0.3)
    a, b, c = q.to_euler(EulerRot.ZYX)
    assert close((a, b, c), (0.4, math.pi / 2, 0.0), 1e-7)
    a, b, c = Quat.from_euler(EulerRot.ZYXEx, 0.3, math.pi / 2, 0.7).to_euler(EulerRot.ZYXEx)
    assert a == 0.0
    assert -math.pi <= Quat.from_euler(EulerRot.ZXZ, 0.2, 0.9, 0.4).to_euler(EulerRot.ZXZ)[1] <= 0
    assert 0 <= Quat.from_euler(EulerRot.ZYZ, 0.2, 0.9, 0.4).to_euler(EulerRot.ZYZ)[1] <= math.pi


# ---- Quat constructors -------------------------------------------------------------------------

EXACT = [
    (lambda: Quat(), (0, 0, 0, 1)),
    (lambda: Quat(1, 2, 3), (1, 2, 3, 1)),
    (lambda: Quat.from_xyzw(1, 2, 3, 4), (1, 2, 3, 4)),
    (lambda: Quat.from_array([1, 2, 3, 4]), (1, 2, 3, 4)),
    (lambda: Quat.from_numpy(np.arange(8.0)[::2]), (0, 2, 4, 6)),
    (lambda: Quat.from_rotation_arc((1, 0, 0), (1, 0, 0)), (0, 0, 0, 1)),
    (lambda: Quat.from_rotation_arc((1, 0, 0), (-1, 0, 0)), (-0.0, 1.0, -0.0, 6.123233995736766e-17)),
    (lambda: Quat.from_rotation_arc((0, 0, -1), (0, 0, 1)), (0.0, -1.0, -0.0, 6.123233995736766e-17)),
    (lambda: Quat.from_rotation_arc((1, 0, 0), (0, 1, 0)), (0, 0, 0.7071067811865475, 0.7071067811865475)),
    (lambda: Quat.from_rotation_arc_2d((1, 0), (-1, 0)), (0, 0, 1, 0)),
    (lambda: Quat.from_rotation_arc_colinear((1, 0, 0), (-1, 0, 0)), (0, 0, 0, 1)),
    (lambda: Quat.from_scaled_axis((0, 0, 0)), (0, 0, 0, 1)),
    (lambda: Quat.from_axis_angle((0, 0, 2), math.pi), (0, 0, 2, math.cos(math.pi / 2))),
    (lambda: Quat.from_axis_angle((0, 0, 0), 1.0), (0, 0, 0, math.cos(0.5))),  # a zero axis is taken too
    (lambda: Quat.from_rotation_x(1.0), (math.sin(0.5), 0, 0, math.cos(0.5))),
    (lambda: Quat.look_at_rh((1, 1, 1), (1, 1, 1), (0, 1, 0)), (nan, nan, nan, nan)),
    (lambda: Quat(0, 0, 0, 0).normalize(), (nan, nan, nan, nan)),
    (lambda: Quat(0, 0, 0, 2).inverse(), (-0.0, -0.0, -0.0, 2.0)),
    (lambda: Quat(0, 0, 0, 2).mul_vec3((1, 2, 3)), (4, 8, 12)),
    (lambda: Quat(0, 0, 0, 2) * Vec3(1, 0, 0), (4, 0, 0)),
    (lambda: Quat(1, 2, 3, 4) - Quat(1, 2, 3, 4), (0, 0, 0, 0)),
    (lambda: Quat(1, 2, 3, 4) + (1, 2, 3, 4), (2, 4, 6, 8)),
    (lambda: Quat(1, 2, 3, 4) * 2, (2, 4, 6, 8)),
    (lambda: 2 * Quat(1, 2, 3, 4), (2, 4, 6, 8)),
    (lambda: Quat(1, 0, -1, 0) / 0.0, (inf, nan, -inf, nan)),
    (lambda: Quat.IDENTITY.to_scaled_axis(), (0, 0, 0)),
    (lambda: -Quat.IDENTITY, (-0.0, -0.0, -0.0, -1.0)),
]


@pytest.mark.parametrize("expr, expected", EXACT)
def test_exact_results(expr, expected):
    assert bits(expr()) == bits(expected)


def test_look_constructors():
    # identity up to the signs of zero components
    assert Quat.look_to_rh((0, 0, -1), (0, 1, 0)) == Quat.IDENTITY
    assert Quat.look_to_lh((0, 0, 1), (0, 1, 0)) == Quat.IDENTITY
    rng = np.random.default_rng(14)
    for eye, center in rng.normal(size=(10, 2, 3)):
        q = Quat.look_at_rh(tuple(eye), tuple(center), (0, 1, 0))
        d = (center - eye) / np.linalg.norm(center - eye)
        assert close(q * tuple(d), (0, 0, -1), 1e-12)
        assert close(Quat.look_at_lh(tuple(eye), tuple(center), (0, 1, 0)) * tuple(d), (0, 0, 1), 1e-12)


def test_axes_conversions_match_scipy():
    rng = np.random.default_rng(11)
    for q in Rotation.random(50, random_state=rng).as_quat():
        r = Rotation.from_quat(q).as_matrix()
        cols = [tuple(r[:, i]) for i in range(3)]
        got = Quat.from_rotation_axes(*cols)
        assert close(got, q, 1e-12) or close(got, -q, 1e-12)
        # the angle lies in [0, 2*pi], so compare the rotations, not the vectors
        rebuilt = Rotation.from_rotvec(list(Quat(*q).to_scaled_axis())).as_matrix()
        assert np.allclose(rebuilt, r, atol=1e-12)


def test_products_and_rotation_match_scipy():
    rng = np.random.default_rng(12)
    rots = Rotation.random(40, random_state=rng)
    qs = rots.as_quat()
    for i in range(0, 40, 2):
        p, q = Quat(*qs[i]), Quat(*qs[i + 1])
        ref = (rots[i] * rots[i + 1]).as_quat()
        assert close(p * q, ref, 1e-12) or close(p * q, -ref, 1e-12)
        assert close(p.mul_quat(q), p * q, 0)
        v = rng.normal(size=3)
        assert close(p * Vec3(*v), rots[i].apply(v), 1e-12)
        assert close(p.mul_vec3(v), p * tuple(v), 0)


def test_slerp_matches_scipy():
    rng = np.random.default_rng(13)
    rots = Rotation.random(20, random_state=rng)
    for i in range(0, 20, 2):
        pair = Rotation.concatenate([rots[i], rots[i + 1]])
        interp = Slerp([0, 1], pair)
        p, q = Quat(*rots[i].as_quat()), Quat(*rots[i + 1].as_quat())
        for s in (0.0, 0.25, 0.5, 0.9):
            ref = interp([s]).as_quat()[0]
            got = p.slerp(q, s)
            assert close(got, ref, 1e-9) or close(got, -ref, 1e-9)


def test_interpolation_edges():
    q = Quat.from_rotation_z(0.4)
    assert close(q.lerp(-q, 0.5), q.normalize(), 0)
    assert bits(Quat.IDENTITY.slerp(Quat.IDENTITY, 0.5)) == bits(Quat.IDENTITY)
    p = Quat.from_rotation_z(0.4 + 5e-5)
    assert bits(q.rotate_towards(p, 0.0)) == bits(p)
    far = Quat.from_rotation_z(2.0)
    assert close(q.rotate_towards(far, 0.0), q, 1e-12)
    assert close(q.rotate_towards(far, 10.0), far, 1e-12)
    assert q.angle_between(-q) == 0.0


def test_axis_angle_edges():
    assert Quat.IDENTITY.to_axis_angle() == (Vec3(1, 0, 0), 0.0)
    assert Quat(0, 0, 1e-9, 1).to_axis_angle() == (Vec3(1, 0, 0), 0.0)
    axis, angle = Quat(0, 0, -SQ, -SQ).to_axis_angle()
    assert angle > math.pi


@pytest.mark.parametrize("q, normalized, near_identity", [
    (Quat(0, 0, 0, 1), True, True),
    (Quat(0, 0, 0, math.sqrt(1 + 1.9e-4)), True, True),
    (Quat(0, 0, 0, math.sqrt(1 + 2.1e-4)), False, True),
    (Quat(0, 0, 0, -1), True, True),
    (Quat(5, 5, 5, 1), False, True),
    (Quat(0, 0, 0, 0.99), False, False),
    (Quat.NAN, False, False),
])
def test_predicates(q, normalized, near_identity):
    assert q.is_normalized() is normalized and q.is_near_identity() is near_identity


def test_quat_operators_refuse():
    q = Quat()
    for expr in (lambda: q * "abc", lambda: q * None, lambda: "abc" * q):
        with pytest.raises(TypeError) as info:
            expr()
        assert str(info.value) == "unsupported operand type for *"
    for expr in (lambda: q + 1.0, lambda: (1, 2, 3, 4) + q, lambda: q / "x", lambda: 2 / q, lambda: q % 2):
        with pytest.raises(TypeError):
            expr()
    assert type(q * (1, 2, 3)) is Vec3 and type(q * (1, 2, 3, 4)) is Quat and type(q * Vec4(1, 2, 3, 4)) is Quat
    assert Vec3(1, 2, 3) * Quat(2, 3, 4, 5) == Vec3(2, 6, 12)


# ---- value protocol ----------------------------------------------------------------------------

def test_equality_hash_text():
    assert Quat(0, 0, 0, 1) == (0, 0, 0, 1) and (0, 0, 0, 1) == Quat(0, 0, 0, 1)
    assert Quat(1, 2, 3, 4) == Vec4(1, 2, 3, 4) and not (Quat() == "abcd")
    assert Quat.NAN != Quat.NAN and Quat.NAN is Quat.NAN
    assert hash(Quat(-0.0, 0, 0, 1)) == hash(Quat.IDENTITY) and {Quat.IDENTITY: 1}[Quat(-0.0, 0, 0, 1)] == 1
    with pytest.raises(TypeError):
        Quat() < Quat(0, 0, 0, 2)
    assert repr(Quat.IDENTITY) == "Quat(0, 0, 0, 1)" and str(Quat.IDENTITY) == "[0, 0, 0, 1]"
    assert str(Quat.NAN) == "[NaN, NaN, NaN, NaN]"
    assert [struct.pack("<d", c) for c in comps(Quat.NAN)] == [struct.pack("<Q", 0x7FF8000000000000)] * 4


def test_hash_is_siphash13(run_python):
    out = run_python("""
        import struct
        from kelvanor import Quat
        q = (0.5, -0.0, 1e300, -2.25)
        h = hash(b"".join(struct.pack("<d", 0.0 if c == 0 else c) for c in q))
        print(hash(Quat(*q)) == (-2 if h == -1 else h))
    """, env={"PYTHONHASHSEED": "0"})
    assert out.strip() == "True"


def test_forms():
    assert Quat.IDENTITY.to_dict() == (0.0, 0.0, 0.0, 1.0)
    assert Quat.IDENTITY.to_json() == "[0.0,0.0,0.0,1.0]"
    assert Quat.NAN.to_json() == "[null,null,null,null]"
    assert Quat.try_from_json(Quat.NAN.to_json()) is None
    assert bits(Quat.from_dict(Quat.NAN.to_dict())) == bits(Quat.NAN)
    assert Quat.from_json("[0, 0, 0, 1]") == Quat.from_json(" [0,0,0,1e0] ") == Quat.from_dict([0, 0, 0, 1])
    for text in ["[0,0,0,1,]", "[0,0,0,1,2]", "[0,0,0]", "{}", "[0,0,0,1] x"]:
        with pytest.raises(ValueError, match=r" at line 1 column \d+"):
            Quat.from_json(text)
    for obj, text in [({"x": 0}, "unexpected type: 'dict' object is not an instance of 'Sequence'"),
                      (None, "unexpected type: 'None' is not an instance of 'Sequence'"),
                      ([0, 0, 1], "expected sequence of length 4, got 3"),
                      ("abcd", "TypeError: must be real number, not str")]:
        with pytest.raises(ValueError) as info:
            Quat.from_dict(obj)
        assert str(info.value) == text and Quat.try_from_dict(obj) is None
    for method in (Quat.from_json, Quat.try_from_json):
        with pytest.raises(TypeError):
            method(5)


def test_arrays_and_state():
    q = Quat(1, -0.0, nan, 4)
    a = q.to_numpy()
    assert a.dtype == np.float64 and a.shape == (4,) and bits(q.to_array()) == bits(q) == bits(a)
    with pytest.raises(ValueError) as info:
        Quat.from_numpy(np.zeros(3))
    assert str(info.value) == "Quat.from_numpy expected shape (4,)"
    for protocol in range(2, 6):
        assert bits(pickle.loads(pickle.dumps(q, protocol=protocol))) == bits(q)
    state = Quat(1, 2, 3, 4).__getnewargs_ex__()[1]["__pickle_state__"]
    assert pickle.loads(state) == (1.0, 2.0, 3.0, 4.0)
    assert Quat(5, 5, 5, 5, __pickle_state__=state) == Quat(1, 2, 3, 4)
    with pytest.raises(TypeError) as info:
        Quat("a", __pickle_state__=state)
    assert info.value.__notes__ == ["while processing 'x'"]


@pytest.mark.parametrize("call, param", [
    (lambda: Quat(x=None), "x"),
    (lambda: Quat().dot("abcd"), "rhs"),
    (lambda: Quat.from_axis_angle("ab", "c"), "axis"),
    (lambda: Quat.from_euler(EulerRot.XYZ, "a", 0, 0), "a"),
    (lambda: Quat.from_mat3([[1, 0, 0], [0, 1, 0], [0, 0, 1]]), "mat"),
    (lambda: Quat().lerp((0, 0, 0, 1), None), "s"),
    (lambda: Quat().to_euler(3), "order"),
])
def test_conversion_errors_name_the_parameter(call, param):
    with pytest.raises((TypeError, AttributeError, ValueError)) as info:
        call()
    assert info.value.__notes__ == [f"while processing '{param}'"]
