"""Nearest and Interval: construction, properties, text forms, tolerance comparison, methods."""
import dataclasses
import math
import struct
from types import SimpleNamespace

import numpy as np
import pytest

from kelvanor import Interval, Nearest, Vec3

f32 = np.float32
NAN = math.nan
INF = math.inf


def notes(exc):
    return getattr(exc, "__notes__", None)


def f32_of(x):
    """x rounded to the nearest float32, as a Python float."""
    return float(f32(x))


def test_nearest_fields_are_f32_values_widened():
    n = Nearest(0.1, (1, 2.5, 1e40), 1 / 3)
    assert (n.t, n.dist_sq) == (f32_of(0.1), f32_of(1 / 3)) and n.t != 0.1
    assert type(n.point) is Vec3 and n.point == Vec3(1, 2.5, INF)
    assert n.point is not n.point
    assert Nearest(t=0.5, point=Vec3(0, 0, 0), dist_sq=-1).dist_sq == -1.0
    assert Nearest(0.5, (1, 2, 3), 4).distance() == 2.0
    assert math.isnan(Nearest(0, (0, 0, 0), -4).distance())
    # distance() widens before the square root, so it is the f64 root of the f32 value
    assert Nearest(0, (0, 0, 0), 2).distance() == math.sqrt(2.0)


def test_interval_fields_and_static_constructors():
    i = Interval(2, 0.1)
    assert (i.min, i.max) == (2.0, f32_of(0.1))
    for made in (Interval.all(), i.all()):
        assert type(made) is Interval and (made.min, made.max) == (-INF, INF)
    assert (Interval.unit().min, Interval.unit().max) == (0.0, 1.0)
    assert Interval.all.__text_signature__ == "()" and Interval.unit.__doc__ is None
    with pytest.raises(TypeError):
        Interval.unit(1)


@pytest.mark.parametrize("call, message, note", [
    (lambda: Nearest(), "Nearest requires t, point, dist_sq arguments", None),
    (lambda: Nearest(None, (0, 0, 0), 1), "Nearest requires t, point, dist_sq arguments", None),
    (lambda: Nearest(0, (0, 0, 0)), "Nearest requires t, point, dist_sq arguments", None),
    (lambda: Interval(1), "Interval requires min, max arguments", None),
    (lambda: Interval(max=1), "Interval requires min, max arguments", None),
    (lambda: Nearest("x", (0, 0, 0), 1), None, "t"),
    (lambda: Nearest(0, (0, 0), 1), None, "point"),
    (lambda: Nearest(0, (0, 0, 0), "d"), None, "dist_sq"),
    (lambda: Interval("a", "b"), None, "min"),
    (lambda: Interval(0, [1]), None, "max"),
    (lambda: Interval(0, 1, __pickle_state__="ab"), None, "__pickle_state__"),
])
def test_constructor_errors(call, message, note):
    with pytest.raises((ValueError, TypeError, AttributeError)) as info:
        call()
    if message:
        assert type(info.value) is ValueError and str(info.value) == message and notes(info.value) is None
    else:
        assert notes(info.value) == [f"while processing '{note}'"]


def test_a_state_replaces_converted_arguments():
    state = Nearest(0.25, (1, 2, 3), 4).__getnewargs_ex__()[1]["__pickle_state__"]
    n = Nearest(None, (9, 9, 9), None, __pickle_state__=state)
    assert (n.t, n.point, n.dist_sq) == (0.25, Vec3(1, 2, 3), 4.0)
    with pytest.raises(TypeError) as info:
        Nearest("x", __pickle_state__=state)
    assert notes(info.value) == ["while processing 't'"]
    with pytest.raises(ValueError, match="^Interval requires min, max arguments$"):
        Interval(0, __pickle_state__=None)


@pytest.mark.parametrize("obj, text", [
    (Nearest(0.5, (1, 2, 3), 4), "Nearest(t=0.5, point=[1, 2, 3], dist_sq=4)"),
    (Nearest(0.1, (-0.0, 1e-7, 1e20), NAN), "Nearest(t=0.1, point=[-0, 0.0000001, 100000000000000000000], dist_sq=NaN)"),
    (Nearest(1 / 3, (INF, -INF, 123456.789), 2.5e-10), "Nearest(t=0.33333334, point=[inf, -inf, 123456.79], dist_sq=0.00000000025)"),
    (Interval.all(), "Interval(min=-inf, max=inf)"),
    (Interval(0, 1), "Interval(min=0, max=1)"),
    (Interval(3.4e38, 1e-45), "Interval(min=340000000000000000000000000000000000000, max=0.000000000000000000000000000000000000000000001)"),
])
def test_text_forms_print_shortest_f32_digits(obj, text):
    assert repr(obj) == text == str(obj)


def test_text_digits_are_numpys_shortest_float32_digits():
    rng = np.random.default_rng(7)
    values = rng.integers(0, 2**32, 3000, dtype=np.uint64).astype(np.uint32).view(f32)
    for v in values[np.isfinite(values)]:
        text = repr(Interval(v, 0))[len("Interval(min="):-len(", max=0)")]
        assert text == np.format_float_positional(v, unique=True, trim="-")


def test_interval_methods():
    unit, up = Interval.unit(), Interval(2, 4)
    assert unit.lerp(0.25) == 0.25 and up.lerp(-1) == 0.0 and up.lerp(1.5) == 5.0
    # two rounded f32 steps, s * (max - min) + min
    a = Interval(0.1, 0.7)
    assert a.lerp(0.3) == float(f32(f32(0.3) * (f32(0.7) - f32(0.1))) + f32(0.1))
    assert Interval(3, 1).span() == -2.0 and Interval.all().span() == INF
    assert (unit.clamp(-3), unit.clamp(7), unit.clamp(0.5)) == (0.0, 1.0, 0.5)
    assert math.isnan(unit.clamp(NAN))
    assert unit.contains(0) and unit.contains(1) and not unit.contains(NAN) and not Interval(3, 1).contains(2)
    # t is narrowed before the comparison: 1 + 2^-30 rounds onto the bound
    assert unit.contains(1 + 2**-30) and not unit.contains(1 + 2**-20)
    assert not Interval(NAN, 1).contains(0.5)
    assert unit.is_finite() and not Interval.all().is_finite() and not Interval(0, NAN).is_finite()


@pytest.mark.parametrize("interval", [Interval(3, 1), Interval(NAN, 1), Interval(0, NAN)])
def test_clamp_needs_an_ordered_interval(interval):
    with pytest.raises(ValueError, match="^clamp needs an interval with min <= max and no NaN bound$"):
        interval.clamp(0.5)
    with pytest.raises(TypeError) as info:  # t is converted first
        interval.clamp("x")
    assert notes(info.value) == ["while processing 't'"]


def test_abs_diff_eq():
    i = Interval(0, 1)
    assert i == i and i != Interval(0, 1) and i.abs_diff_eq(Interval(0, 1), 0)
    assert hash(i) == object.__hash__(i)
    assert i.abs_diff_eq(SimpleNamespace(min=0.05, max=1), 0.1) and not i.abs_diff_eq(SimpleNamespace(min=0.05, max=1), 0.01)
    assert not Interval(NAN, 1).abs_diff_eq(Interval(NAN, 1), INF) and not i.abs_diff_eq(i, NAN)
    n = Nearest(0.5, (1, 2, 3), 4)
    assert n.abs_diff_eq(SimpleNamespace(t=0.5, point=[1, 2, 3.25], dist_sq=4), 0.25)
    assert not n.abs_diff_eq(SimpleNamespace(t=0.5, point=[1, 2, 3.25], dist_sq=4), 0.125)
    assert n.abs_diff_eq(n, 0) and not n.abs_diff_eq(Nearest(0.5, (1, 2, 3), NAN), INF)
    for obj, rhs, missing in [(i, (0, 1), "min"), (i, SimpleNamespace(min=0), "max"),
                              (n, SimpleNamespace(t=0, dist_sq=0), "point")]:
        with pytest.raises(AttributeError, match=missing) as info:
            obj.abs_diff_eq(rhs, 0.1)
        assert notes(info.value) == ["while processing 'rhs'"]
    with pytest.raises(TypeError) as info:
        n.abs_diff_eq(SimpleNamespace(t="x", point=(0, 0, 0), dist_sq=0), 0.1)
    assert notes(info.value) == ["while processing 'rhs'"]
    with pytest.raises(TypeError) as info:
        n.abs_diff_eq(n, "m")
    assert notes(info.value) == ["while processing 'max_abs_diff'"]


def test_dataclass_lookalikes():
    assert vars(Nearest(0.5, (1, 2, 3), 4)) == {"t": 0.5, "point": Vec3(1, 2, 3), "dist_sq": 4.0}
    assert dataclasses.astuple(Interval(1, 2)) == (1.0, 2.0)
    r = dataclasses.replace(Interval(1, 2), max=5)
    assert type(r) is Interval and (r.min, r.max) == (1.0, 5.0)
    with pytest.raises(AttributeError):
        Interval(1, 2).min = 3


def test_signatures():
    assert Nearest.__text_signature__ == "(t=None, point=None, dist_sq=None, *, __pickle_state__=None)"
    assert Interval.__text_signature__ == "(min=None, max=None, *, __pickle_state__=None)"
    assert Interval.lerp.__text_signature__ == "($self, s)" and Nearest.distance.__text_signature__ == "($self)"
    assert Nearest.abs_diff_eq.__text_signature__ == "($self, rhs, max_abs_diff)"


def test_f32_narrowing_of_arguments():
    big = struct.unpack(">d", bytes.fromhex("47f0000000000000"))[0]  # 2^128, beyond the f32 range
    assert Interval(big, -big).min == INF and Interval(big, -big).max == -INF
    assert Interval(0, 1).lerp(big) == INF
