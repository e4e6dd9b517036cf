"""Vector lengths, normalization, projection, interpolation, rotations and element-wise math."""
import math
import struct
from fractions import Fraction

import numpy as np
import pytest

from kelvanor import Vec2, Vec3, Vec4

nan, inf = math.nan, math.inf
SQ = math.sqrt(0.5)


def key(c):
    """A component's bits, with every NaN read as one NaN."""
    return "nan" if math.isnan(c) else struct.pack("<d", c)


def same(result, expected):
    if isinstance(expected, (tuple, list)) and isinstance(result, tuple):
        return len(result) == len(expected) and all(same(r, e) for r, e in zip(result, expected))
    if isinstance(expected, (int, float)) and not isinstance(expected, bool):
        return type(result) in (int, float) and key(float(result)) == key(float(expected))
    if isinstance(expected, bool) or expected is None:
        return result is expected
    return type(result) is type(expected) and [key(c) for c in result] == [key(c) for c in expected]


def close(result, expected, tol=1e-7):
    return all(abs(a - b) <= tol for a, b in zip(result, expected))


# Exact results: every bit, with -0.0 and NaN where they arise.
EXACT = [
    # lengths and normalization
    (lambda: Vec3(3, 4, 0).length(), 5.0),
    (lambda: Vec3(3, 4, 0).length_recip(), 0.2),
    (lambda: Vec3(3, 4, 0).normalize(), Vec3(0.6000000000000001, 0.8, 0)),
    (lambda: Vec3(3, 4, 0).clamp_length_max(1), Vec3(0.6, 0.8, 0)),
    (lambda: Vec3().length_recip(), inf),
    (lambda: Vec3().normalize(), Vec3(nan, nan, nan)),
    (lambda: Vec3().try_normalize(), None),
    (lambda: Vec3().normalize_or_zero(), Vec3()),
    (lambda: Vec3().normalize_or((0, 0, 1)), Vec3(0, 0, 1)),
    (lambda: Vec3().normalize_and_length(), (Vec3(1, 0, 0), 0.0)),
    (lambda: Vec3().is_normalized(), False),
    (lambda: Vec3(1e200, 0, 0).normalize(), Vec3(0, 0, 0)),
    (lambda: Vec3(1e200, 0, 0).normalize_and_length(), (Vec3(1, 0, 0), 0.0)),
    (lambda: Vec3(inf, 0, 0).normalize(), Vec3(nan, 0, 0)),
    (lambda: Vec3(1e-200, 0, 0).try_normalize(), None),
    (lambda: Vec3(1e154, 1e154, 0).length(), inf),
    (lambda: Vec3(nan, 0, 0).normalize_or((1, 2, 3)), Vec3(1, 2, 3)),
    (lambda: Vec3(1.00009, 0, 0).is_normalized(), True),
    (lambda: Vec3(0.9999, 0, 0).is_normalized(), True),
    (lambda: Vec3(1.0001, 0, 0).is_normalized(), False),
    (lambda: Vec3(1, 0.02, 0).is_normalized(), False),
    (lambda: Vec3(2.5, 0, 0).clamp_length(3, 2), Vec3(3, 0, 0)),
    (lambda: Vec3(4, 0, 0).clamp_length(3, 2), Vec3(2, 0, 0)),
    (lambda: Vec3(0.1, 0, 0).clamp_length_min(-1), Vec3(-1, -0.0, -0.0)),
    (lambda: Vec3().clamp_length_min(1), Vec3(nan, nan, nan)),
    (lambda: Vec3(1, -2, 0).clamp_length_max(0), Vec3(0, -0.0, 0)),
    (lambda: Vec3(5, 0, 0).clamp_length_max(nan), Vec3(5, 0, 0)),
    (lambda: Vec3(5, 0, 0).clamp_length(nan, 2), Vec3(2, 0, 0)),
    (lambda: Vec3(1, 0, 0).cross((0, 1, 0)), Vec3(0, 0, 1)),
    (lambda: Vec2(3, 4).normalize_and_length(), (Vec2(0.6000000000000001, 0.8), 5.0)),
    (lambda: Vec4().normalize_and_length(), (Vec4(1, 0, 0, 0), 0.0)),
    # projection and interpolation
    (lambda: Vec3(1, 2, 3).project_onto((0, 2, 0)), Vec3(0, 2, 0)),
    (lambda: Vec3(3, 4, 0).project_onto((1, 1, 0)), Vec3(3.5, 3.5, 0)),
    (lambda: Vec3(1, 2, 3).project_onto((0, 0, 0)), Vec3(nan, nan, nan)),
    (lambda: Vec3(1, 2, 3).project_onto_normalized((0, 2, 0)), Vec3(0, 8, 0)),
    (lambda: Vec3(1, 2, 3).reject_from_normalized((0, 2, 0)), Vec3(1, -6, 3)),
    (lambda: Vec3(1, -1, 0).reflect((0, 1, 0)), Vec3(1, 1, 0)),
    (lambda: Vec3(1, -1, 0).reflect((0, 2, 0)), Vec3(1, 7, 0)),
    (lambda: Vec3(SQ, -SQ, 0).refract((0, 1, 0), 1.5), Vec3(0, 0, 0)),
    (lambda: Vec3(0, -1, 0).refract((0, 1, 0), 1.33), Vec3(0, -1, 0)),
    (lambda: Vec3(SQ, -SQ, 0).refract((0, 1, 0), nan), Vec3(0, 0, 0)),
    (lambda: Vec3(1, 2, 3).lerp((5, 6, 7), 0.5), Vec3(3, 4, 5)),
    (lambda: Vec3(1, 2, 3).lerp((5, 6, 7), 2), Vec3(9, 10, 11)),
    (lambda: Vec2(0.1, 0).lerp((0.3, 0), 0.3), Vec2(0.15999999999999998, 0)),
    (lambda: Vec3(inf, 0, 0).lerp((1, 0, 0), 1), Vec3(nan, 0, 0)),
    (lambda: Vec3(1, 2, 3).midpoint((5, 6, 7)), Vec3(3, 4, 5)),
    (lambda: Vec3(1e308, 0, 0).midpoint((1e308, 0, 0)), Vec3(inf, 0, 0)),
    (lambda: Vec3().move_towards((10, 0, 0), 3), Vec3(3, 0, 0)),
    (lambda: Vec3().move_towards((10, 0, 0), 20), Vec3(10, 0, 0)),
    (lambda: Vec3().move_towards((10, 0, 0), -3), Vec3(-3, 0, 0)),
    (lambda: Vec3().move_towards((0.00005, 0, 0), 0), Vec3(0.00005, 0, 0)),
    (lambda: Vec3(1, 0, 0).slerp((1, 0.0001, 0), 0.5), Vec3(1, 0.00005, 0)),
    (lambda: Vec3().slerp((1, 2, 3), 0.5), Vec3(0.5, 1, 1.5)),
    # rotations and angles
    (lambda: Vec3(1, 0, 0).rotate_z(math.pi / 2), Vec3(6.123233995736766e-17, 1, 0)),
    (lambda: Vec3(0, 1, 0).rotate_x(math.pi / 2), Vec3(0, 6.123233995736766e-17, 1)),
    (lambda: Vec3(0, 0, 1).rotate_y(math.pi / 2), Vec3(1, 0, 6.123233995736766e-17)),
    (lambda: Vec3(1, 0, 0).angle_between((0, 0, 0)), nan),
    (lambda: Vec3(1, 0, 0).angle_between((-2, 0, 0)), math.pi),
    (lambda: Vec3(1, 0, 0).rotate_towards((0, 1, 0), 0), Vec3(1, 0, 0)),
    (lambda: Vec3(1, 2, 0).any_orthogonal_vector(), Vec3(0, 0, -2)),
    (lambda: Vec3(2, 1, 0).any_orthogonal_vector(), Vec3(-0.0, 0, 2)),
    (lambda: Vec3(1, 0, 0).any_orthonormal_vector(), Vec3(-0.0, 1, -0.0)),
    (lambda: Vec3(0, 0, 1).any_orthonormal_pair(), (Vec3(1, -0.0, -0.0), Vec3(-0.0, 1, -0.0))),
    (lambda: Vec3(0, 0, -1).any_orthonormal_vector(), Vec3(0, -1, -0.0)),
    (lambda: Vec2(1, 0).angle_to((-1, 0)), math.pi),
    (lambda: Vec2(-1, 0).angle_to((1, 0)), -math.pi),
    (lambda: Vec2(1, 0).angle_to((0, -1)), -math.pi / 2),
    (lambda: Vec2(0, 0).angle_to((1, 0)), nan),
    (lambda: Vec2(0, 1).rotate((3, 4)), Vec2(-4, 3)),
    (lambda: Vec2(3, 4).perp(), Vec2(-4, 3)),
    (lambda: Vec2(1, 0).perp_dot((0, 1)), 1.0),
    # element-wise
    (lambda: Vec3(1, nan, 3).max(Vec3(2, 0, nan)), Vec3(2, 0, nan)),
    (lambda: Vec3(1, nan, 3).min(Vec3(2, 0, nan)), Vec3(1, 0, nan)),
    (lambda: Vec2(0.0, -0.0).max(Vec2(-0.0, 0.0)), Vec2(-0.0, 0.0)),
    (lambda: Vec3(1, 2, 3).max((0, 5, 0)), Vec3(1, 5, 3)),
    (lambda: Vec2(5, -5).clamp(Vec2(3, 3), Vec2(1, 1)), Vec2(1, 1)),
    (lambda: Vec2(nan, 0).clamp(Vec2(-1, -1), Vec2(1, 1)), Vec2(-1, 0)),
    (lambda: Vec3(nan, 1, 2).max_element(), 2.0),
    (lambda: Vec3(1, nan, 2).max_element(), 2.0),
    (lambda: Vec3(1, 2, nan).max_element(), nan),
    (lambda: Vec3(nan, 1, 2).min_element(), 1.0),
    (lambda: Vec3(1, 2, nan).min_element(), nan),
    (lambda: Vec3(1, 3, 3).max_position(), 1),
    (lambda: Vec3(nan, 5, 7).max_position(), 0),
    (lambda: Vec4(1, 2, nan, 3).max_position(), 3),
    (lambda: Vec3(3, 1, 1).min_position(), 1),
    (lambda: Vec2(nan, 1).max_position(), 1),
    (lambda: Vec2(1, nan).min_position(), 1),
    (lambda: Vec2(2, 2).max_position(), 0),
    (lambda: Vec3(1e308, 1e308, -1e308).element_sum(), inf),
    (lambda: Vec3(-1e308, 1e308, 1e308).element_sum(), 1e308),
    (lambda: Vec3(1e200, 1e200, 0).element_product(), nan),
    (lambda: Vec2(1 + 2**-52, 0).mul_add(Vec2(1 - 2**-52, 0), Vec2(-1, 0)), Vec2(-2**-104, 0)),
    (lambda: Vec2(-7, 7).div_euclid(Vec2(2, -2)), Vec2(-4, -3)),
    (lambda: Vec2(-7, 7).rem_euclid(Vec2(2, -2)), Vec2(1, 1)),
    (lambda: Vec2(-7, -2).rem_euclid(Vec2(-2, 2)), Vec2(1, -0.0)),
    (lambda: Vec2(1, -1).div_euclid(Vec2(0, 0)), Vec2(inf, -inf)),
    (lambda: Vec2(1, -1).rem_euclid(Vec2(0, 0)), Vec2(nan, nan)),
    (lambda: Vec4(0.0, -0.0, nan, -inf).signum(), Vec4(1, -1, nan, -1)),
    (lambda: Vec2(-1.25, 1.25).fract(), Vec2(-0.25, 0.25)),
    (lambda: Vec2(-1.25, 1.25).fract_gl(), Vec2(0.75, 0.25)),
    (lambda: Vec2(inf, 0).fract(), Vec2(nan, 0)),
    (lambda: Vec3(0.5, -0.5, 2.5).round(), Vec3(1, -1, 3)),
    (lambda: Vec3(nan, -0.0, 2).saturate(), Vec3(0, 0.0, 1)),
    (lambda: Vec3(1, 2, nan).step(Vec3(2, 1, 0)), Vec3(1, 0, 1)),
    (lambda: Vec2(3, -0.0).copysign(Vec2(-0.0, 1)), Vec2(-3, 0.0)),
    (lambda: Vec2(0.0, -0.0).recip(), Vec2(inf, -inf)),
    (lambda: Vec2(-1, -0.0).sqrt(), Vec2(nan, -0.0)),
    (lambda: Vec2(0, 0).sin_cos(), (Vec2(0, 0), Vec2(1, 1))),
    (lambda: Vec2(1, 2).abs_diff_eq(Vec2(1.5, 2), 0.5), True),
    (lambda: Vec2(inf, 0).abs_diff_eq(Vec2(inf, 0), 1.0), False),
    (lambda: Vec2(1, 2).abs_diff_eq(Vec2(1, 2), -1.0), False),
    (lambda: Vec2(inf, 0).is_finite(), False),
    (lambda: Vec2(nan, 0).is_nan(), True),
    (lambda: Vec4(-1, 2, -0.0, nan).abs(), Vec4(1, 2, 0, nan)),
]


@pytest.mark.parametrize("expr, expected", EXACT)
def test_exact_results(expr, expected):
    assert same(expr(), expected)


APPROX = [
    (lambda: Vec3(SQ, -SQ, 0).refract((0, 1, 0), 1 / 1.5), (0.4714045, -0.8819171, 0)),
    (lambda: Vec3(1, 0, 0).slerp((0, 1, 0), 0.5), (SQ, SQ, 0)),
    (lambda: Vec3(2, 0, 0).slerp((0, 4, 0), 0.5), (2.12132034, 2.12132034, 0)),
    (lambda: Vec3(1, 0, 0).slerp((-1, 0, 0), 0.5), (0, 1, 0)),
    (lambda: Vec3(0, 0, 1).slerp((0, 0, -1), 0.5), (1, 0, 0)),
    (lambda: Vec3(1, 0, 0).rotate_axis((0, 0, 2), math.pi), (-4, 0, 0)),
    (lambda: Vec3(1, 0, 0).rotate_towards((0, 1, 0), 10), (0, 1, 0)),
    (lambda: Vec3(1, 0, 0).rotate_towards((0, 1, 0), -10), (0, -1, 0)),
    (lambda: Vec3(2, 0, 0).rotate_towards((-1, 0, 0), math.pi / 2), (0, 2, 0)),
    (lambda: Vec2(1, 0).rotate_towards((0, 1), 0.5), (math.cos(0.5), math.sin(0.5))),
]


@pytest.mark.parametrize("expr, expected", APPROX)
def test_approximate_results(expr, expected):
    assert close(expr(), expected)


def test_slerp_main_case_begins_below_the_threshold():
    # cosine 0.9999995 is below 1 - 3e-7: interpolated by angle, not linearly
    v = Vec3(1, 0, 0).slerp((1, 0.001, 0), 0.5)
    assert v != Vec3(1, 0, 0).lerp((1, 0.001, 0), 0.5)
    assert close(v, (1, 0.0005, 0), 1e-6)


# Python's math uses the same C library; NumPy's rounding keeps the sign of zero, which
# math.floor and friends (returning ints) cannot show.
LIBM = {
    "sin": math.sin, "cos": math.cos, "exp": math.exp, "exp2": math.exp2, "ln": math.log,
    "log2": math.log2, "sqrt": math.sqrt, "floor": np.floor, "ceil": np.ceil, "trunc": np.trunc,
}


def libm_or_nan(f, x):
    try:
        r = f(x)
        return float(r)
    except (ValueError, OverflowError):
        return None


@pytest.mark.parametrize("name", sorted(LIBM))
def test_libm_methods_match_python_math(name):
    rng = np.random.default_rng(3)
    values = list(rng.normal(0, 50, 64)) + [0.5, 2.5, -0.5, 700.0, 1e-300]
    for i in range(0, len(values) - 3, 4):
        v = Vec4(*values[i:i + 4])
        got = getattr(v, name)()
        for c, x in zip(got, values[i:i + 4]):
            want = libm_or_nan(LIBM[name], x)
            if want is not None:
                assert key(c) == key(want), (name, x)


def test_powf_and_mul_add_match_python_math():
    # Before 3.13 Python has no math.fma: the exact sum of fractions, rounded once, is the same.
    fma = getattr(math, "fma", lambda x, y, z: float(Fraction(x) * Fraction(y) + Fraction(z)))
    rng = np.random.default_rng(5)
    for s, a, b, n in rng.normal(0, 3, (50, 4)):
        assert key(Vec2(abs(s), 0).powf(n)[0]) == key(math.pow(abs(s), n))
        assert key(Vec2(s, 0).mul_add((a, 0), (b, 0))[0]) == key(fma(s, a, b))
    assert math.isnan(Vec2(-8, 0).powf(1 / 3)[0])


@pytest.mark.parametrize("call, param, error", [
    (lambda: Vec3(1, 0, 0).normalize_or("abc"), "fallback", AttributeError),
    (lambda: Vec3().clamp("ab", "also bad"), "min", AttributeError),
    (lambda: Vec3().mul_add((1, 2, 3), None), "b", AttributeError),
    (lambda: Vec3().abs_diff_eq((1, 2, 3), "x"), "max_abs_diff", TypeError),
    (lambda: Vec3(1, 2, 3).powf("2"), "n", TypeError),
    (lambda: Vec3().clamp_length(None, 1), "min", TypeError),
    (lambda: Vec3().lerp((1, 2, 3), "s"), "s", TypeError),
    (lambda: Vec3().refract(None, 1.0), "normal", AttributeError),
    (lambda: Vec3().rotate_axis((0, 0, 1), "a"), "angle", TypeError),
    (lambda: Vec2().rotate_towards((1, 0), None), "max_angle", TypeError),
])
def test_argument_errors_name_the_parameter(call, param, error):
    with pytest.raises(error) as info:
        call()
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_minus_one_is_an_ordinary_argument():
    assert Vec3(1, 2, 3).powf(-1.0) == Vec3(1, 0.5, 1 / 3)
    assert Vec3(2, 0, 0).clamp_length_max(-1.0) == Vec3(-1, -0.0, -0.0)


def test_angle_builds_the_rotation_matrix():
    from kelvanor import Mat3

    def cols(m):
        return [key(c) for c in m.to_cols_array()]

    assert cols(Vec3(5, 0, 0).angle()) == cols(Mat3.IDENTITY)
    t = 1.2246467991473532e-16
    assert cols(Vec3(-1, 0, 0).angle()) == [key(c) for c in (-1, t, 0, -t, -1, 0, 0, 0, 1)]
    assert cols(Vec3(0, 0, -1).angle(Vec3(0, 0, 1))) == [key(c) for c in (-1, 0, -t, 0, 1, 0, t, 0, -1)]
    e = 2.220446049250313e-16
    assert cols(Vec3(0, 2, 0).angle()) == [key(c) for c in (e, 1, 0, -1, e, 0, 0, 0, 1)]
    for v, ref, text in [(Vec3(0, 0, 1e-11), None, "Rotation undefined for zero translation vector."),
                         (Vec3(1, 0, 0), Vec3(0, 0, 0), "ref_axis must be non-zero"),
                         (Vec3(0, 0, 0), (0, 0, 0), "Rotation undefined for zero translation vector.")]:
        with pytest.raises(ValueError) as info:
            v.angle(ref)
        assert str(info.value) == text
