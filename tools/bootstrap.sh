#!/usr/bin/env bash
# Sets up everything the project needs on a Debian 12 or 13 machine and prints the venv's path
# on its last line. Idempotent: a second run only checks.
#
#   1. Debian build dependencies (apt-get), installed only when one is missing.
#   2. A free-threaded CPython 3.13 built from Debian trixie's python3.13 source package into a
#      cache folder outside the repository, reused when already built.
#   3. A venv from that interpreter with the pinned test dependencies.
#
# KELVANOR_PYTHON_VARIANT=tsan builds the same interpreter with ThreadSanitizer, beside the
# normal one (tools/tsan-check). KELVANOR_PYTHON_VARIANT=gil builds nothing in step 2: it takes
# the machine's first GIL CPython 3.12 or newer (tools/run-tests' GIL leg), and prints an empty
# last line when the machine has none.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${KELVANOR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvanor}
variant=${KELVANOR_PYTHON_VARIANT:-}
case "$variant" in
  "") configure_extra=() ;;
  tsan) configure_extra=(--with-thread-sanitizer) ;;
  gil) ;;
  *) printf '[bootstrap] unknown KELVANOR_PYTHON_VARIANT %s\n' "$variant" >&2; exit 1 ;;
esac
prefix=$cache/cpython-3.13t${variant:+-$variant}
venv=$cache/venv-3.13t${variant:+-$variant}
reqs=$here/tools/requirements-test.txt
log() { printf '[bootstrap] %s\n' "$*" >&2; }

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# --- 1. Debian packages -------------------------------------------------------------------
debs=(build-essential pkg-config xz-utils ca-certificates cmake ninja-build
      libssl-dev zlib1g-dev libbz2-dev libffi-dev liblzma-dev libsqlite3-dev
      libreadline-dev libncurses-dev uuid-dev libgdbm-dev libexpat1-dev
      libgtest-dev libgmock-dev libbenchmark-dev binutils python3-dev python3-venv)
missing=()
for p in "${debs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing Debian packages: ${missing[*]}"
  as_root apt-get update -qq >&2
  avail=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then avail+=("$p"); else log "not available: $p"; fi
  done
  [ ${#avail[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${avail[@]}" >&2
fi

# --- 2. free-threaded CPython 3.13 ---------------------------------------------------------
debian_uris() {
  # The machine's own Debian mirrors (not the security archive), from both source formats.
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -r "$f" ] || continue
      awk 'tolower($1)=="uris:" {for (i=2;i<=NF;i++) print $i}' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -r "$f" ] || continue
      awk '$1=="deb" {for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}' "$f"
    done
  } 2>/dev/null | grep -E '/debian/?$' | sort -u || true
}

build_python() {
  local work=$cache/build${variant:+-$variant}
  rm -rf "$work"; mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/src"
  local uris; uris=$(debian_uris | tr '\n' ' ')
  if [ -z "$uris" ]; then
    log "no Debian mirror is configured for apt (no 'deb' line or 'URIs:' entry ending in /debian in"
    log "/etc/apt/sources.list or /etc/apt/sources.list.d); configure the machine's Debian mirror"
    log "there, then run this again: the interpreter is built from Debian's python3.13 source package"
    exit 1
  fi
  cat > "$work/apt/trixie.sources" <<SRC
Types: deb-src
URIs: $uris
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  local aptopts=(-o Dir::Etc::SourceList="$work/apt/trixie.sources" -o Dir::Etc::SourceParts=/dev/null
                 -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache::Archives="$work/apt/archives"
                 -o Dir::State::Status=/var/lib/dpkg/status -o APT::Sandbox::User=root)
  log "fetching trixie's python3.13 source package"
  apt-get "${aptopts[@]}" update -qq >&2
  (cd "$work/src" && apt-get "${aptopts[@]}" source --download-only python3.13 >&2)
  local orig; orig=$(ls "$work"/src/python3.13_*.orig.tar.* | head -n 1)
  tar -xf "$orig" -C "$work/src"
  local dir; dir=$(find "$work/src" -maxdepth 1 -type d -name 'Python-3.13*' | head -n 1)
  log "building $(basename "$dir") with --disable-gil"
  (cd "$dir" && ./configure --prefix="$prefix.tmp" --disable-gil --with-ensurepip=install "${configure_extra[@]}" \
      >"$work/configure.log" 2>&1 && make -j"$(nproc)" >"$work/make.log" 2>&1 &&
   rm -rf "$prefix.tmp" && make install >"$work/install.log" 2>&1) ||
    { log "CPython build failed; logs in $work"; exit 1; }
  # Configure fixed the prefix; the install is only moved into place once it is complete.
  rm -rf "$prefix" && mv "$prefix.tmp" "$prefix"
  rm -rf "$work"
}

# The first GIL interpreter >= 3.12 on PATH or under pyenv that can also make a venv (Debian's
# needs python3-venv).
find_gil_python() {
  local candidates=() p
  for p in python3.14 python3.13 python3.12 python3; do
    p=$(command -v "$p" 2>/dev/null) && candidates+=("$p")
  done
  if command -v pyenv >/dev/null 2>&1; then
    for p in "$(pyenv root)"/versions/*/bin/python3; do [ -x "$p" ] && candidates+=("$p"); done
  fi
  for p in "${candidates[@]}"; do
    if "$p" -c 'import sys, ensurepip, venv; assert sys.version_info >= (3, 12); assert getattr(sys, "_is_gil_enabled", lambda: True)()' 2>/dev/null; then
      echo "$p"; return
    fi
  done
}

if [ "$variant" = gil ]; then
  py=$(find_gil_python)
  if [ -z "$py" ]; then
    log "no GIL CPython >= 3.12 on this machine"
    echo ""
    exit 0
  fi
  venv=$cache/venv-$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')-gil
else
  py=$prefix/bin/python3.13t
  if ! "$py" -c 'import sys; assert sys.version_info[:2] == (3, 13) and not sys._is_gil_enabled()' 2>/dev/null; then
    mkdir -p "$cache"
    build_python
  fi
fi
log "interpreter: $("$py" -VV | head -n 1)"

# --- 3. venv with the pinned test dependencies ----------------------------------------------
stamp=$venv/.requirements
if ! "$venv/bin/python" -c '' 2>/dev/null || ! cmp -s "$reqs" "$stamp"; then
  log "creating venv $venv"
  rm -rf "$venv"
  "$py" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --disable-pip-version-check --upgrade pip >&2
  "$venv/bin/python" -m pip install -q --disable-pip-version-check -r "$reqs" >&2
  cp "$reqs" "$stamp"
fi
echo "$venv"
