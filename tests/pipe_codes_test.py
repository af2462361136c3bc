#!/usr/bin/python3
"""Pipe codes as callers see them: with `colour codes = pipe`, |00 to |23
in a posted article colour the ANSI bulletin as the colour sequences they
stand for, drawn here on the terminal model pyte, while the ASCII bulletin,
the web page's text and the feed hold the characters without them; every
bar is 79 columns on the terminal. With `colour codes = ansi`, the codes are
text, and every file is what a KOVRAN.CFG without settings makes.

Usage: pipe_codes_test.py PROGRAM LIBFAKETIME
"""

import html.parser
import os
import re
import sys
import xml.etree.ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402
from web_support import Board, Checks, dos  # noqa: E402

try:
    import pyte
except ImportError:
    web_support.need("pyte", "apt-get install python3-pyte")

COLUMNS = 80
WHEN = "2026-12-21 10:07:00"
# Bar, headline, date and article colours: the headline on blue, the
# article grey on black.
COLORS = (14, 4, 15, 4, 11, 4, 7, 0)

# The colours of a PC text screen in ANSI order, 8 to 15 the bright ones,
# as pyte names the first eight.
PYTE_COLORS = {"black": 0, "red": 1, "green": 2, "brown": 3, "blue": 4, "magenta": 5,
               "cyan": 6, "white": 7}
RED, YELLOW, BLUE, GREY, BRIGHT_RED, BRIGHT_GREEN, BRIGHT_CYAN, WHITE = 1, 11, 4, 7, 9, 10, 14, 15

HEADLINE = b"|14Night |20Owl|04 news || more"
BODY = [
    b"|12Bright red|07 then grey, |17|15white on blue||",
    b"|14yellow|04red, not bold",
    b"No codes: |24 |1x |x |-1 and a lone bar |",
    b"|||14a bar, then yellow",
    b"Typed \x1b[1;32mgreen\x1b[0m and |11cyan",
]
ARTICLE = dos([HEADLINE] + BODY)

SHOWN_HEADLINE = "Night Owl news | more"
SHOWN_BODY = [
    "Bright red then grey, white on blue|",
    "yellowred, not bold",
    "No codes: |24 |1x |x |-1 and a lone bar |",
    "|a bar, then yellow",
    "Typed green and cyan",
]

# (the text of a row, characters in it, their (foreground, background)): the
# headline in the bar's row, over the headline's blue, then the body.
LOOKS = [
    ("Night Owl", "Night", (YELLOW, BLUE)),
    ("Night Owl", "Owl", (YELLOW, RED)),
    ("Night Owl", " news | more", (RED, RED)),
    (SHOWN_BODY[0], "Bright red", (BRIGHT_RED, 0)),
    (SHOWN_BODY[0], " then grey, ", (GREY, 0)),
    (SHOWN_BODY[0], "white on blue|", (WHITE, BLUE)),
    (SHOWN_BODY[1], "yellow", (YELLOW, 0)),
    (SHOWN_BODY[1], "red, not bold", (RED, 0)),
    (SHOWN_BODY[2], SHOWN_BODY[2], (GREY, 0)),
    (SHOWN_BODY[3], "|", (GREY, 0)),
    (SHOWN_BODY[3], "a bar, then yellow", (YELLOW, 0)),
    (SHOWN_BODY[4], "green", (BRIGHT_GREEN, 0)),
    (SHOWN_BODY[4], "cyan", (BRIGHT_CYAN, 0)),
]

# More headlines, each posted on top: one whose codes would make the ANSI
# bar too long for the next run, and one that the bar cuts at 45.
MORE_HEADLINES = [
    (b"|14a|04b" * 4 + b"|14axy", "ababababaxy", True),
    (b"|15" + b"x" * 30 + b"|09" + b"y" * 30, "x" * 30 + "y" * 15, False),
]
TOO_LONG = ("Warning: the headline's colour sequences would make the ANSI bar line too long "
            "for the next run to read back; the bar shows the headline without them.")

CODES = re.compile(r"\|(?:[01][0-9]|2[0-3])")


def screen_of(ansi):
    """The ANSI bulletin on pyte's 80-column screen. The host's more-prompt
    code is a pause, shown as nothing; pyte would stop drawing at it."""
    text = ansi.replace(b"\x05\x10", b"").decode("cp437")
    rows = text.count("\n") + sum(len(line) // COLUMNS + 1 for line in text.split("\n")) + 2
    screen = pyte.Screen(COLUMNS, rows)
    pyte.Stream(screen).feed(text)
    return screen


def row_text(screen, y, columns=COLUMNS):
    return "".join(screen.buffer[y][x].data for x in range(columns)).rstrip(" ")


def look(cell):
    """(foreground, background) as a PC screen shows the cell: bold brightens."""
    return (PYTE_COLORS.get(cell.fg, 7) + (8 if cell.bold else 0), PYTE_COLORS.get(cell.bg, 0))


def drawn(line):
    """What the terminal shows of one line, and how many columns its cursor
    moves over drawing it."""
    screen = pyte.Screen(200, 3)
    pyte.Stream(screen).feed(line.decode("cp437"))
    return row_text(screen, 0, 200), screen.cursor.x


def bar_width(line):
    return drawn(line)[1]


def bar_lines(bulletin):
    return [line for line in bulletin.split(b"\r\n") if b"POSTED:" in line]


class PreText(html.parser.HTMLParser):
    """The text of the page's screens, the <pre> elements."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside, self.text = 0, ""

    def handle_starttag(self, tag, attrs):
        self.inside += tag == "pre"

    def handle_endtag(self, tag):
        self.inside -= tag == "pre"

    def handle_data(self, data):
        if self.inside:
            self.text += data


def shown_rows(rows):
    return [row for row in (r.rstrip(" ") for r in rows) if row]


def check_bulletins(checks, board, name):
    ascii_bulletin, ansi_bulletin = board.read("NEWS.ASC"), board.read("NEWS.ANS")
    # The ASCII bulletin: the characters alone.
    checks.check(b"\x1b" not in ascii_bulletin, name + ": a colour sequence in the ASCII bulletin")
    ascii_lines = ascii_bulletin.decode("cp437").split("\r\n")
    checks.equal(CODES.findall("\n".join(ascii_lines)), [], name + ": codes in the ASCII bulletin")
    bar = next(i for i, line in enumerate(ascii_lines) if "POSTED:" in line)
    checks.check(SHOWN_HEADLINE in ascii_lines[bar], name + ": ASCII bar " + ascii_lines[bar])
    checks.equal(ascii_lines[bar + 2:bar + 2 + len(SHOWN_BODY)], SHOWN_BODY, name + ": ASCII body")
    # The ANSI bulletin: the sequences themselves, and what they show.
    checks.check(b"\x1b[1;33mNight \x1b[41mOwl\x1b[22;31m news | more" in ansi_bulletin,
                 name + ": the headline's sequences in the ANSI bulletin")
    screen = screen_of(ansi_bulletin)
    rows = [row_text(screen, y) for y in range(screen.lines)]
    checks.equal(CODES.findall("\n".join(rows)), [], name + ": codes on the terminal")
    for row, start, want in LOOKS:
        y = next((i for i, text in enumerate(rows) if row in text), None)
        if not checks.check(y is not None, "{}: no row shows {!r}".format(name, row)):
            continue
        x = rows[y].find(start)
        looks = {look(screen.buffer[y][x + i]) for i in range(len(start))}
        checks.equal(looks, {want}, "{}: the colours of {!r}".format(name, start))
    for bulletin, lines in (("NEWS.ASC", ascii_bulletin), ("NEWS.ANS", ansi_bulletin)):
        for line in bar_lines(lines):
            checks.equal(bar_width(line), 79, "{}: {} bar {!r}".format(name, bulletin, line))
    # The page's screens show what the terminal shows, and no code.
    page = PreText()
    page.feed(board.read("news.html").decode("utf-8"))
    checks.check("\x1b" not in page.text and not CODES.search(page.text),
                 name + ": sequences or codes on the page")
    checks.equal(shown_rows(page.text.split("\n")), shown_rows(rows),
                 name + ": the page's rows against the terminal's")
    # The feed: the ASCII bulletin's headline and body.
    atom = "{http://www.w3.org/2005/Atom}"
    entry = xml.etree.ElementTree.fromstring(board.read("news.atom")).findall(atom + "entry")[0]
    checks.equal(entry.findtext(atom + "title"), SHOWN_HEADLINE, name + ": feed title")
    content = "".join(entry.find(atom + "content").itertext())
    checks.equal(content.split("\n"), SHOWN_BODY, name + ": feed content")


def pipe_codes(checks, program, libfaketime):
    board = Board(program, libfaketime)
    try:
        board.configure(colors=COLORS, extra=False, settings=[b"colour codes = pipe"])
        board.write("ARTICLE.TXT", ARTICLE)
        output = board.run(WHEN, "ARTICLE.TXT")
        checks.check("Warning" not in output, "pipe: a warning: " + output)
        check_bulletins(checks, board, "pipe")

        preview = board.run(WHEN, "--preview", "ARTICLE.TXT")
        checks.check("\x1b[1;33mNight \x1b[41mOwl" in preview and "|14" not in preview,
                     "pipe: the preview shows the codes' sequences: " + preview)

        for i, (headline, shown, too_long) in enumerate(MORE_HEADLINES):
            board.write("ARTICLE.TXT", dos([headline, b"|14The body."]))
            output = board.run("2026-12-21 11:{:02d}:00".format(i), "ARTICLE.TXT")
            checks.equal(TOO_LONG in output, too_long, "pipe: the bar-length warning for " + shown)
            for bulletin in ("NEWS.ASC", "NEWS.ANS"):
                bar = bar_lines(board.read(bulletin))[0]
                text, width = drawn(bar)
                checks.equal(width, 79, "pipe: {} bar {!r}".format(bulletin, bar))
                checks.check("\u2563" + shown + "\u2560" in text and not CODES.search(text),
                             "pipe: {} bar shows {!r}: {!r}".format(bulletin, shown, text))

        # A replacement is posted as an article is: its codes translated too.
        board.write("ARTICLE.TXT", dos([b"|12Mended |17headline", b"|14The mended body."]))
        board.run("2026-12-21 12:00:00", "--replace", "1", "ARTICLE.TXT")
        ascii_bulletin, ansi_bulletin = board.read("NEWS.ASC"), board.read("NEWS.ANS")
        checks.check(b"Mended headline" in ascii_bulletin and b"\r\nThe mended body.\r\n" in
                     ascii_bulletin and b"\x1b" not in ascii_bulletin,
                     "pipe: the replacement in the ASCII bulletin")
        checks.check(b"\x1b[1;31mMended \x1b[44mheadline" in ansi_bulletin and
                     b"\x1b[1;33mThe mended body." in ansi_bulletin,
                     "pipe: the replacement's sequences in the ANSI bulletin")
        for bulletin, data in (("NEWS.ASC", ascii_bulletin), ("NEWS.ANS", ansi_bulletin)):
            checks.equal(bar_width(bar_lines(data)[0]), 79, "pipe: replacement bar in " + bulletin)
    finally:
        board.remove()


def codes_as_text(checks, program, libfaketime):
    """`colour codes = ansi` makes what no setting makes: the codes are text."""
    made = {}
    for name, settings in (("no settings", []), ("ansi", [b"colour codes = ansi"])):
        board = Board(program, libfaketime)
        try:
            board.configure(colors=COLORS, extra=False, settings=settings)
            board.write("ARTICLE.TXT", ARTICLE)
            output = board.run(WHEN, "ARTICLE.TXT")
            made[name] = [output] + [board.read(f) for f in
                                     ("NEWS.ASC", "NEWS.ANS", "news.html", "news.atom")]
        finally:
            board.remove()
    for what, without, with_ansi in zip(("console", "NEWS.ASC", "NEWS.ANS", "news.html",
                                         "news.atom"), made["no settings"], made["ansi"]):
        checks.check(without == with_ansi, "ansi: {} differs from that of no settings".format(what))
    _, ascii_bulletin, ansi_bulletin, page, feed = made["ansi"]
    # Each line as the bulletin holds it, but for its colour sequences.
    typed = re.compile(rb"\x1b\[[0-9;]*m")
    for what, data in (("NEWS.ASC", ascii_bulletin), ("NEWS.ANS", ansi_bulletin)):
        checks.check(b"|14Night |20Owl|04 ne" in data, "ansi: the headline's codes in " + what)
        for line in BODY:
            checks.check(typed.sub(b"", line) + b"\r\n" in typed.sub(b"", data),
                         "ansi: {!r} in {}".format(line, what))
        for line in bar_lines(data):
            checks.equal(bar_width(line), 79, "ansi: {} bar {!r}".format(what, line))
    checks.check(b"|14Night" in page and b"|14Night" in feed, "ansi: the codes on the web")


def main():
    program, libfaketime = web_support.arguments()
    checks = Checks()
    pipe_codes(checks, program, libfaketime)
    codes_as_text(checks, program, libfaketime)
    checks.finish()


if __name__ == "__main__":
    main()
