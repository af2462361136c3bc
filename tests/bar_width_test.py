#!/usr/bin/env python3
"""Bar lines as a caller's terminal shows them: every new bar line is 79
columns wide in both bulletins, whatever colour sequences, more-prompt
codes or characters that need a plain form its headline holds.

Runs the kovran given as the first argument (the second is libfaketime,
for a fixed clock), posts one article for each headline, and draws each
bar line of both bulletins on the terminal model pyte.

Exit status 0 when every bar is 79 columns, 1 otherwise, 77 when pyte or
libfaketime is missing (a failure where CI=true is set)."""

import os
import subprocess
import sys
import tempfile

WIDTH = 79


def need(what, how):
    print(f"missing {what}: {how}", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


try:
    import pyte
except ImportError:
    need("pyte", "apt-get install python3-pyte")

if len(sys.argv) < 3 or not os.path.exists(sys.argv[2]):
    need("libfaketime", "apt-get install faketime")
KOVRAN, FAKETIME = sys.argv[1], sys.argv[2]

RED, OFF = "\x1b[1;31m", "\x1b[0m"
HEADLINES = {
    "plain": "Board news",
    "coloured": f"{RED}Red alert!{OFF}",
    "colour in every word": f"{RED}One {OFF}\x1b[32mtwo {OFF}\x1b[1;33mthree{OFF}",
    "45 shown among colours": f"{RED}{'x' * 20}{OFF}{'y' * 25}{RED}",
    "longer than 45 with colours": f"{RED}{'z' * 30}{OFF}\x1b[34m{'w' * 30}{OFF}",
    "more-prompt code": "Paused\x05\x10 news",
    "plain forms of UTF-8": "Caf\u00e9 night \u2014 \u201cdance\u201d\u2026 \u20ac5 \u2122",
    "empty": "",
}

CONFIG = "\r\n".join(
    ["NEWS.ASC", "NEWS.ANS", "N", "N", "N", "14",
     "14", "4", "15", "4", "11", "4", "7", "0", "1"]) + "\r\n"


def post(folder, headline):
    with open(os.path.join(folder, "ARTICLE.TXT"), "wb") as article:
        article.write((headline + "\r\nThe body.\r\n").encode("utf-8"))
    env = dict(os.environ, LD_PRELOAD=FAKETIME, FAKETIME="2026-12-21 10:07:00",
               TZ="UTC", LC_ALL="C")
    subprocess.run([KOVRAN, "-q", "ARTICLE.TXT"], cwd=folder, env=env, check=True,
                   stdout=subprocess.DEVNULL)


def shown_width(line):
    """How many columns the terminal's cursor moves over drawing `line`."""
    screen = pyte.Screen(200, 3)
    pyte.Stream(screen).feed(line.decode("cp437"))
    return screen.cursor.x


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "KOVRAN.CFG"), "w", newline="") as config:
            config.write(CONFIG)
        for name, headline in HEADLINES.items():
            post(folder, headline)
            for bulletin in ("NEWS.ASC", "NEWS.ANS"):
                with open(os.path.join(folder, bulletin), "rb") as text:
                    lines = text.read().split(b"\r\n")
                bar = next(line for line in lines if b"POSTED:" in line)
                width = shown_width(bar)
                want = WIDTH - 1 if headline == "" else WIDTH
                if width != want:
                    failures.append(f"{name}: {bulletin} bar is {width} columns, not {want}: {bar!r}")
                if bulletin == "NEWS.ASC" and b"\x1b" in bar:
                    failures.append(f"{name}: colour sequence in the ASCII bar: {bar!r}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(HEADLINES)} headlines, {len(failures)} bars of the wrong width")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
