"""Double-precision linear algebra, single-precision collision geometry and curves.

The classes live in the extension module ``_kelvanor`` and report ``kelvanor`` as their module,
so this package re-exports them under that name (which is where pickles look them up).
"""
from _kelvanor import *  # noqa: F401,F403
from _kelvanor import __all__  # noqa: F401
