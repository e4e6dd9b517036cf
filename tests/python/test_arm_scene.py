"""The arm scene of examples/: its arm is the chain of joint rotations, its cover of the motion
between two steps holds every point of that motion, and its answers agree with NumPy and with
the motion sampled densely."""
import pathlib
import sys

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "examples"))
import arm_scene as scene  # noqa: E402

import kelvanor as k  # noqa: E402

SIGNS = np.array([(x, y, z) for x in (-1, 0, 1) for y in (-1, 0, 1) for z in (-1, 0, 1)], dtype=float)


def chain(q):
    """The joint frames as 4x4 matrices in f64 from SciPy's rotations, for poses q of shape (n, 6)."""
    t, frames = np.broadcast_to(np.eye(4), (len(q), 4, 4)), []
    for j, (axis, offset) in enumerate(zip(scene.JOINT_AXES, scene.JOINT_OFFSETS)):
        step = np.broadcast_to(np.eye(4), (len(q), 4, 4)).copy()
        step[:, :3, :3] = Rotation.from_rotvec(np.outer(q[:, j], axis)).as_matrix()
        step[:, :3, 3] = offset
        t = t @ step
        frames.append(t)
    return frames


def body_samples(q):
    """Per piece, for poses q of shape (n, 6): its reference points (n, 3) and sample points
    (n, m, 3): 17 along a link's axis; the gripper's corners, edge and face middles and centre."""
    frames = chain(np.atleast_2d(q))
    ends = [f[:, :3, 3] for f in frames] + [frames[-1][:, :3, :3] @ scene.FLANGE + frames[-1][:, :3, 3]]
    along = np.linspace(0, 1, 17)[None, :, None]
    out = [((ends[i] + ends[i + 1]) / 2, ends[i][:, None] + along * (ends[i + 1] - ends[i])[:, None])
           for i in range(6)]
    rot, at = frames[-1][:, :3, :3], frames[-1][:, :3, 3]
    centre = rot @ scene.GRIPPER_CENTER + at
    out.append((centre, centre[:, None] + (SIGNS * scene.GRIPPER_HALF) @ rot.transpose(0, 2, 1)))
    return out


def motions():
    """Joint steps of three sizes from random poses, and every step of the scene's path."""
    rng = np.random.default_rng(5)
    for scale in (0.02, 0.3, 1.5):
        for _ in range(80):
            yield rng.uniform(-np.pi, np.pi, 6), rng.normal(0, scale, 6)
    qs = scene.path()
    for a, b in zip(qs, qs[1:]):
        yield a, b - a
    yield np.zeros(6), np.array([0.8, 0, 0, 0, 0, 0])  # stretched out level, turning about the column


def test_pieces_follow_the_chain_of_rotations():
    rng = np.random.default_rng(3)
    for _ in range(20):
        q = rng.uniform(-np.pi, np.pi, 6)
        pieces, samples = scene.arm_pieces(q), body_samples(q)
        for link, (_, points) in zip(pieces[:6], samples[:6]):
            np.testing.assert_allclose([tuple(link.p1), tuple(link.p2)], points[0, [0, -1]], atol=1e-6)
        gripper = pieces[6]
        corners = np.array(tuple(gripper.center)) + (SIGNS * tuple(gripper.half_extents)) @ np.array(
            [tuple(a) for a in gripper.axes])
        np.testing.assert_allclose(corners, samples[6][1][0], atol=1e-6)


def test_the_stray_bound_holds_the_motion_sampled_densely():
    """|x(s) - x(0) - s (m(1) - m(0))| <= delta for every sampled point x of every piece, and the
    reference point m strays from its chord by at most A / 8."""
    k_terms = scene.chain_terms()[0]
    worst, worst_chord = np.zeros(7), np.zeros(7)
    times = np.linspace(0, 1, 129)
    for q0, dq in motions():
        delta = scene.stray_bounds(dq) - scene.ROUNDING
        chord_bound = (k_terms @ np.abs(dq)) @ np.abs(dq) / 8
        moving = body_samples(q0 + times[:, None] * dq)
        for i, (centre, points) in enumerate(moving):
            move = centre[-1] - centre[0]
            stray = np.linalg.norm(points - (points[0] + times[:, None, None] * move), axis=-1).max()
            chord = np.linalg.norm(centre - (centre[0] + times[:, None] * move), axis=-1).max()
            assert stray <= delta[i] + 1e-12, (q0, dq, scene.PIECE_NAMES[i], stray, delta[i])
            assert chord <= chord_bound[i] + 1e-12, (q0, dq, scene.PIECE_NAMES[i], chord, chord_bound[i])
            if delta[i] > 0:
                worst[i] = max(worst[i], stray / delta[i])
            if chord_bound[i] > 0:
                worst_chord[i] = max(worst_chord[i], chord / chord_bound[i])
    # The column spins about its own axis; every other piece comes near its bound somewhere.
    assert worst[0] == 0 and (worst[1:] > 0.5).all(), worst
    assert worst_chord[6] > 0.5, worst_chord


@pytest.fixture(scope="module")
def walk():
    env = scene.build_scene(np.random.default_rng(scene.SEED))[0]
    qs = scene.path()
    return env, qs, [scene.arm_pieces(q) for q in qs]


def test_the_covers_flag_every_contact_between_the_steps(walk):
    """Poses sampled between two steps that touch the environment lie in a flagged cover, and the
    thin post is touched only between steps."""
    env, qs, poses = walk
    between_only = 0
    for i in range(len(qs) - 1):
        cover = [s for piece in scene.swept_pieces(poses[i], poses[i + 1], qs[i + 1] - qs[i]) for s in piece]
        flagged = env.collides_other(k.Collider.from_any(cover))
        inside = [scene.arm_pieces(qs[i] + s * (qs[i + 1] - qs[i])) for s in np.linspace(0, 1, 12)[1:-1]]
        touched = [env.collides_other(k.Collider.from_any(p)) for p in inside]
        assert flagged or not any(touched), i
        ends = [env.collides_other(k.Collider.from_any(p)) for p in (poses[i], poses[i + 1])]
        if any(touched) and not any(ends):
            between_only += 1
            assert any(piece.collides(scene.POST) for pose in inside for piece in pose)
    assert between_only >= 1


def test_the_run_agrees_with_numpy_and_keeps_timings_apart(capsys):
    scene.run()
    out, err = capsys.readouterr()
    assert "the NumPy brute force agrees at 200 of them" in out
    assert "in contact at steps none" not in out
    assert "may touch post" in out
    assert " us" not in out and " ms" not in out
    assert "per step: collides_other" in err
