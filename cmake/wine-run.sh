#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh WINE PROGRAM [ARGUMENT...],
# in the prefix $WINEPREFIX (made on first use).
#
# The first program in a prefix starts Wine's server and the prefix's system
# processes. Started by a test, they would keep its standard output and
# error open long after it ended, so that ctest waits for them, and run on
# the date the test fakes. So they are started here first, on their own:
# output to /dev/null, no libfaketime, and kept until 30 seconds after the
# last program ends.
set -eu
wine="$1"
shift
: "${WINEPREFIX:?wine-run.sh needs WINEPREFIX}"
wineserver="$(dirname "$wine")/wineserver64"
[ -x "$wineserver" ] || wineserver="$(dirname "$wine")/wineserver"
(
  # One start at a time; the others wait here until the server is up.
  flock 9
  # Neither may keep the lock's descriptor: what they leave running would
  # hold the lock.
  if env -u LD_PRELOAD -u FAKETIME "$wineserver" -p30 </dev/null >/dev/null 2>&1 9>&-; then
    # A new server (an old one makes it exit with 2): bring up the prefix.
    env -u LD_PRELOAD -u FAKETIME "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
# The server times the program's waits on the real monotonic clock, so the
# program must read that clock too; libfaketime then fakes only its date.
export FAKETIME_DONT_FAKE_MONOTONIC=1
exec "$wine" "$@"
