#!/usr/bin/env bash
# Feeds one sequence of runs, postings and maintenance at fixed dates, to
# each kovran given and fails unless all of them write the same bytes: both
# bulletins, the console and the exit status of every run. The first program
# is the reference (the native build); the others are builds for other
# machines, each given as what starts it (a cross build's kovran-under-test).
#
#   cmake/round_trip.sh build/kovran build-aarch64/kovran-under-test ...
#
# The date of each run is fixed with libfaketime (LIBFAKETIME names it, or
# it is looked for where Debian puts it). ROUND_TRIP_KEEP=1 keeps the
# files, to look at.
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 REFERENCE-PROGRAM OTHER-PROGRAM..." >&2
  exit 2
fi
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
set -- "${programs[@]}"
examples="$(cd "$(dirname "$0")/../examples" && pwd)"
libfaketime="${LIBFAKETIME:-}"
if [[ -z "$libfaketime" ]]; then
  for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [[ -f "$candidate" ]] && libfaketime="$candidate" && break
  done
fi
if [[ ! -f "$libfaketime" ]]; then
  echo "$0: libfaketime not found (Debian package faketime); set LIBFAKETIME" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kovran-round-trip-XXXXXX")
if [[ -n "${ROUND_TRIP_KEEP:-}" ]]; then
  echo "The files stay in $work."
else
  trap 'rm -rf "$work"' EXIT
fi

# DOS text: each argument a line, ended by CR LF.
dos() { printf '%s\r\n' "$@"; }

# A configuration: bulletin paths, flags, keeping days, colours, bar style.
config() { # extra-info clear-screen more-prompt keep bar-style
  dos NEWS.ASC pub/NEWS.ANS "$1" "$2" "$3" "$4" 14 4 15 4 11 4 7 0 "$5"
}

long_line=$(printf 'The quick brown fox jumps over the lazy dog %02d. ' $(seq 1 9))

# Articles. The second has bytes of every kind a board posts: line-drawing
# and accented letters of code page 437, colour sequences, the more-prompt
# code, a NUL, lines longer than a chunk, and a Ctrl-Z with rubbish after.
article_1() { cat "$examples/ARTICLE.TXT"; }
article_2() {
  printf '\xc9\xcd\xcd Caf\x82 opening \xcd\xcd\xbb caf\x82 \x84\x94\x81\r\n'
  dos "$long_line$long_line"
  printf '\x1b[1;33mYellow\x1b[0m and \x1b[44mblue\x1b[0m\r\n'
  printf 'A line with the more-prompt code \x05\x10 inside\r\n'
  printf 'A NUL \x00 in the middle, a tab\there, trailing blanks   \r\n'
  dos "" "After a blank line." "$long_line"
  printf 'Last line\r\n\x1aRubbish after the end of file\r\n'
}
article_3() {
  dos "A headline well beyond the seventy-nine characters that a first line holds, continued" \
    "POSTED: 13/45/99 at 99:99 is not a date" "Body."
}
article_4() { dos "Leap day" "Posted on February 29."; }

# Runs the whole sequence with one program in a fresh copy of the sample
# directory; keeps what each run leaves in $out/<step>.*.
run_sequence() { # program out
  local program="$1" out="$2" dir="$2.dir"
  mkdir -p "$out" "$dir/pub"
  cp "$examples/XTRAINFO.TXT" "$dir/"
  local step=0
  run() { # when config-args... -- args...
    local when="$1"
    shift
    local config_args=()
    while [[ "$1" != -- ]]; do config_args+=("$1") && shift; done
    shift
    config "${config_args[@]}" >"$dir/KOVRAN.CFG"
    step=$((step + 1))
    local status=0
    (cd "$dir" && env -u LANG -u LC_CTYPE LC_ALL=C TZ=UTC LD_PRELOAD="$libfaketime" \
      FAKETIME="@$when" "$program" "$@" </dev/null >"$out/$step.console") || status=$?
    echo "$status" >"$out/$step.status"
    for bulletin in NEWS.ASC pub/NEWS.ANS; do
      if [[ -f "$dir/$bulletin" ]]; then cp "$dir/$bulletin" "$out/$step.${bulletin##*.}"; fi
    done
  }
  article_1 >"$dir/ARTICLE.TXT"
  run "2026-12-20 09:00:00" Yes Yes Yes 14 2 -- ARTICLE.TXT
  article_2 >"$dir/SECOND.TXT"
  run "2026-12-24 23:59:30" Yes Yes Yes 14 2 -- SECOND.TXT
  run "2027-01-02 08:30:00" No No Yes 14 6 --
  article_3 >"$dir/THIRD.TXT"
  run "2027-01-05 12:00:00" Yes No No 14 4 -- THIRD.TXT
  run "2027-01-16 00:00:01" Yes Yes Yes 14 1 --
  run "2027-02-01 06:00:00" Yes Yes Yes 14 3 --
  article_4 >"$dir/LEAP.TXT"
  run "2028-02-29 18:45:00" No Yes Yes 10 5 -- LEAP.TXT
  run "2028-03-10 23:59:59" No Yes Yes 10 0 --
  run "2028-03-11 00:00:00" No Yes Yes 10 7 --
  # Failures: a missing article, and a wrong command line.
  run "2028-03-12 10:00:00" Yes Yes Yes 14 2 -- MISSING.TXT
  run "2028-03-12 10:01:00" Yes Yes Yes 14 2 -- ARTICLE.TXT SECOND.TXT
}

failed=0
reference="$work/0"
run_sequence "$1" "$reference"
# A date that did not take would make every build write today's instead.
if ! grep -qx 0 "$reference/1.status" || ! grep -q "12/20/26 at 09:00" "$reference/1.console"; then
  echo "FAIL: the reference program $1 did not complete its first run at its date:" >&2
  cat "$reference/1.console" >&2
  exit 1
fi
index=0
for program in "${@:2}"; do
  index=$((index + 1))
  run_sequence "$program" "$work/$index"
  if diff -r "$reference" "$work/$index" >/dev/null; then
    echo "same bytes: $program and $1 ($(find "$reference" -type f | wc -l) files)"
    continue
  fi
  failed=1
  echo "FAIL: $program writes other bytes than $1:" >&2
  diff -rq "$reference" "$work/$index" >&2 || true
  for file in "$reference"/*; do
    other="$work/$index/${file##*/}"
    if [[ -f "$other" ]] && ! cmp -s "$file" "$other"; then
      echo "-- ${file##*/}, first differing bytes (offset, reference, other, octal):" >&2
      cmp -l "$file" "$other" 2>&1 | head -5 >&2 || true
    fi
  done
done
exit "$failed"
