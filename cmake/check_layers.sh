#!/usr/bin/env bash
# Fails when a file under src/ includes a header of its own layer's betters:
# platform < style < bulletin < run < main.cpp, each including only those
# below it (and itself). src/test.h is test support, open to every test.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    platform) echo 1 ;; style) echo 2 ;; bulletin) echo 3 ;; run) echo 4 ;; *) echo 9 ;;
  esac
}

status=0
while IFS= read -r file; do
  layer=${file%%/*}
  [[ "$layer" == "$file" ]] && layer=main
  own=$(rank "$layer")
  while IFS= read -r header; do
    [[ "$header" == test.h ]] && continue
    used=${header%%/*}
    if (($(rank "$used") > own)); then
      echo "$file includes $header: $layer may not include $used" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
exit "$status"
