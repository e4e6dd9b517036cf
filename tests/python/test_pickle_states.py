"""Pickle states of the value classes: byte layouts, independent readers, and untrusted states."""
import io
import math
import pickle
import pickletools
import struct

import pytest

from conftest import needs_failing_allocation
from kelvanor import Affine3, Mat3, Mat4, Quat, Vec2, Vec3, Vec4

VALUES = [1.5, -0.0, math.inf, -math.inf, 5e-324, 0.1, -2.0, 1e300]
NAN_PAYLOAD = struct.unpack(">d", bytes.fromhex("7ff8000000000123"))[0]


def comps(n):
    return ([NAN_PAYLOAD] + VALUES * 2)[:n]


CASES = [
    (Vec2, 2, lambda c: Vec2(*c)),
    (Vec3, 3, lambda c: Vec3(*c)),
    (Vec4, 4, lambda c: Vec4(*c)),
    (Quat, 4, lambda c: Quat(*c)),
    (Mat3, 9, lambda c: Mat3.from_cols_array(c)),
    (Mat4, 16, lambda c: Mat4.from_cols_array(c)),
    (Affine3, 12, lambda c: Affine3.from_cols_array(c)),
]


def state_of(obj):
    args, kwargs = obj.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    return kwargs["__pickle_state__"]


def raw(values):
    return [struct.pack(">d", v) for v in values]


@pytest.mark.parametrize("cls, n, make", CASES)
def test_state_layout(cls, n, make):
    values = comps(n)
    state = state_of(make(values))
    expected = b"\x80\x03(" + b"".join(b"G" + b for b in raw(values)) + b"t."
    assert state == expected and len(state) == 5 + 9 * n
    # Python's own unpickler reads the same tuple, bit for bit
    assert raw(pickle.loads(state)) == raw(values)
    pickletools.dis(state, out=io.StringIO())


@pytest.mark.parametrize("cls, n, make", CASES)
def test_round_trips_for_every_protocol(cls, n, make):
    obj = make(comps(n))
    for protocol in range(2, 6):
        back = pickle.loads(pickle.dumps(obj, protocol=protocol))
        assert type(back) is cls and state_of(back) == state_of(obj)
    state = state_of(obj)
    for form in (bytearray(state), list(state), memoryview(state)):
        assert state_of(cls(__pickle_state__=form)) == state


def test_states_from_pythons_pickler():
    for protocol in range(0, 6):
        for value in [(1, 2, 3), [1.0, 2.0, 3.0], (1.0, 2.0, 3.0, 4.0)]:
            assert Vec3(__pickle_state__=pickle.dumps(value, protocol=protocol)) == Vec3(1, 2, 3)
    assert Quat(__pickle_state__=pickle.dumps((0.0, 0.0, 0.0, 2.0))) == Quat(0, 0, 0, 2)
    assert math.isnan(Vec3(__pickle_state__=pickle.dumps((math.nan, 0.0, 0.0))).x)
    assert Quat(__pickle_state__=None) == Quat.IDENTITY and Vec4(__pickle_state__=None) == Vec4()


def opcodes(*parts):
    return b"\x80\x03" + b"".join(parts) + b"."


VEC3 = state_of(Vec3(1, 2, 3))
ERRORS = [
    (Vec3, b"", "eval error at offset 0: EOF while parsing"),
    (Vec3, b"P", "eval error at offset 1: unsupported opcode 'P'"),
    (Vec3, VEC3 + b"\x00", "eval error at offset 32: trailing bytes found"),
    (Vec3, pickle.dumps((1.0, 2.0)), "decoding error: invalid length 2, expected a sequence of 3 f64 values"),
    (Quat, pickle.dumps({"x": 1}), "decoding error: invalid type: map, expected a sequence of 4 f64 values"),
    (Vec3, pickle.dumps((True, 0.0, 0.0)), "decoding error: invalid type: boolean `true`, expected f64"),
    (Vec3, pickle.dumps((2**64, 0.0, 0.0)), "decoding error: invalid value: integer too large"),
    (Mat3, pickle.dumps(((1.0,) * 3,) * 3), "decoding error: invalid type: sequence, expected f64"),
    (Mat3, pickle.dumps((1.0,) * 8), "decoding error: invalid length 8, expected a sequence of 9 f64values"),
    (Mat4, pickle.dumps((1.0,) * 15), "decoding error: invalid length 15, expected a sequence of 16 f64values"),
    (Affine3, pickle.dumps((1.0,) * 11), "decoding error: invalid length 11, expected a sequence of 12 f64values"),
    # globals and calls are never resolved or made
    (Vec3, pickle.dumps(complex(1, 2)), None),
    (Vec3, opcodes(b"cos\nsystem\n", b"(Vecho\nt", b"R"), None),
    (Vec3, opcodes(b"\x8c\x08builtins\x94\x8c\x04eval\x94\x93"), None),
    # huge length prefixes, deep nesting, memo bombs
    (Vec3, opcodes(b"X\xff\xff\xff\x7f"), None),
    (Vec3, opcodes(b"B\xff\xff\xff\xff"), None),
    (Vec3, opcodes(b"\x8d" + b"\xff" * 8), None),
    (Vec3, b"\x80\x03" + b"(" * 100_000 + b".", None),
    (Vec3, b"\x80\x03" + b"]" * 50_000 + b"e" * 49_999 + b".", None),
    (Vec3, opcodes(b"]q\x00" + b"h\x00" * 10 + b"t"), None),
    # a list of 30 references to one float, referenced 1000 times again: shared, not multiplied
    (Vec3, opcodes(b"(G\x3f\xf0" + b"\x00" * 6, b"q\x00", b"h\x00" * 30, b"l", b"q\x01", b"(",
                   b"h\x01" * 1000, b"t"), None),
]


@pytest.mark.parametrize("cls, state, text", ERRORS)
def test_untrusted_states_fail_cleanly(cls, state, text):
    with pytest.raises(ValueError) as info:
        cls(__pickle_state__=state)
    message = str(info.value)
    assert message.startswith("pickle decode failed: ")
    if text:
        assert message == "pickle decode failed: " + text


def test_every_truncation_of_a_state_fails():
    for cls, n, make in CASES:
        state = state_of(make(comps(n)))
        for cut in range(len(state)):
            with pytest.raises(ValueError, match="^pickle decode failed: eval error at offset "):
                cls(__pickle_state__=state[:cut])


@needs_failing_allocation
def test_a_bytearray_state_too_large_to_copy_raises_memory_error_and_leaves_it_unlocked(run_python):
    # The copy of a bytearray state is made under the bytearray's own lock: when it cannot be
    # allocated, the call raises MemoryError and the lock is let go, so that another thread can
    # still change the bytearray and a later state decodes.
    out = run_python("""
        import resource, threading
        import kelvanor as k
        good = k.Sphere((1, 2, 3), 4).__getnewargs_ex__()[1]["__pickle_state__"]
        state = bytearray(200 << 20)
        with open("/proc/self/status") as f:
            vm = next(int(l.split()[1]) * 1024 for l in f if l.startswith("VmSize"))
        resource.setrlimit(resource.RLIMIT_AS, (vm + (100 << 20), resource.RLIM_INFINITY))
        try:
            k.Sphere(__pickle_state__=state)
            outcome = "decoded"
        except MemoryError:
            outcome = "MemoryError"
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        other = threading.Thread(target=lambda: state.append(1), daemon=True)
        other.start()
        other.join(60)
        print(outcome, not other.is_alive(), len(state) == (200 << 20) + 1,
              k.Sphere(__pickle_state__=bytearray(good)).radius)
    """)
    assert out.split() == ["MemoryError", "True", "True", "4.0"]
