"""Pointcloud builds against the states of a build known to be right.

Each case is a cloud made from integer hashes (so that it is the same on any machine and NumPy)
or the arm scene's camera cloud, and the SHA-256 of its pickle state, which holds the whole
search tree: split values, leaf boxes, row offsets and every afforded row, bit for bit. The
clouds have ties on every axis (grids, quantized depths, duplicate points), points on a line,
sizes on both sides of a power of two, and ranges from every leaf alone to every point.

`python test_pointcloud_builds.py` prints the hashes of the module it imports.
"""
import hashlib
import pathlib
import sys

import numpy as np
import pytest

import kelvanor as k

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples"))
import arm_scene as scene  # noqa: E402


def unit(n, seed):
    """n floats in [0, 1) from a mixed 64-bit counter."""
    with np.errstate(over="ignore"):
        x = (np.arange(n, dtype=np.uint64) + np.uint64(seed)) * np.uint64(0x9E3779B97F4A7C15)
        x ^= x >> np.uint64(31)
        x *= np.uint64(0xBF58476D1CE4E5B9)
        x ^= x >> np.uint64(29)
    return (x >> np.uint64(11)).astype(np.float64) / float(1 << 53)


def uniform(n, seed=1):
    return np.stack([unit(n, seed), unit(n, seed + n), unit(n, seed + 2 * n)], axis=1)


def grid(n, step):
    """Uniform points rounded to a grid: equal coordinates on every axis, many points twice."""
    return np.round(uniform(n, 7) / step) * step


def depth_sheet(width, height):
    """A depth image of a tilted plane, depths rounded to millimetres, back-projected."""
    u, v = np.meshgrid(np.arange(width) + 0.5, np.arange(height) + 0.5)
    z = np.round((1.0 + 0.002 * u + 0.001 * v) * 1000) / 1000
    return np.stack([(u - width / 2) / 300 * z, (v - height / 2) / 300 * z, z], axis=-1).reshape(-1, 3)


def clusters(n):
    """Four tight clusters, one point in eight repeated."""
    c = np.repeat(np.arange(4), n // 4)[:, None] * 0.5
    points = c + 0.02 * (uniform(n, 3) - 0.5)
    points[::8] = points[1::8][: len(points[::8])]
    return points


def line(n):
    return np.stack([np.arange(n) * 0.1, np.zeros(n), np.zeros(n)], axis=1)


def camera():
    cam, radius, r_range = scene.camera_scan(np.random.default_rng(scene.SEED))
    return cam, radius, r_range


def spacing(n):
    return n ** (-1.0 / 3.0)


INF = float("inf")

# (name, points, point_radius, r_range, SHA-256 of the state)
CASES = [
    ("uniform 16000 (0, s)", lambda: uniform(16000), 0.0, (0.0, spacing(16000)),
     "77b6aa4f57539a0566d822c7b7b30ae91b0437d110e9c7355e577f62fb207bff"),
    ("uniform 100000 (0, s)", lambda: uniform(100000), 0.0, (0.0, spacing(100000)),
     "a57139eec403bb8ba055c306aeec07f12f5d7e10dae4ad4aa71784b12e2d80c8"),
    ("uniform 8000 (0.5 s, 2 s)", lambda: uniform(8000, 5), 0.01, (0.5 * spacing(8000), 2 * spacing(8000)),
     "6069d9aaf30825c8628ccc61148d6ae3f4125e75355d533ec63ced64fc4edd24"),
    ("uniform 32768 (0, s)", lambda: uniform(32768, 9), 0.0, (0.0, spacing(32768)),
     "5052d18b43dae840e10f3d6f5000bc1bbae935f60328c378b6db56f6b0247272"),
    ("uniform 1000 (0, inf)", lambda: uniform(1000, 11), 0.0, (0.0, INF),
     "e0a707edb9830c095d24292692b35cb5ad25ca893f32d70442570de425a477aa"),
    ("uniform 17 (0, 0.4)", lambda: uniform(17, 13), 0.0, (0.0, 0.4),
     "98f1a83632b9ecbce001d2dd161dc7849b13e6f51333d9ffb5879b211925475b"),
    ("uniform 3000 (0.2, 0.25)", lambda: uniform(3000, 15), 0.0, (0.2, 0.25),
     "ddd183bfa6251ac4521e3b0d9ae266259a0847b1fde69beb182384fb3b71ec33"),
    ("grid 30000 (0, 0.03)", lambda: grid(30000, 0.02), 0.0, (0.0, 0.03),
     "efd4c801f208e8fdf05a2fd14ec61d7d1175dc8d6607cc68b0ad8fbe482c68a8"),
    ("grid 5000 (0.01, 0.1)", lambda: grid(5000, 0.125), 0.0, (0.01, 0.1),
     "a163b2b2a0bd871301d89bb7ae74053b245cc0d4f57a9e8c22c2de721da386ff"),
    ("depth sheet 120x90 (0, 0.01)", lambda: depth_sheet(120, 90), 0.005, (0.0, 0.01),
     "79fb40e67cb85768c916d2cf849b459b45bc90ede602ed44ea53cdf9bb2bb0e5"),
    ("clusters 8000 (0, 0.002)", lambda: clusters(8000), 0.0, (0.0, 0.002),
     "dd78c6d522664c274950483e99f77583d6b864f77a78aabfe3158f882426083b"),
    ("line 2000 (0, 0.25)", lambda: line(2000), 0.0, (0.0, 0.25),
     "81360adb9d9655d6d09bc69c4f53bccb793b28175d1a40303c33945510e2f862"),
]


def state_hash(points, point_radius, r_range):
    cloud = k.Pointcloud.from_numpy(points, point_radius, r_range)
    return hashlib.sha256(cloud.__getnewargs_ex__()[1]["__pickle_state__"]).hexdigest()


@pytest.mark.parametrize("name, points, point_radius, r_range, expected", CASES, ids=[c[0] for c in CASES])
def test_a_build_makes_the_known_tree(name, points, point_radius, r_range, expected):
    assert state_hash(points(), point_radius, r_range) == expected


def test_the_arm_scenes_camera_cloud_makes_the_known_tree():
    cam, radius, r_range = camera()
    assert state_hash(cam, radius, r_range) == "8ac98ccfdc3dd57bb7215d932e9172e73af8e3d44a40038a42fe915a916d7c00"


if __name__ == "__main__":
    for name, points, point_radius, r_range, _ in CASES:
        print(f"{name:32} {state_hash(points(), point_radius, r_range)}")
    print(f"{'camera':32} {state_hash(*camera())}")
