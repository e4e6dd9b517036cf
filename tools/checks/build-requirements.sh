#!/usr/bin/env bash
# Guards `pip install .` with build isolation: pyproject.toml's build requirements must resolve
# to wheels only on the interpreter $KELVANOR_PYTHON (tools/run-tests gives the free-threaded
# one), so that the isolated build environment compiles nothing, NumPy above all (a NumPy
# release without a wheel for the interpreter is built from source for minutes).
#
# pip resolves them as for a fresh venv (a dry run with a report) inside an empty venv of that
# interpreter, without build isolation: a source distribution that pip would pick cannot have
# its metadata prepared there (its build backend is missing), so pip stops at once instead of
# building it, and the check names it from pip's log; one that pip could prepare shows in the
# report, whose every item must be a wheel. Needs the package index.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
python=${KELVANOR_PYTHON:-python3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mapfile -t reqs < <("$python" -c '
import sys, tomllib
with open(sys.argv[1], "rb") as f:
    print("\n".join(tomllib.load(f)["build-system"]["requires"]))' "$here/pyproject.toml")
[ ${#reqs[@]} -gt 0 ] || { echo "build-requirements: no build requirements read from pyproject.toml"; exit 1; }
where=$("$python" -c '
import sys, sysconfig
ft = " free-threaded" if sysconfig.get_config_var("Py_GIL_DISABLED") else ""
print(f"CPython {sys.version.split()[0]}{ft}")')

"$python" -m venv --without-pip "$tmp/venv"
if ! "$python" -m pip --python "$tmp/venv/bin/python" install --dry-run --no-build-isolation \
     --disable-pip-version-check --progress-bar off --report "$tmp/report.json" "${reqs[@]}" \
     >"$tmp/pip.log" 2>&1; then
  # pip names each archive it fetches ("Downloading numpy-2.5.5.tar.gz (20.9 MB)", "Using cached
  # ...", "Processing /path/...").
  sdists=$(grep -oE '^ *(Downloading|Using cached|Processing) [^ ]+' "$tmp/pip.log" |
           awk '{print $NF}' | sed 's|.*/||' | grep -v '\.whl$' | sort -u | paste -sd ' ' || true)
  if [ -n "$sdists" ]; then
    echo "build-requirements: on $where the build requirements (${reqs[*]}) resolve to the source" \
         "distribution $sdists, which pip would build; bound them in pyproject.toml to releases" \
         "with a wheel for this interpreter"
  else
    tail -n 20 "$tmp/pip.log"
    echo "build-requirements: pip could not resolve the build requirements on $where (its log above)"
  fi
  exit 1
fi

"$python" - "$tmp/report.json" "$where" <<'EOF'
import json
import sys

with open(sys.argv[1]) as f:
    items = json.load(f)["install"]
picked = [(i["metadata"]["name"], i["metadata"]["version"], i["download_info"]["url"].rsplit("/", 1)[-1])
          for i in items]
offenders = [f"{name} {version} ({archive})" for name, version, archive in picked if not archive.endswith(".whl")]
if offenders:
    sys.exit(f"build-requirements: on {sys.argv[2]} the build requirements resolve to source distributions, "
             f"which pip would build: {', '.join(offenders)}; bound them in pyproject.toml to releases with "
             "a wheel for this interpreter")
print(f"build-requirements: wheels only on {sys.argv[2]}: " + ", ".join(f"{n} {v}" for n, v, _ in picked))
EOF
