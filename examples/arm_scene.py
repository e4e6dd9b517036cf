"""A six-joint robot arm moving through a small workshop, checked for collisions step by step and
between the steps. Run it with `bash tools/run-demo` (after the tour), or as `python arm_scene.py`
in examples/.

The results (what is hit, when, where) go to standard output and do not depend on the machine;
every timing goes to standard error.
"""
import sys
import time

import numpy as np

import kelvanor as k
import shape_gaps as gaps

F = np.float32

# The arm: each joint turns about an axis of its own frame, placed by an offset in its parent's
# frame; the links run from one joint to the next, the last one to the flange.
JOINT_AXES = [(0, 0, 1), (0, 1, 0), (0, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 0)]
JOINT_OFFSETS = [(0, 0, 0.1), (0, 0, 0.4), (0.5, 0, 0), (0.45, 0, 0), (0.12, 0, 0), (0.1, 0, 0)]
FLANGE = (0.06, 0, 0)
LINK_RADII = [0.05, 0.045, 0.04, 0.035, 0.03, 0.03]
LINK_NAMES = ["column", "upper arm", "forearm", "wrist 1", "wrist 2", "flange"]
GRIPPER_CENTER = (0.11, 0, 0)  # in the last joint's frame
GRIPPER_HALF = (0.05, 0.04, 0.025)
PIECE_NAMES = LINK_NAMES + ["gripper"]

# A joint-space path: waypoints and the number of steps from each to the next.
WAYPOINTS = np.array([
    [-1.75, -1.596, 1.184, 1.983, 0.0, 0.0],  # folded, facing away from the table
    [-1.45, -1.034, 0.693, 1.912, 0.0, 0.0],  # reaching out
    [0.05, -1.034, 0.693, 1.912, 0.0, 0.3],  # swung round (fast) over the table
    [0.278, -0.976, 0.873, 1.673, 0.0, 0.12],  # 6 cm above box A
    [0.278, -0.98, 1.035, 1.515, 0.0, 0.12],  # 1 cm into box A
])
STEPS_BETWEEN = [60, 6, 63, 70]  # 199 steps from the first pose: 200 poses
SEED = 24


def yaw_axes(angle):
    c, s = np.cos(angle), np.sin(angle)
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def cuboid(center, half, angle=0.0):
    return k.Cuboid(tuple(center), [tuple(a) for a in yaw_axes(angle)], tuple(half))


# The workshop: a floor (the solid half-space z <= 0), a table, two boxes on it, a thin lamp post.
FLOOR = k.Plane((0, 0, 1), 0.0)
TABLE = cuboid((0.75, 0.0, 0.2), (0.3, 0.45, 0.2))
BOX_A = cuboid((0.7, 0.2, 0.46), (0.06, 0.06, 0.06), 0.4)
BOX_B = cuboid((0.88, -0.17, 0.45), (0.05, 0.09, 0.05), -0.3)
POST = k.Cylinder((0.323, -0.598, 0.0), (0.323, -0.598, 1.0), 0.012)
BOXES = [("table", TABLE), ("box A", BOX_A), ("box B", BOX_B)]
TABLE_CORNER = (0.45, -0.45, 0.4)

# A depth camera above the far corner of the table, looking at its middle.
CAMERA_EYE = np.array([1.9, 1.1, 1.35])
CAMERA_TARGET = np.array([0.75, 0.0, 0.4])
WIDTH, HEIGHT, FOCAL = 320, 240, 300.0  # pixels; the focal length in pixels


def joint_frames(q):
    """The frame of every joint after its turn, by forward kinematics."""
    frames, t = [], k.Affine3.IDENTITY
    for axis, offset, angle in zip(JOINT_AXES, JOINT_OFFSETS, q):
        t = t * k.Affine3.from_rotation_translation(k.Quat.from_axis_angle(axis, float(angle)), offset)
        frames.append(t)
    return frames


def arm_pieces(q):
    """The posed arm: six capsule links and the gripper cuboid."""
    frames = joint_frames(q)
    ends = [f.translation for f in frames] + [frames[-1].transform_point3(FLANGE)]
    links = [k.Capsule(ends[i], ends[i + 1], LINK_RADII[i]) for i in range(6)]
    m = frames[-1].matrix3
    gripper = k.Cuboid(frames[-1].transform_point3(GRIPPER_CENTER), [m.x_axis, m.y_axis, m.z_axis], GRIPPER_HALF)
    return links + [gripper]


def path():
    """The joint angles of every step: straight lines in joint space between the waypoints."""
    legs = [np.linspace(a, b, n, endpoint=False) for a, b, n in zip(WAYPOINTS, WAYPOINTS[1:], STEPS_BETWEEN)]
    return np.concatenate(legs[:-1] + [np.linspace(WAYPOINTS[-2], WAYPOINTS[-1], STEPS_BETWEEN[-1] + 1)])


def camera_pose():
    """Camera to world: x right, y down, z along the view (depths are z)."""
    forward = CAMERA_TARGET - CAMERA_EYE
    forward /= np.linalg.norm(forward)
    right = np.cross(forward, (0.0, 0.0, 1.0))
    right /= np.linalg.norm(right)
    return np.stack([right, np.cross(forward, right), forward], axis=1), CAMERA_EYE


def depth_image(rng):
    """The depth of the table and the boxes in every pixel (inf where the ray meets neither), by
    ray casting each box as three slabs; a little sensor noise from `rng`."""
    rot, eye = camera_pose()
    u, v = np.meshgrid(np.arange(WIDTH) + 0.5, np.arange(HEIGHT) + 0.5)
    rays = np.stack([(u - WIDTH / 2) / FOCAL, (v - HEIGHT / 2) / FOCAL, np.ones_like(u)], axis=-1) @ rot.T
    depth = np.full(u.shape, np.inf)
    for _, box in BOXES:
        axes, half = np.array([tuple(a) for a in box.axes]), np.array(tuple(box.half_extents))
        o, d = (eye - np.array(tuple(box.center))) @ axes.T, rays @ axes.T
        with np.errstate(divide="ignore", invalid="ignore"):
            near, far = (-half - o) / d, (half - o) / d
        t_in = np.nanmax(np.minimum(near, far), axis=-1)
        t_out = np.nanmin(np.maximum(near, far), axis=-1)
        hit = (t_in <= t_out) & (t_in > 0) & (t_in < depth)
        depth = np.where(hit, t_in, depth)  # a ray's z in the camera frame is 1, so t is the depth
    return depth + np.where(np.isfinite(depth), rng.normal(0.0, 0.001, depth.shape), 0.0)


def camera_points(depth):
    """Back-projection: the camera-frame point of every pixel with a depth."""
    v, u = np.nonzero(np.isfinite(depth))
    z = depth[v, u]
    return np.stack([(u + 0.5 - WIDTH / 2) / FOCAL * z, (v + 0.5 - HEIGHT / 2) / FOCAL * z, z], axis=-1)


def camera_scan(rng):
    """The camera's points in its own frame, with the point radius and the r_range of their cloud."""
    cam = camera_points(depth_image(rng))
    # A point stands for the patch its pixel sees: half a pixel's footprint at the farthest depth.
    point_radius = 0.5 * cam[:, 2].max() / FOCAL
    # The tree serves reaches, a query ball's radius plus the point radius: here those of balls of
    # the arm's radii. The collider tests the arm's capsules and box against every point without
    # it; a shape's own test of the cloud first asks it whether a point lies within the shape's
    # bounding sphere, when that sphere's reach lies in the range.
    return cam, point_radius, (min(LINK_RADII) + point_radius, max(LINK_RADII) + point_radius)


def build_scene(rng):
    """The environment collider and, for the NumPy check, its cloud's points in the world frame."""
    cam, point_radius, r_range = camera_scan(rng)
    rot, eye = camera_pose()
    pose = k.Affine3.from_mat3_translation(k.Mat3.from_cols(*(tuple(c) for c in rot.T)), tuple(eye))
    cloud = k.Pointcloud.from_numpy(cam, point_radius=point_radius, r_range=r_range).transformed(pose)
    env = k.Collider.from_any([FLOOR, TABLE, BOX_A, BOX_B, POST, cloud])
    obstacles = [("floor", FLOOR)] + BOXES + [("post", POST), ("camera points", cloud)]
    return env, obstacles, (cam @ rot.T + eye).astype(F), F(point_radius)


# The motion between two steps is covered conservatively. Between step k and k + 1 every joint
# turns at a constant rate, by dq_j in all (s runs from 0 to 1). Take a piece (link or gripper)
# and its reference point m (a link's midpoint, the gripper's centre). The cover is the piece at
# step k moved straight along m's motion D = m(1) - m(0); a point x(s) of the piece strays from
# that straight motion by
#   e(s) = x(s) - x(0) - s D = [m(s) - m(0) - s D] + [(x(s) - m(s)) - (x(0) - m(0))].
# - The first bracket is m's distance from its chord, at most A s (1 - s) / 2 <= A / 8 when m's
#   acceleration never exceeds A. m'' = sum over j, l of dq_j dq_l d2m/dq_j dq_l, and with u_j,
#   o_j joint j's unit axis and origin, dm/dq_l = u_l x (m - o_l); turning joint j <= l turns u_l
#   and m - o_l with it, so d2m/dq_j dq_l = (u_j x u_l) x (m - o_l) + u_l x (u_j x (m - o_l)):
#   at most 2 R_l for j < l (R_l bounds |m - o_l|; the order of the two turns does not matter,
#   so 2 R_j for j > l), and m's distance from axis j for j = l. Both hold whatever the pose:
#   |m - o_l| is at most the length of the chain of offsets from o_l to m, and for the piece's
#   own joint both are fixed in the piece's frame.
# - The second bracket is a fixed offset of length at most rho (rho: the piece's reach about m)
#   turned with the piece. A link is round about its axis, so only the turn of its axis counts:
#   it turns at a rate of at most W = sum of |dq_j| S_j, S_j = 1 for the joints before the
#   piece's own and, for its own joint, the sine between that joint's axis and the link (fixed:
#   the column and the flange spin about their own axes). The gripper turns with every joint
#   (all S_j = 1). Turned by at most W, the offset moves by at most rho * min(W, 2) (the chord of
#   that turn, at most the diameter).
# So |e(s)| <= A / 8 + rho * min(W, 2) = delta, and the piece's motion lies inside the straight
# sweep of the piece grown by delta: a capsule's radius grows by delta, a box's half extents by
# delta each (that box holds the ball of radius delta about every point of the old one). The
# sweep covers more than the motion: it may report a contact the arm does not make, never miss
# one. A micrometre more covers the single-precision rounding of the shapes' coordinates.
ROUNDING = 1e-6


def chain_terms():
    """Per piece: K (6 x 6, so that A = |dq| K |dq|), S (6) and rho, as defined above."""
    offsets = [np.array(o, dtype=float) for o in JOINT_OFFSETS[1:]] + [np.array(FLANGE, dtype=float)]
    k_terms, s_terms = np.zeros((7, 6, 6)), np.zeros((7, 6))
    rho = np.array([0.5 * np.linalg.norm(o) for o in offsets] + [np.linalg.norm(GRIPPER_HALF)])
    for piece in range(7):
        own = min(piece, 5)  # the gripper hangs on the last joint, like the flange
        local = 0.5 * offsets[own] if piece < 6 else np.array(GRIPPER_CENTER, dtype=float)
        axis = np.array(JOINT_AXES[own], dtype=float)
        reach = [sum(np.linalg.norm(o) for o in offsets[j:own]) + np.linalg.norm(local) for j in range(own + 1)]
        for j in range(own + 1):
            for l in range(own + 1):
                k_terms[piece, j, l] = 2 * reach[max(j, l)] if j != l else reach[j]
        k_terms[piece, own, own] = np.linalg.norm(np.cross(axis, local))
        s_terms[piece, :own] = 1.0
        link = offsets[own] / np.linalg.norm(offsets[own])
        s_terms[piece, own] = np.linalg.norm(np.cross(axis, link)) if piece < 6 else 1.0
    return k_terms, s_terms, rho


def stray_bounds(dq):
    """delta of every piece for the joint increments dq."""
    k_terms, s_terms, rho = chain_terms()
    turn = np.abs(dq)
    return (k_terms @ turn) @ turn / 8 + rho * np.minimum(s_terms @ turn, 2.0) + ROUNDING


def reference_point(piece):
    if isinstance(piece, k.Capsule):
        return (np.array(tuple(piece.p1)) + np.array(tuple(piece.p2))) / 2
    return np.array(tuple(piece.center))


def swept_pieces(before, after, dq):
    """The cover of every piece's motion between two poses: a list of shape lists."""
    out = []
    for a, b, delta in zip(before, after, stray_bounds(dq)):
        move = tuple(reference_point(b) - reference_point(a))
        grown: k.Capsule | k.Cuboid
        if isinstance(a, k.Capsule):
            grown = k.Capsule(a.p1, a.p2, a.radius + delta)
        else:
            grown = k.Cuboid(a.center, a.axes, tuple(np.array(tuple(a.half_extents)) + delta))
        out.append(grown.stretch(move))
    return out


def arm_arrays(pieces):
    """The posed arm for NumPy: link ends (6, 2, 3), radii, gripper centre, axes and half extents."""
    ends = np.array([[tuple(c.p1), tuple(c.p2)] for c in pieces[:6]], dtype=F)
    g = pieces[6]
    return (ends, np.array(LINK_RADII, dtype=F), np.array(tuple(g.center), dtype=F),
            np.array([tuple(a) for a in g.axes], dtype=F), np.array(tuple(g.half_extents), dtype=F))


def box_arrays(box):
    return (np.array(tuple(box.center), dtype=F), np.array([tuple(a) for a in box.axes], dtype=F),
            np.array(tuple(box.half_extents), dtype=F))


def numpy_collides(pieces, points, point_radius):
    """The same question as env.collides_other(arm), in NumPy float32: every piece against every
    obstacle and every camera point."""
    ends, radii, g_center, g_axes, g_half = arm_arrays(pieces)
    a, b = ends[:, 0], ends[:, 1]
    up = np.array([0, 0, 1], dtype=F)
    if (np.minimum(gaps.dot(a, up), gaps.dot(b, up)) <= radii).any():
        return True
    if gaps.box_plane_gap(g_center, g_axes, g_half, up, F(0)) <= 0:
        return True
    for _, box in BOXES:
        c, ax, h = box_arrays(box)
        if (gaps.segment_box_gap(a, b, c, ax, h) <= radii).any() or gaps.box_box_gap(g_center, g_axes, g_half,
                                                                                      c, ax, h) <= 0:
            return True
    p1, p2, r = np.array(tuple(POST.p1), dtype=F), np.array(tuple(POST.p2), dtype=F), F(POST.radius)
    if (gaps.segment_min(lambda x: gaps.cylinder_sd(x, p1, p2, r), a, b) <= radii).any():
        return True
    if gaps.box_cylinder_touch(g_center, g_axes, g_half, p1, p2, r):
        return True
    near = gaps.point_segment_distance(points[None, :, :], a[:, None, :], b[:, None, :])
    if (near <= (radii + point_radius)[:, None]).any():
        return True
    return bool((gaps.box_sd(points, g_center, g_axes, g_half) <= point_radius).any())


def what_is_hit(env, obstacles, pieces):
    """Each piece that the environment touches, with the obstacles it touches."""
    return "; ".join(f"{PIECE_NAMES[i]} touches {', '.join(name for name, shape in obstacles if piece.collides(shape))}"
                     for i, piece in enumerate(pieces) if env.collides(piece))


def runs(flags):
    """The runs of consecutive True entries as "a-b" (first and last index)."""
    out, start = [], None
    for i, flag in enumerate(list(flags) + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            out.append(f"{start}-{i - 1}" if i - 1 > start else f"{start}")
            start = None
    return ", ".join(out) or "none"


def timed(fn):
    start = time.perf_counter()
    result = fn()
    return result, time.perf_counter() - start


def run():
    rng = np.random.default_rng(SEED)
    (env, obstacles, points, point_radius), build_s = timed(lambda: build_scene(rng))
    print(f"environment {env!r}: floor, table, 2 boxes, post and {len(points)} camera points "
          f"of radius {float(point_radius):.4f}")
    qs = path()
    poses = [arm_pieces(q) for q in qs]
    arms = [k.Collider.from_any(p) for p in poses]

    hits, step_s = timed(lambda: [env.collides_other(arm) for arm in arms])
    brute, brute_s = timed(lambda: [numpy_collides(p, points, point_radius) for p in poses])
    print(f"{len(qs)} steps, in contact at steps {runs(hits)}; the NumPy brute force agrees at "
          f"{sum(a == b for a, b in zip(hits, brute))} of them")
    if True in hits:
        first = hits.index(True)
        print(f"first contact at step {first}: {what_is_hit(env, obstacles, poses[first])}")
        print(f"at the last step, {len(qs) - 1}: {what_is_hit(env, obstacles, poses[-1]) or 'no contact'}")

    # Between the steps: every piece's cover, all in one collider per step.
    covers = [swept_pieces(poses[i], poses[i + 1], qs[i + 1] - qs[i]) for i in range(len(qs) - 1)]
    sweeps = [k.Collider.from_any([shape for cover in step for shape in cover]) for step in covers]
    swept, swept_s = timed(lambda: [env.collides_other(sweep) for sweep in sweeps])
    print(f"the motion from step i to i + 1 may touch for i in {runs(swept)}")
    between = [i for i in range(len(swept)) if swept[i] and not hits[i] and not hits[i + 1]]
    if between:
        i = between[0]
        touched = [f"{PIECE_NAMES[p]} may touch "
                   + ", ".join(name for name, obstacle in obstacles if any(s.collides(obstacle) for s in cover))
                   for p, cover in enumerate(covers[i]) if env.collides_other(k.Collider.from_any(cover))]
        print(f"first where neither step is in contact: from step {i} to {i + 1}, {'; '.join(touched)}")

    # The gripper's straight approach down to 1 cm above box A, as one sweep.
    above = poses[sum(STEPS_BETWEEN[:-1])][6]
    low = above.aabb()
    drop = (BOX_A.center.z + BOX_A.half_extents[2] + 0.01) - (low.center.z - low.half_extents[2])
    approach = k.Collider.from_any(above).try_stretch_d((0.0, 0.0, drop))
    print(f"the gripper's straight approach down by {-drop:.4f} m to 1 cm above box A: "
          f"{'contact' if env.collides_other(approach) else 'clear'}")

    tool = k.Spline([arm_pieces(q)[6].center for q in WAYPOINTS])
    near = tool.nearest(TABLE_CORNER)
    print(f"tool path through the waypoints: {tool.length():.4f} m long; nearest the table corner "
          f"{TABLE_CORNER} at t = {near.t:.4f}, {np.round(tuple(near.point), 4).tolist()}, "
          f"{near.dist_sq ** 0.5:.4f} m away")

    n = len(qs)
    print(f"scene built in {build_s * 1e3:.0f} ms", file=sys.stderr)
    print(f"per step: collides_other {step_s / n * 1e6:.1f} us, NumPy brute force {brute_s / n * 1e6:.1f} us "
          f"({brute_s / step_s:.0f}x); swept cover {swept_s / (n - 1) * 1e6:.1f} us", file=sys.stderr)


if __name__ == "__main__":
    run()
