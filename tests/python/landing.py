"""Where a signal handler runs, for the tests that time a signal to one call into the module.

The interpreter runs a handler at the module's own checks with the frame that made the call, and
elsewhere (before the call starts, as Python code that the call runs calls back, after it ends)
with another frame or while no call is made. Calls.inside() tells the two apart, so that a
handler can act only where its test expects it and wait for a later signal anywhere else, however
late a loaded machine lets the call start.
"""
import sys


class Calls:
    """The calls into the module made through run(), innermost last (a __del__ that the unwinding
    of one runs may make another)."""

    def __init__(self):
        self.frames = []

    def run(self, function, *args, **kwargs):
        """function(*args, **kwargs), made from a frame of its own that inside() knows. Between
        the list's growth and the call, the interpreter runs no handler."""
        self.frames += [sys._getframe()]
        try:
            return function(*args, **kwargs)
        finally:
            del self.frames[-1]

    def inside(self, frame):
        """Whether a handler given `frame` runs at the checks of the innermost call made through
        run() (or as it returns, where the interpreter checks once more)."""
        return bool(self.frames) and frame is self.frames[-1]
