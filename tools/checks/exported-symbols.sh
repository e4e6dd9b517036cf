#!/usr/bin/env bash
# Guards what the extension exports: its dynamic symbol table may define the module's entry
# (PyInit__kelvanor) and nothing else. Every other symbol is the module's own: one that another
# module or another copy of this one could bind to would tie the two together, and an
# STB_GNU_UNIQUE object (a template's or an inline variable's static, the kernel dispatch tables
# among them) is shared by the dynamic linker across every module that defines it, so a second
# build loaded into the same process would run the first one's tables, and neither could be
# unloaded.
#
# Checks the files given as arguments, or else the extension $KELVANOR_EXTENSION.
set -euo pipefail

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  : "${KELVANOR_EXTENSION:?KELVANOR_EXTENSION is not set (or give the files to check)}"
  files=("$KELVANOR_EXTENSION")
fi

status=0
for file in "${files[@]}"; do
  if [ ! -f "$file" ]; then
    echo "exported-symbols: missing $file"
    status=1
    continue
  fi
  # Num: Value Size Type Bind Vis Ndx Name: the defined symbols (Ndx not UND).
  if ! readelf --dyn-syms --wide "$file" | awk -v file="$file" '
    $1 ~ /^[0-9]+:$/ && NF >= 8 && $7 != "UND" {
      name = $8
      if ($5 == "UNIQUE") {
        printf "exported-symbols: %s: STB_GNU_UNIQUE symbol %s\n", file, name
        bad++
      } else if (name !~ /^PyInit__kelvanor(@|$)/) {
        printf "exported-symbols: %s: exports %s (%s %s)\n", file, name, $5, $4
        bad++
      } else {
        entry++
      }
    }
    END {
      if (!entry) { printf "exported-symbols: %s: PyInit__kelvanor is not exported\n", file; bad++ }
      exit bad > 0
    }
  ' | { if command -v c++filt >/dev/null; then c++filt; else cat; fi; }; then
    status=1
  fi
done

if [ $status -eq 0 ]; then
  echo "exported-symbols: ok (${files[*]})"
fi
exit $status
