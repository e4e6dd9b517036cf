#!/usr/bin/env bash
# Guards the scalar path: AVX, AVX-512 and fused multiply-add instructions may only appear in
# the per-set instances, i.e. in symbols whose name carries a set suffix or namespace
# (`_sse41`, `_avx`, `_avx2`, `_avx512`, `::avx512::` ...). Without that, a helper or template
# compiled with wider flags could be linked into baseline code and fault on an older processor.
#
# Rules per symbol of the disassembly (objdump -d):
#   no set marker    no SSE3/SSSE3/SSE4.1, VEX, EVEX, ymm/zmm/opmask or FMA instructions
#   sse41            SSE4.1 and older only (no VEX or EVEX)
#   avx              also VEX and ymm; no EVEX/zmm/opmask, no FMA
#   avx2             as avx; FMA only in the calibration routines
#   avx512           also EVEX, zmm and opmask; FMA only in the calibration routines
#
# Checks the files given as arguments, or else the lanewright and vrell libraries of
# $KELVANOR_NATIVE_BUILD and the extension $KELVANOR_EXTENSION. A stripped file passes only
# when it holds no such instructions at all (nothing can be attributed without symbols).
set -euo pipefail

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  : "${KELVANOR_NATIVE_BUILD:?KELVANOR_NATIVE_BUILD is not set}"
  files+=("$KELVANOR_NATIVE_BUILD/lanewright/liblanewright.a" "$KELVANOR_NATIVE_BUILD/vrell/libvrell.a")
  if [ -n "${KELVANOR_EXTENSION:-}" ]; then
    files+=("$KELVANOR_EXTENSION")
  else
    echo "isa-symbols: KELVANOR_EXTENSION is not set; checking the libraries only"
  fi
fi

status=0
for file in "${files[@]}"; do
  if [ ! -f "$file" ]; then
    echo "isa-symbols: missing $file"
    status=1
    continue
  fi
  stripped=0
  if [ "$(objdump -t "$file" 2>/dev/null | grep -cx 'no symbols' || true)" != 0 ]; then stripped=1; fi
  if ! objdump -d -C --no-show-raw-insn "$file" | awk -v file="$file" '
    function marker(name) {
      if (name ~ /(^|[^A-Za-z0-9])avx512([^A-Za-z0-9]|$)/) return "avx512"
      if (name ~ /(^|[^A-Za-z0-9])avx2([^A-Za-z0-9]|$)/) return "avx2"
      if (name ~ /(^|[^A-Za-z0-9])avx([^A-Za-z0-9]|$)/) return "avx"
      if (name ~ /(^|[^A-Za-z0-9])sse41([^A-Za-z0-9]|$)/) return "sse41"
      return ""
    }
    # Instruction class of one disassembled line: avx512, fma, avx, sse41 or "".
    function classify(line,    body, n, parts, i, op) {
      body = line
      sub(/^[ \t]*[0-9a-f]+:[ \t]*/, "", body)
      n = split(body, parts, /[ \t]+/)
      op = ""
      for (i = 1; i <= n; i++) {
        if (parts[i] ~ /^(lock|rep|repz|repnz|repe|repne|notrack|bnd|data16|addr32|cs|ds|es|ss|fs|gs)$/ || parts[i] ~ /^\{/) continue
        op = parts[i]
        break
      }
      if (op == "" || op ~ /^\(bad\)/) return ""
      if (body ~ /%zmm|%k[0-7]/ || op ~ /^k(and|andn|or|xor|xnor|not|mov|test|ortest|shiftl|shiftr|unpck|add)[bwdq]?$/) return "avx512"
      if (op ~ /^v(p?ternlog|rndscale|fixupimm|getexp|getmant|scalef|rcp14|rsqrt14|rcp28|rsqrt28|perm[it]2|compress|expand|align[dq]|pconflict|plzcnt|pro[lr]|psraq|psravq|pabsq|p(max|min)[su]q|dbpsadbw)/ || op ~ /^v(cvt|cvtt).*(usi|udq|uqq|2qq|qq2)/ || op ~ /^v(extract|insert|broadcast|shuf)[fi](32x|64x)/ || op ~ /^vpmov(q|d|w|sq|sd|sw|usq|usd|usw|m2|b2m|w2m|d2m|q2m)/ || op ~ /^vpcmpu?[bwdq]$/ || op ~ /^vcmpp[sd]$/ && body ~ /%k/) return "avx512"
      if (op ~ /^vf(n?m(add|sub)|maddsub|msubadd)/) return "fma"
      if (body ~ /%ymm/) return "avx"
      if (op ~ /^v/ && op !~ /^(verr|verw|vmcall|vmlaunch|vmresume|vmxoff|vmxon|vmread|vmwrite|vmptrld|vmptrst|vmclear|vmfunc|vmrun|vmload|vmsave|vmmcall)$/) return "avx"
      if (op ~ /^(addsubp[sd]|hadd|hsub|movshdup|movsldup|movddup|lddqu|pshufb|palignr|phadd|phsub|pabs[bwd]|pmaddubsw|pmulhrsw|psign[bwd]|blendv?p[sd]|pblendvb|pblendw|dpp[sd]|extractps|insertps|movntdqa|mpsadbw|packusdw|pcmpeqq|pextr[bdq]|pinsr[bdq]|pmaxs[bd]|pmaxu[wd]|pmins[bd]|pminu[wd]|pmovsx|pmovzx|pmuldq|pmulld|ptest|round[ps][sd]|phminposuw)/) return "sse41"
      return ""
    }
    function allowed(cls, set, name) {
      if (cls == "sse41") return set != ""
      if (cls == "avx") return set == "avx" || set == "avx2" || set == "avx512"
      if (cls == "avx512") return set == "avx512"
      if (cls == "fma") return (set == "avx2" || set == "avx512") && (name ~ /calibrat/ || name ~ /lane_fma_avx/)
      return 1
    }
    /^[^ \t].*:[ \t]+file format/ { object = $1; sub(/:$/, "", object); next }
    /^[0-9a-f]+ <.*>:$/ {
      name = $0
      sub(/^[0-9a-f]+ </, "", name)
      sub(/>:$/, "", name)
      set = marker(name)
      next
    }
    /^[ \t]+[0-9a-f]+:/ {
      cls = classify($0)
      if (cls != "" && !allowed(cls, set, name)) {
        key = object "\t" name "\t" cls
        if (!(key in seen)) {
          seen[key] = 1
          insn = $0
          sub(/^[ \t]*[0-9a-f]+:[ \t]*/, "", insn)
          where = (object == "" || object == file) ? file : file " (" object ")"
          printf "isa-symbols: %s: %s: %s instruction in a symbol of set \"%s\": %s\n", where, name, cls, (set == "" ? "baseline" : set), insn
          bad++
        }
      }
    }
    END { exit bad > 0 }
  '; then
    if [ $stripped -eq 1 ]; then
      echo "isa-symbols: $file is stripped, so its code cannot be attributed to symbols; check an unstripped build"
    fi
    status=1
  fi
done

if [ $status -eq 0 ]; then
  echo "isa-symbols: ok (${files[*]})"
fi
exit $status
