#!/usr/bin/env python3
"""Bar lines as a caller's terminal shows them: every new bar line is 79
columns wide in both bulletins, whatever colour sequences, more-prompt
codes or characters that need a plain form its headline holds; every
character of a first line stands once, in the bar or in the first body
line; and after a colour reset typed into the headline or the body, the
headline's or the article's own colours follow.

Runs the kovran given as the first argument (the second is libfaketime,
for a fixed clock), posts one article for each headline, and draws each
bar line of both bulletins on the terminal model pyte.

Exit status 0 when all of that holds, 1 otherwise, 77 when pyte or
libfaketime is missing (a failure where CI=true is set)."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_support import FIRST_LINES, visible  # noqa: E402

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
     "14", "4", "15", "4", "11", "4", "2", "1", "1"]) + "\r\n"
# The headline bright white on blue, the article green on red (not the
# terminal's own colours, so that a reset to those shows).
HEADLINE_COLORS = ("white", "blue", True)
ARTICLE_COLORS = ("green", "red", False)
HEADLINE_TYPED = "\x1b[1;33mNew \x1b[0m files in area 3"
BODY_TYPED = "\x1b[1;33mNew \x1b[0m files in area 3, \x1b[1;32mgreen\x1b[m and \x1b[0;1;33mon"


def post(folder, headline, body="The body."):
    with open(os.path.join(folder, "ARTICLE.TXT"), "wb") as article:
        article.write((headline + "\r\n" + body + "\r\n").encode("utf-8"))
    env = dict(os.environ, LD_PRELOAD=FAKETIME, FAKETIME="2026-12-21 10:07:00",
               TZ="UTC", LC_ALL="C")
    subprocess.run([KOVRAN, "-q", "ARTICLE.TXT"], cwd=folder, env=env, check=True,
                   stdout=subprocess.DEVNULL)


def shown_width(line):
    """How many columns the terminal's cursor moves over drawing `line`."""
    screen = pyte.Screen(200, 3)
    pyte.Stream(screen).feed(line.decode("cp437"))
    return screen.cursor.x


def screen_of(path):
    """The bulletin at `path` on a terminal wide enough that no line wraps."""
    with open(path, "rb") as text:
        data = text.read().replace(b"\x05\x10", b"").decode("cp437")
    screen = pyte.Screen(400, data.count("\n") + 3)
    pyte.Stream(screen).feed(data.replace("\r\n", "\r\n"))
    return screen


def row_text(screen, y):
    return "".join(screen.buffer[y][x].data for x in range(screen.columns))


def bar_row(screen):
    return next(y for y in range(screen.lines) if "POSTED:" in row_text(screen, y))


def check_first_lines(folder, failures):
    """Each first line shows once: the bar's headline and the first body line."""
    for name, line in FIRST_LINES.items():
        post(folder, line)
        for bulletin in ("NEWS.ASC", "NEWS.ANS"):
            screen = screen_of(os.path.join(folder, bulletin))
            y = bar_row(screen)
            bar = row_text(screen, y)
            headline = bar[3:bar.index("\u251c", 3)]  # between bar_1 and bar_2
            body = row_text(screen, y + 2).rstrip(" ")
            shown = headline + ("" if body == "The body." else body)
            if shown != visible(line):
                failures.append(f"first line {name}: {bulletin} shows {shown!r}")
            if len(headline) > 45:
                failures.append(f"first line {name}: {bulletin} bar shows {len(headline)}")


def colors_of(cell):
    return (cell.fg, cell.bg, cell.bold)


def check_resets(folder, failures):
    """A typed reset gives back the element's own colours at once."""
    post(folder, HEADLINE_TYPED, BODY_TYPED)
    screen = screen_of(os.path.join(folder, "NEWS.ANS"))
    y = bar_row(screen)
    for name, row, start, typed, colors in (("headline", y, 3, HEADLINE_TYPED, HEADLINE_COLORS),
                                            ("body", y + 2, 0, BODY_TYPED, ARTICLE_COLORS)):
        shown = visible(typed)
        cells = [screen.buffer[row][start + i] for i in range(len(shown))]
        if "".join(cell.data for cell in cells) != shown:
            failures.append(f"reset in the {name}: shows {''.join(c.data for c in cells)!r}")
            continue
        # The typed colours hold up to the next reset ("New", "green", and
        # "on" after ESC [ 0;1;33 m): yellow or green on the element's
        # background. Every other cell is in the element's own colours.
        in_typed = [False] * len(shown)
        for word in ("New ", "green", " on"):
            at = shown.find(word)
            if at >= 0:
                for i in range(at, at + len(word)):
                    in_typed[i] = True
        if colors_of(cells[0])[0] != "brown":
            failures.append(f"reset in the {name}: typed yellow not shown: {colors_of(cells[0])}")
        for i, cell in enumerate(cells):
            if cell.bg != colors[1] or (not in_typed[i] and colors_of(cell) != colors):
                failures.append(f"reset in the {name}: {shown[i]!r} at {i} in "
                                f"{colors_of(cell)}, not the {name}'s {colors}")
                break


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
        check_first_lines(folder, failures)
        check_resets(folder, failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(HEADLINES)} headlines, {len(FIRST_LINES)} first lines, a typed reset: "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
