"""Cross-checks the text codecs against the interpreter and NumPy.

Run with PYTHONHASHSEED=0, so that the interpreter's bytes hash is SipHash-1-3 with a zero key.
Usage: crosscheck.py <path of the probe executable>
"""
import json
import os
import random
import struct
import subprocess
import sys

import numpy as np

rng = random.Random(1215)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_probe(lines):
    out = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout.splitlines()
    assert len(out) == len(lines), (len(out), len(lines))
    return out


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def check_hashes():
    assert sys.hash_info.algorithm == "siphash13" and sys.hash_info.cutoff == 0
    assert os.environ.get("PYTHONHASHSEED") == "0"
    # The empty bytes object hashes to 0 by special case, so lengths start at 1.
    messages = [bytes(rng.getrandbits(8) for _ in range(n)) for n in range(1, 65) for _ in range(3)]
    messages.append(struct.pack("<3d", 1, 2, 3))
    got = run_probe(["h " + m.hex() for m in messages])
    for m, g in zip(messages, got):
        check(int(g) == hash(m), f"hash of {m.hex()}: {g} != {hash(m)}")


def sample_doubles():
    xs = [double_of(rng.getrandbits(64)) for _ in range(30000)]
    xs += [rng.randint(-10**6, 10**6) / 10**rng.randint(0, 12) for _ in range(5000)]
    xs += [rng.uniform(-1, 1) * 10.0**rng.randint(-30, 30) for _ in range(5000)]
    xs += [float(rng.getrandbits(rng.randint(1, 70))) for _ in range(2000)]
    for p in range(-325, 309):
        t = float(f"1e{p}")
        xs += [t, np.nextafter(t, 0.0), np.nextafter(t, np.inf), -t]
    xs += [0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.1 + 0.2]
    return [float(x) for x in xs if np.isfinite(x)]


def check_number_texts(xs):
    got = run_probe([f"f {bits_of(x):016x}" for x in xs])
    for x, line in zip(xs, got):
        positional, debug, js = line.split("\t")
        check(positional == np.format_float_positional(x, unique=True, trim="-"),
              f"positional {x!r}: {positional}")
        a = abs(x)
        if a >= 1e16 or (0 < a < 1e-4):
            want = np.format_float_scientific(x, unique=True, trim="-", exp_digits=1).replace("e+", "e")
        else:
            want = np.format_float_positional(x, unique=True, trim="0")
        check(debug == want, f"debug {x!r}: {debug} != {want}")
        # The exponent of the first digit picks the JSON layout; Python's repr gives the digits.
        e = int(np.format_float_scientific(a, unique=True).split("e")[1]) if x != 0 else 0
        if -5 <= e <= 15:
            want = np.format_float_positional(x, unique=True, trim="0")
        else:
            want = np.format_float_scientific(x, unique=True, trim="-", exp_digits=1)
        check(js == want, f"json {x!r}: {js} != {want}")
        back = json.loads(js)
        check(bits_of(back) == bits_of(x), f"json.loads({js}) is not {x!r}")


def check_f32_texts():
    bits = [rng.getrandbits(32) for _ in range(30000)]
    bits += [struct.unpack("<I", struct.pack("<f", v))[0]
             for p in range(-45, 39) for v in (float(f"1e{p}"), -float(f"1e{p}"))
             if abs(v) <= 3.4028234663852886e38]
    bits += [0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0x80000000, 0x3DCCCCCD]
    fs = np.array(bits, dtype=np.uint32).view(np.float32)
    got = run_probe([f"g {b:08x}" for b in bits])
    for f, line in zip(fs, got):
        if np.isnan(f):
            want = "NaN"
        elif np.isinf(f):
            want = "inf" if f > 0 else "-inf"
        else:
            want = np.format_float_positional(f, unique=True, trim="-")
        check(line == want, f"f32 positional {f!r}: {line} != {want}")


def check_reader(xs):
    texts = []
    for i in range(0, len(xs) - 4, 4):
        group = xs[i:i + 4]
        style = rng.randrange(4)
        if style == 0:
            parts = [repr(x) for x in group]
        elif style == 1:
            parts = [f"{x:.17e}" for x in group]
        elif style == 2:
            parts = [f"{x:.{rng.randint(1, 40)}g}" for x in group]
        else:  # long significands around the value
            parts = [f"{x:.25e}".replace("e", f"{rng.randint(0, 10**12)}e", 1) for x in group]
        texts.append(" [ " + " ,\n".join(parts) + " ] ")
    texts = [t for t in texts if "inf" not in t]
    got = run_probe(["r 4 " + t.replace("\n", " ") for t in texts])
    for t, line in zip(texts, got):
        want = [bits_of(v) for v in json.loads(t)]
        words = line.split()
        check(words[0] == "ok" and [int(w, 16) for w in words[1:]] == want, f"read {t!r}: {line}")


def main():
    check_hashes()
    xs = sample_doubles()
    check_number_texts(xs)
    check_f32_texts()
    check_reader(xs)
    for f in failures[:40]:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
