#!/usr/bin/env bash
# Fails when a file under src/ includes a header of its own layer's betters
# (cmake/layers: platform < style < bulletin < web < run < main.cpp), each
# including only those below it (and itself); when the files include each
# other in a loop, within a folder or across folders (foo.h and foo.cpp
# counting as one, tests left out); or when a file that is not a test
# includes the test support (src/test.h, and the test_*.h beside the code
# they serve). The build itself refuses an include that points up; this
# check also sees loops and the test support, and reads the sources alone.
set -euo pipefail
# The layers, lowest first, as cmake/layers lists them for the build too.
mapfile -t layers < <(grep -E '^[a-z_]+$' "$(dirname "$0")/layers")
# The tree to check: src/, or the folder given (the check's own tests give
# trees that break each rule).
cd "${1:-$(dirname "$0")/../src}"

rank() {
  local i
  for i in "${!layers[@]}"; do
    if [[ "${layers[$i]}" == "$1" ]]; then
      echo $((i + 1))
      return
    fi
  done
  echo $((${#layers[@]} + 1))
}

is_test() { [[ "$1" == *_test.cpp || "$1" == test.h || "${1##*/}" == test_*.h ]]; }

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  layer=${file%%/*}
  [[ "$layer" == "$file" ]] && layer=main
  own=$(rank "$layer")
  module=${file%.*}
  is_test "$file" || echo "$module $module" >>"$edges"
  while IFS= read -r header; do
    if is_test "$header"; then
      if ! is_test "$file"; then
        echo "$file includes $header: only tests may include the test support" >&2
        status=1
      fi
      continue
    fi
    used=${header%%/*}
    if (($(rank "$used") > own)); then
      echo "$file includes $header: $layer may not include $used" >&2
      status=1
    fi
    is_test "$file" || echo "$module ${header%.*}" >>"$edges"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

# tsort names the files of a loop on its standard error.
if ! tsort "$edges" >/dev/null 2>"$edges.loops"; then
  echo "include loop among:" >&2
  sed -n 's/^tsort: //p' "$edges.loops" | grep -v 'input contains a loop' >&2 || true
  status=1
fi
rm -f "$edges.loops"
exit "$status"
