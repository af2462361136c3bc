#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what arrived: exactly
# the expected files, each a copy of its source, and an installed program
# that runs the installed sample to the end. With STRIP given, the installed
# program must be the built one stripped by it, with no symbols or debug
# information left; with SIZE_LIMIT above 0, smaller than that many bytes.
# Usage: install_tree_test.sh BUILD_DIR SOURCE_DIR BUILT_KOVRAN LIBFAKETIME [STRIP [SIZE_LIMIT]]
set -euo pipefail
build=$1 source=$2 built=$3 libfaketime=$4 strip=${5:-} size_limit=${6:-0}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A blank in the prefix catches an install rule that splits a path.
prefix="$scratch/install root"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
  cat "$scratch/install.log" >&2
  exit 1
}

# What must be there, each with the file it is a copy of.
declare -A expected=(
  [bin/kovran]="$built"
  [share/man/man1/kovran.1]="$source/man/kovran.1"
  [share/doc/kovran/README.md]="$source/README.md"
  [share/doc/kovran/LICENSE]="$source/LICENSE"
  [share/doc/kovran/docs/news-ascii.png]="$source/docs/news-ascii.png"
  [share/doc/kovran/docs/news-ansi.png]="$source/docs/news-ansi.png"
  [share/doc/kovran/docs/news-web.png]="$source/docs/news-web.png"
  [share/doc/kovran/docs/news-phone.png]="$source/docs/news-phone.png"
  [share/doc/kovran/docs/reference.md]="$source/docs/reference.md"
  [share/doc/kovran/docs/design.md]="$source/docs/design.md"
  [share/doc/kovran/docs/format.md]="$source/docs/format.md"
  [share/doc/kovran/contrib/kovran.crontab]="$source/contrib/kovran.crontab"
  [share/doc/kovran/contrib/kovran.service]="$source/contrib/kovran.service"
  [share/doc/kovran/contrib/kovran.timer]="$source/contrib/kovran.timer"
)
while IFS= read -r -d '' sample; do
  expected["share/doc/kovran/examples/${sample#"$source/examples/"}"]=$sample
done < <(find "$source/examples" -type f -print0)

if [[ -n $strip ]]; then
  # What the install should have made of the built program.
  "$strip" -o "$scratch/kovran.stripped" "$built"
  expected[bin/kovran]="$scratch/kovran.stripped"
fi

for path in "${!expected[@]}"; do
  if [[ ! -f "$prefix/$path" ]]; then
    fail "$path was not installed"
  elif ! cmp -s "${expected[$path]}" "$prefix/$path"; then
    fail "$path differs from ${expected[$path]}"
  fi
done
while IFS= read -r -d '' installed; do
  path=${installed#"$prefix/"}
  [[ -v "expected[$path]" ]] || fail "unexpected file installed: $path"
done < <(find "$prefix" \( -type f -o -type l \) -print0)
[[ -x "$prefix/bin/kovran" ]] || fail "bin/kovran is not executable"
if [[ -n $strip && -f "$prefix/bin/kovran" ]]; then
  # The installed program holds no symbol table and no debug sections.
  sections=$(LC_ALL=C readelf -S -W "$prefix/bin/kovran" 2>&1) || fail "readelf cannot read bin/kovran: $sections"
  if grep -qE '[[:space:]]\.(symtab|debug_[a-z_]+)[[:space:]]' <<<"$sections"; then
    fail "bin/kovran is not stripped: $(grep -oE '\.(symtab|debug_[a-z_]+)' <<<"$sections" | tr '\n' ' ')"
  fi
fi
size=$(stat -c %s "$prefix/bin/kovran" 2>/dev/null || echo 0)
if ((size_limit > 0 && size >= size_limit)); then
  fail "bin/kovran is $size bytes, not under $size_limit"
fi

# The installed program on a copy of the installed sample, at a fixed time.
board="$scratch/board"
cp -R "$prefix/share/doc/kovran/examples" "$board"
status=0
(cd "$board" && LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-21 10:07:00" TZ=UTC \
  "$prefix/bin/kovran" ARTICLE.TXT >"$scratch/run.log") || status=$?
[[ $status -eq 0 ]] || fail "the installed kovran exited with status $status: $(cat "$scratch/run.log")"
for bulletin in NEWS.ASC NEWS.ANS; do
  if [[ ! -f "$board/$bulletin" ]]; then
    fail "the sample run wrote no $bulletin"
  elif ! grep -q 'POSTED: 12/21/26 at 10:07' "$board/$bulletin"; then
    fail "$bulletin does not hold the article posted at 12/21/26 10:07"
  fi
done

if ((failures)); then
  echo "$failures problem(s) in the installed tree under $prefix" >&2
  exit 1
fi
echo "install tree under a scratch prefix: ${#expected[@]} files as expected, bin/kovran $size bytes${strip:+ (stripped)}, sample run completed"
