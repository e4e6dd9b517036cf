"""The NumPy reference of examples/shape_gaps.py, which the arm scene and the collider benchmark
trust: each gap against one shape sampled densely (SciPy's rotations pose them). Apart, a gap is
positive and at most the least distance of the samples, and the gaps that are distances come
within the samples' spacing of it; touching (a sample inside), a gap is at most 0."""
import pathlib
import sys

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples"))
import shape_gaps as gaps  # noqa: E402

F = np.float32
ALONG = np.linspace(0, 1, 2001)[:, None]
GRID = np.stack(np.meshgrid(*[np.linspace(-1, 1, 21)] * 3, indexing="ij"), -1).reshape(-1, 3)


def box(rng, upright=False):
    axes = Rotation.from_euler("z", rng.uniform(0, np.pi)).as_matrix().T if upright else Rotation.random(
        random_state=rng).as_matrix().T
    return rng.uniform(-1, 1, 3).astype(F), axes.astype(F), rng.uniform(0.1, 0.5, 3).astype(F)


def segment(rng, scale=0.8):
    a = rng.uniform(-0.8, 0.8, 3)
    return a.astype(F), (a + rng.normal(0, scale, 3)).astype(F)


def upright_cylinder(rng):
    base = rng.uniform(-0.6, 0.6, 3).astype(F)
    height, radius = F(rng.uniform(0.2, 0.8)), F(rng.uniform(0.1, 0.4))
    return base, height, radius, (base + np.array([0, 0, height])).astype(F)


def segment_box(rng):
    (a, b), (c, ax, h) = segment(rng), box(rng)
    samples = gaps.box_sd(a + ALONG * (b - a), c, ax, h)
    return gaps.segment_box_gap(a, b, c, ax, h), samples.min(), np.linalg.norm(b - a) / 2000, True


def segment_segment(rng):
    (a, b), (c, d) = segment(rng), segment(rng, rng.choice([0.0, 0.8]))
    s = np.linspace(0, 1, 201)[:, None]
    near = np.linalg.norm((a + s * (b - a))[:, None] - (c + s * (d - c))[None], axis=-1).min()
    return gaps.segment_segment_distance(a, b, c, d), near, (np.linalg.norm(b - a) + np.linalg.norm(d - c)) / 200, True


def segment_cylinder(rng):
    (a, b), (base, _, radius, top) = segment(rng), upright_cylinder(rng)
    sd = lambda x: gaps.cylinder_sd(x, base, top, radius)  # noqa: E731
    return gaps.segment_min(sd, a, b), sd((a + ALONG * (b - a)).astype(F)).min(), 2e-3, True


def box_box(rng):
    (c1, ax1, h1), (c2, ax2, h2) = box(rng), box(rng)
    samples = gaps.box_sd((c1 + (GRID * h1) @ ax1).astype(F), c2, ax2, h2)
    return gaps.box_box_gap(c1, ax1, h1, c2, ax2, h2), samples.min(), np.linalg.norm(h1) / 10, False


def upright_box_cylinder(rng):
    (c, ax, h), (base, height, radius, top) = box(rng, upright=True), upright_cylinder(rng)
    samples = gaps.cylinder_sd((c + (GRID * h) @ ax).astype(F), base, top, radius)
    return gaps.upright_box_cylinder_gap(c, ax, h, base, height, radius), samples.min(), np.linalg.norm(h) / 10, False


def upright_cylinders(rng):
    (b1, h1, r1, t1), (b2, h2, r2, t2) = upright_cylinder(rng), upright_cylinder(rng)
    ring = np.linspace(0, 2 * np.pi, 180, endpoint=False)
    disc = (np.stack([np.cos(ring), np.sin(ring), 0 * ring], -1)[None] * np.linspace(0, 1, 11)[:, None, None]) * r1
    samples = (b1 + disc.reshape(-1, 3)[None] + np.linspace(0, 1, 11)[:, None, None] * (t1 - b1)).reshape(-1, 3)
    step = r1 / 10 + r1 * np.pi / 180 + h1 / 20
    return (gaps.upright_cylinders_gap(b1, h1, r1, b2, h2, r2), gaps.cylinder_sd(samples.astype(F), b2, t2, r2).min(),
            step, False)


@pytest.mark.parametrize("case", [segment_box, segment_segment, segment_cylinder, box_box, upright_box_cylinder,
                                  upright_cylinders])
def test_gap_against_dense_samples(case):
    rng = np.random.default_rng(7)
    apart = together = 0
    for _ in range(300):
        gap, sampled, spacing, distance = case(rng)
        gap, sampled = float(gap), float(sampled)
        if sampled > 0:
            assert gap <= sampled + 1e-5, (gap, sampled)
            if distance:
                assert gap >= sampled - spacing - 1e-5, (gap, sampled, spacing)
        if sampled > spacing + 1e-5:
            assert gap > 0, (gap, sampled)
            apart += 1
        elif sampled <= 0:
            assert gap <= 0, (gap, sampled)
            together += 1
    assert apart > 20 and (together > 10 or case is segment_segment), (apart, together)


def test_box_against_cylinder_of_any_pose():
    rng = np.random.default_rng(8)
    seen = set()
    for _ in range(300):
        (c, ax, h), (a, b) = box(rng), segment(rng, 0.6)
        radius = F(rng.uniform(0.05, 0.3))
        sd = gaps.cylinder_sd((c + (GRID * h) @ ax).astype(F), a, b, radius).min()
        touch = gaps.box_cylinder_touch(c, ax, h, a, b, radius)
        if sd <= 0:
            assert touch
        elif sd > np.linalg.norm(h) / 10:
            assert not touch
        seen.add(touch)
    assert seen == {True, False}
