import os
import subprocess
import sys
import sysconfig
import textwrap

import pytest

# Every class of the module, in publication order.
ALL_CLASSES = [
    "EulerRot", "Vec2", "Vec3", "Vec4", "Quat", "Mat3", "Mat4", "Affine3", "Sphere", "Capsule",
    "Cuboid", "Cylinder", "ConvexPolytope", "ConvexPolygon", "Line", "Ray", "LineSegment", "Plane",
    "Pointcloud", "SphereCollection", "Shape", "Collider", "Interval", "Nearest", "QuadraticBezier",
    "CubicBezier", "Polyline", "Spline",
]

# Whether Python threads run at once here (a free-threaded interpreter with the GIL off); what
# only contention between running threads shows is tested only then.
GIL_DISABLED = not getattr(sys, "_is_gil_enabled", lambda: True)()
needs_no_gil = pytest.mark.skipif(not GIL_DISABLED, reason="only makes sense without the GIL")

# Under ThreadSanitizer, and under AddressSanitizer (its runtime loaded into the interpreter for a
# module built with it), an allocation that the address-space limit refuses ends the process (their
# allocators do not throw), so what a failing allocation does is tested only without them.
UNDER_TSAN = "--with-thread-sanitizer" in (sysconfig.get_config_var("CONFIG_ARGS") or "")
with open("/proc/self/maps") as _maps:
    UNDER_ASAN = any("libasan" in line for line in _maps)
needs_failing_allocation = pytest.mark.skipif(UNDER_TSAN or UNDER_ASAN,
                                              reason="allocations cannot fail softly under a sanitizer")

# Child code for those tests: cap(room) caps the address space `room` bytes above what the
# process maps (the hard limit left as it is), and lift() lifts the cap.
ADDRESS_SPACE_CAP = textwrap.dedent("""
    import resource
    def cap(room):
        pages = int(open("/proc/self/statm").read().split()[0])
        resource.setrlimit(resource.RLIMIT_AS, (pages * resource.getpagesize() + room, resource.RLIM_INFINITY))
    def lift():
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
""")


def run_python(code, env=None):
    """Runs code in a fresh interpreter (the module is imported anew); returns its stdout."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    proc = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=full_env, timeout=120)
    if proc.returncode != 0:
        raise AssertionError(f"subprocess failed ({proc.returncode}):\n{proc.stderr}")
    return proc.stdout


@pytest.fixture(name="run_python")
def run_python_fixture():
    return run_python
