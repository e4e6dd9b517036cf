#!/usr/bin/env bash
# Fuzzes the pickle state reader with libFuzzer for about a minute (KELVANOR_FUZZ_SECONDS) and
# fails on any crash, sanitizer report, leak or timeout. Installs clang and its libFuzzer runtime
# from Debian's packages when they are missing, and builds in its own folder, build/fuzz-pickle.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${KELVANOR_FUZZ_SECONDS:-60}
build=$here/build/fuzz-pickle
log() { printf '[fuzz-pickle] %s\n' "$*" >&2; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
apt_install() {
  log "installing $*"
  as_root apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "$@" >&2
}

command -v clang++ >/dev/null 2>&1 || apt_install clang
major=$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
[ -n "$major" ] || { log "cannot tell the clang version"; exit 1; }
# Debian ships libFuzzer and the sanitizer runtimes of clang N in libclang-rt-N-dev.
installed "libclang-rt-$major-dev" || apt_install "libclang-rt-$major-dev"

cmake -S "$here/tests/fuzz/pickle" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=None >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1 || { cat "$build.build.log"; exit 1; }

seeds=$build/seeds
corpus=$build/corpus
artifacts=$build/artifacts
rm -rf "$seeds" && mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/write_seeds" "$seeds"

log "fuzzing for ${seconds}s"
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/fuzz_state_reader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "$seeds" >"$build/fuzz.log" 2>&1 || status=$?
tail -n 25 "$build/fuzz.log"
if [ "$status" -ne 0 ]; then
  log "FAILED (exit $status); inputs kept in $artifacts"
  exit 1
fi
log "no crash, leak or timeout"
