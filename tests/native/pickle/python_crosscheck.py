"""Checks the state codec against Python's own pickle module, in both directions.

1. The states our writer makes are read by pickle.loads into the described tuples and
   dictionaries, bit for bit, and pickletools.dis accepts them.
2. States that Python's pickler makes, at every protocol, are read by our reader (through the
   probe executable), and the refusals (globals, recursion, bad shapes) give our errors.

Usage: python_crosscheck.py PROBE WORKDIR
"""

import io
import math
import os
import pickle
import pickletools
import struct
import subprocess
import sys

probe, workdir = sys.argv[1], sys.argv[2]
os.makedirs(workdir, exist_ok=True)
failures = []
checks = 0


def check(cond, what):
    global checks
    checks += 1
    if not cond:
        failures.append(what)


def bits(x):
    return struct.unpack(">Q", struct.pack(">d", x))[0]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# --- 1. our states, read by Python ------------------------------------------------------------

subprocess.run([probe, "write", workdir], check=True)


def load(name):
    with open(os.path.join(workdir, name + ".state"), "rb") as f:
        data = f.read()
    out = io.StringIO()
    pickletools.dis(data, out=out)  # raises on anything malformed
    ops = {op.name for op, _, _ in pickletools.genops(data)}
    allowed = {"PROTO", "MARK", "STOP", "BINFLOAT", "TUPLE", "EMPTY_DICT", "SETITEMS", "EMPTY_LIST",
               "APPENDS", "BINUNICODE", "BININT", "LONG1", "NEWTRUE", "NEWFALSE", "NONE"}
    check(ops <= allowed, f"{name}: opcodes {sorted(ops - allowed)} outside the writer's set")
    return data, pickle.loads(data)


special = [-0.0, struct.unpack(">d", bytes.fromhex("7ff8000000000123"))[0], math.inf, -math.inf,
           struct.unpack(">d", bytes.fromhex("fff8000000000000"))[0], 0.1, 5e-324]


def sample(n):
    return [special[k] if k < len(special) else k + 0.5 for k in range(n)]


for name, n in [("vec2", 2), ("vec3", 3), ("vec4", 4), ("quat", 4), ("mat3", 9), ("mat4", 16),
                ("affine3", 12)]:
    data, value = load(name)
    check(len(data) == 5 + 9 * n, f"{name}: {len(data)} bytes")
    check(type(value) is tuple and len(value) == n, f"{name}: {value!r}")
    check([bits(v) for v in value] == [bits(v) for v in sample(n)], f"{name}: component bits differ")

data, value = load("sphere")
check(len(data) == 66, f"sphere: {len(data)} bytes")
check(value == {"center": (1.0, 2.0, 3.0), "radius": f32(0.1)}, f"sphere: {value!r}")
check(list(value) == ["center", "radius"], "sphere: key order")

_, value = load("kinds")
expected = {
    "flag": True,
    "index": 2**31,
    "len": 2**63 - 1,
    "point": (1.0, -2.0, f32(0.1)),
    "values": [i * 0.25 for i in range(1001)],
    "rows": [[1.5] * 1000, [], [3.0]],
    "plane": ((0.0, 0.0, 1.0), 0.5),
    "range": (-1.0, 1.0),
    "corners": [(0.0, 0.0, 0.0), (1.0, 1.0, 1.0)],
    "extra": None,
    "sphere": {"center": (4.0, 5.0, 6.0), "radius": 7.0},
}
check(value == expected, f"kinds: {value!r:.300}")
check(list(value) == list(expected), "kinds: key order")
check(type(value["corners"]) is list and type(value["range"]) is tuple, "kinds: fixed-length layouts")

# --- 2. Python's states, read by us -----------------------------------------------------------

cases = []  # (kind, pickle bytes, expected line or prefix, description)


def want(kind, obj, expected, protocols=range(0, 6), what=None):
    for p in protocols:
        cases.append((kind, pickle.dumps(obj, protocol=p), expected, f"{what or repr(obj)[:60]} @{p}"))


def ok(*values):
    return "ok " + " ".join(f"{bits(float(v)):016x}" for v in values)


def ok32(*values):
    return "ok " + " ".join(f"{bits(f32(float(v))):016x}" for v in values)


dec = "error pickle decode failed: decoding error: "
ev = "error pickle decode failed: eval error at offset "

want("vec3", (1.0, 2.0, 3.0), ok(1, 2, 3))
want("vec3", [1, 2, 3], ok(1, 2, 3))
want("vec3", (1.0, 2.0, 3.0, 4.0), ok(1, 2, 3))
want("vec2", (-0.0, math.nan), "ok 8000000000000000 7ff8000000000000")
want("vec4", (math.inf, -math.inf, 2**53 + 1, -(2**63)), ok(math.inf, -math.inf, float(2**53 + 1), -(2.0**63)))
want("mat4", tuple(float(i) for i in range(16)), ok(*range(16)))
want("vec3", (1.0, 2.0), dec + "invalid length 2, expected a sequence of 3 f64 values")
want("quat", {"x": 1.0}, dec + "invalid type: map, expected a sequence of 4 f64 values")
want("vec3", (True, 0.0, 0.0), dec + "invalid type: boolean `true`, expected f64")
want("vec2", (2**64, 0.0), dec + "invalid value: integer too large")
want("mat3", ((1.0, 2.0, 3.0),) * 3, dec + "invalid type: sequence, expected f64")
want("vec3", "abc", dec + 'invalid type: string "abc", expected a sequence of 3 f64 values')
want("vec3", None, dec + "invalid type: unit value, expected a sequence of 3 f64 values")
want("vec2", frozenset([5.0]) | {5.0}, dec + "invalid length 1, expected a sequence of 2 f64 values",
     protocols=[4, 5])
loop = []
loop.append(loop)
want("vec3", loop, dec + "recursive structure found", what="list holding itself")
shared = (1.0, 2.0, 3.0)
want("vec3", [shared, shared], dec + "invalid type: sequence, expected f64", what="shared tuple")

want("sphere", {"center": (1.0, 2.0, 3.0), "radius": 0.5}, ok32(1, 2, 3, 0.5))
want("sphere", {"radius": 1, "center": [1, 2, 3]}, ok32(1, 2, 3, 1))
want("sphere", ((1.0, 2.0, 3.0), 0.1), ok32(1, 2, 3, 0.1))
want("sphere", [[1, 2, 3], 1, "extra"], ok32(1, 2, 3, 1))
want("sphere", {"center": (0, 0, 0), "radius": 1.0, "colour": "red"}, ok32(0, 0, 0, 1))
want("sphere", (shared, 1.0, shared), ok32(1, 2, 3, 1), what="shared point")
want("sphere", {b"center": (1.0, 2.0, 3.0), b"radius": 0.5}, ok32(1, 2, 3, 0.5), protocols=[3, 4, 5])
# Below protocol 3 Python pickles bytes through a call of _codecs.encode, which is refused.
want("sphere", {b"center": (1.0, 2.0, 3.0), b"radius": 0.5}, "unsupported global: _codecs.encode",
     protocols=[0, 1, 2])
want("sphere", {"center": (0.0, 0.0, 0.0)}, dec + "missing field `radius`")
want("sphere", {"center": (0.0, 0.0), "radius": 1.0}, dec + "invalid length 2, expected a sequence of 3 f32 values")
want("sphere", {0: (0, 0, 0), 1: 1.0}, dec + "invalid type: integer `0`, expected field identifier")
want("sphere", {"Center": (0, 0, 0), "radius": 1.0}, dec + "missing field `center`")
want("sphere", {"radius": 1.0, b"radius": 2.0}, dec + "duplicate field `radius`", protocols=[3, 4, 5])
want("sphere", ((0.0, 0.0, 0.0),), dec + "invalid length 1, expected struct Sphere with 2 elements")
want("sphere", 1.0, dec + "invalid type: floating point `1.0`, expected struct Sphere")
want("sphere", {"center": (0, 0, 0), "radius": 2**70}, dec + "invalid value: integer too large")
want("sphere", {"center": (0, 0, 0), "radius": True}, dec + "invalid type: boolean `true`, expected f32")
skipped = []
skipped.append(skipped)
want("sphere", {"center": (0, 0, 0), "radius": 1.0, "x": skipped}, dec + "recursive structure found",
     what="self-containing skipped value")
import collections  # noqa: E402

want("sphere", collections.OrderedDict(center=(0, 0, 0), radius=1.0),
     "unsupported global: collections.OrderedDict")
want("sphere", {"center": (0, 0, 0), "radius": 1.0, "x": {1, 2}}, "unsupported global: __builtin__.set",
     protocols=[0, 1, 2])
want("sphere", {"center": (0, 0, 0), "radius": 1.0, "x": {1, 2}}, "unsupported global: builtins.set",
     protocols=[3])
want("sphere", {"center": (0, 0, 0), "radius": 1.0, "x": {1, 2}}, ok32(0, 0, 0, 1), protocols=[4, 5])
want("sphere", {"center": (0, 0, 0), "radius": 1.0, "x": math.sqrt}, dec + "unresolved global reference")

by_kind = {}
for i, (kind, data, expected, what) in enumerate(cases):
    path = os.path.join(workdir, f"py{i}.pickle")
    with open(path, "wb") as f:
        f.write(data)
    by_kind.setdefault(kind, []).append((path, expected, what))

for kind, entries in by_kind.items():
    out = subprocess.run([probe, "read", kind] + [p for p, _, _ in entries], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    check(len(out) == len(entries), f"{kind}: {len(out)} lines for {len(entries)} files")
    for line, (_, expected, what) in zip(out, entries):
        if expected.startswith("ok") or expected.startswith("error"):
            check(line == expected, f"{kind} {what}: got {line!r}, want {expected!r}")
        else:
            check(line.startswith(ev) and line.endswith(expected), f"{kind} {what}: got {line!r}, want {expected!r}")

for f in failures:
    print("FAIL:", f)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
