"""A tour of what kelvanor offers: run with the interpreter the test setup builds."""
import sys
import time

import kelvanor


def main():
    print(f"kelvanor on Python {sys.version.split()[0]}"
          f" (GIL {'enabled' if getattr(sys, '_is_gil_enabled', lambda: True)() else 'disabled'})")
    print("classes:", ", ".join(kelvanor.__all__))
    start = time.perf_counter()
    for name in kelvanor.__all__:
        getattr(kelvanor, name).__dataclass_fields__
    print(f"read {len(kelvanor.__all__)} field tables in {(time.perf_counter() - start) * 1e6:.1f} us")


if __name__ == "__main__":
    main()
