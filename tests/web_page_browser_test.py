#!/usr/bin/python3
"""The web page in a real browser: headless Chromium shows it cell for cell
as the terminal emulator pyte shows the ANSI bulletin of the same run
(character, foreground, background and blinking), html5lib parses it
strictly, and it fits a phone's width.

Usage: web_page_browser_test.py PROGRAM LIBFAKETIME
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402
from web_support import FIRST_LINES, Board, Checks, dos, visible  # noqa: E402

try:
    import pyte
except ImportError:
    web_support.need("pyte", "apt-get install python3-pyte")
try:
    import html5lib
except ImportError:
    web_support.need("html5lib", "apt-get install python3-html5lib")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    web_support.need("selenium", "apt-get install python3-selenium")
CHROMIUM, CHROMEDRIVER = "/usr/bin/chromium", "/usr/bin/chromedriver"
for tool, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
    if not os.access(tool, os.X_OK):
        web_support.need(tool, "apt-get install " + package)

COLUMNS = 80

# The PC text screen's colours, in ANSI order (1 red, 4 blue); 8-15 are the
# bright ones.
PALETTE = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170),
           (0, 170, 170), (170, 170, 170), (85, 85, 85), (255, 85, 85), (85, 255, 85),
           (255, 255, 85), (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255)]
PYTE_COLORS = {"black": 0, "red": 1, "green": 2, "brown": 3, "blue": 4, "magenta": 5,
               "cyan": 6, "white": 7}


def pc_colors(cell):
    """What a PC text screen shows for a pyte cell: bold brightens the
    foreground, reverse swaps the two colours first."""
    foreground = PYTE_COLORS.get(cell.fg, 7)
    background = PYTE_COLORS.get(cell.bg, 0)
    if cell.reverse:
        foreground, background = background, foreground
    if cell.bold:
        foreground += 8
    return PALETTE[foreground], PALETTE[background]


def terminal_screen(ansi):
    """The ANSI bulletin on pyte's 80-column screen, tall enough for all of
    it. The host's more-prompt code is a pause, shown as nothing; pyte would
    stop drawing at it. Blinking cells come out as italics."""
    text = ansi.replace(b"\x05\x10", b"").decode("cp437")
    # pyte keeps no blinking; it is carried as italics, which no bulletin here uses.
    text = re.sub(r"\x1b\[([0-9;]*)m", lambda m: "\x1b[" + ";".join(
        "3" if part == "5" else part for part in m.group(1).split(";")) + "m", text)
    rows = text.count("\n") + sum(len(line) // COLUMNS + 1 for line in text.split("\n")) + 2
    screen = pyte.Screen(COLUMNS, rows)
    pyte.Stream(screen).feed(text)
    return screen


# Every character of the page's screen: where the browser put it and how it
# looks. Walks the text of each <pre> of <main>.
CELLS_SCRIPT = """
const main = document.querySelector('main');
const box = main.getBoundingClientRect();
const pres = main.querySelectorAll('pre');
const top = pres[0].getBoundingClientRect().top;
const cells = [];
const range = document.createRange();
for (const pre of pres) {
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    const element = node.parentElement;
    const style = getComputedStyle(element);
    let behind = element;
    let background = getComputedStyle(behind).backgroundColor;
    while (background === 'rgba(0, 0, 0, 0)' && behind.parentElement) {
      behind = behind.parentElement;
      background = getComputedStyle(behind).backgroundColor;
    }
    for (let i = 0; i < node.length; i++) {
      if (node.data[i] === '\\n') continue;
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      cells.push([node.data[i], r.left - box.left, r.top - top, r.width, style.color,
                  background, style.animationName]);
    }
  }
}
return {width: box.width / 80, height: parseFloat(getComputedStyle(pres[0]).lineHeight),
        cells: cells};
"""


def rgb(css):
    found = re.fullmatch(r"rgba?\((\d+), (\d+), (\d+)(?:, [\d.]+)?\)", css)
    return tuple(int(part) for part in found.groups()) if found else css


def page_cells(browser, checks, name):
    """(row, column) -> (character, foreground, background, blinking), as
    the browser lays the page out; checks that every character sits on the
    grid of an 80-column screen."""
    browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    blinking = [cell[6] != "none" for cell in browser.execute_script(CELLS_SCRIPT)["cells"]]
    # Without the blinking animation, so that the colours are the steady ones.
    browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
    shown = browser.execute_script(CELLS_SCRIPT)
    width, height = shown["width"], shown["height"]
    cells = {}
    off_grid = 0
    for (char, x, y, w, color, background, _), blink in zip(shown["cells"], blinking):
        row, column = round(y / height), round(x / width)
        if abs(x - column * width) > width / 4 or abs(w - width) > width / 4 or \
                abs(y - row * height) > height / 3:
            off_grid += 1
            if off_grid <= 5:
                checks.check(False, "{}: {!r} at x {:.1f} y {:.1f} width {:.1f} is off the {:.2f} "
                             "by {:.2f} grid".format(name, char, x, y, w, width, height))
        checks.check((row, column) not in cells, "{}: two characters in row {} column {}".format(
            name, row, column))
        checks.check(0 <= column < COLUMNS, "{}: {!r} in column {}".format(name, char, column))
        cells[(row, column)] = (char, rgb(color), rgb(background), blink)
    checks.check(off_grid == 0, "{}: {} characters off the grid".format(name, off_grid))
    return cells


def compare(checks, name, screen, cells):
    last_row = max([row for row, _ in cells] + [0])
    used_rows = [y for y in range(screen.lines)
                 if any(screen.buffer[y][x].data != " " for x in range(COLUMNS))]
    checks.equal(last_row, used_rows[-1] if used_rows else 0, name + ": last row with text")
    differences = 0
    for y in range(max(last_row, used_rows[-1] if used_rows else 0) + 1):
        for x in range(COLUMNS):
            cell = screen.buffer[y][x]
            foreground, background = pc_colors(cell)
            wanted = (cell.data, foreground, background, cell.italics)
            got = cells.get((y, x))
            if got is None:
                # Not in the page: it must look like nothing, a blank on black.
                same = cell.data == " " and background == PALETTE[0]
            else:
                same = got == wanted
            if not same:
                differences += 1
                if differences <= 12:
                    checks.check(False, "{}: row {} column {}: page {}, terminal {}".format(
                        name, y, x, got, wanted))
    checks.equal(differences, 0, name + ": cells that differ")
    print("{}: {} rows, {} characters on the page, compared".format(name, y + 1, len(cells)))


def listing_headlines(board, when):
    """The headlines as --list shows them, in Unicode."""
    listing = board.run(when, "--list")
    return [line[39:] for line in listing.splitlines() if re.match(r"^ +\d+  \d\d/", line)]


def check_page(checks, browser, board, name, when, phone_width=360):
    page = board.read("news.html")
    try:
        html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(page)
    except Exception as error:  # html5lib raises ParseError with the position
        checks.check(False, "{}: not valid HTML5: {}".format(name, error))
    checks.check(b"<script" not in page, name + ": holds a script")

    browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    browser.get("file://" + board.path("news.html"))
    compare(checks, name, terminal_screen(board.read("NEWS.ANS")), page_cells(browser, checks, name))

    facts = browser.execute_script("""
      const fonts = getComputedStyle(document.querySelector('pre')).fontFamily;
      return {title: document.title, lang: document.documentElement.lang,
              viewport: document.querySelector('meta[name=viewport]').content,
              fonts: fonts,
              outside: document.querySelectorAll('script,link,img,iframe,object,embed,style[src]').length,
              articles: [...document.querySelectorAll('main > article')].map(
                  a => [a.id, a.querySelector('h2').textContent,
                        a.querySelector('pre').textContent.split('\\n')[0]]),
              heading: document.querySelector('h1').textContent};
    """)
    checks.equal(facts["title"], "Night Owl BBS", name + ": title")
    checks.equal(facts["heading"], "Night Owl BBS", name + ": main heading")
    checks.equal(facts["lang"], "en", name + ": lang")
    checks.check("width=device-width" in facts["viewport"], name + ": viewport")
    checks.check(facts["fonts"].startswith('"Px437 IBM VGA 8x16"') and
                 facts["fonts"].endswith("monospace"), name + ": fonts " + facts["fonts"])
    checks.equal(facts["outside"], 0, name + ": elements that load something")
    # As the bulletin shows them; an article whose bar shows none has one on the page.
    headlines = [h if h.strip(" ") else "(no headline)" for h in listing_headlines(board, when)]
    checks.equal([a[1] for a in facts["articles"]], headlines, name + ": article headings")
    for anchor, headline, first_row in facts["articles"]:
        checks.check(re.fullmatch(r"posted-\d{4}-\d\d-\d\d-\d{4}(-[a-z0-9-]+)?", anchor) is not None,
                     "{}: article id {}".format(name, anchor))
        checks.check("POSTED:" in first_row, "{}: article {} starts with its bar line, not {!r}"
                     .format(name, anchor, first_row))
    ids = [a[0] for a in facts["articles"]]
    checks.equal(len(set(ids)), len(ids), name + ": distinct article ids")
    if ids:
        # A link to an article shows it.
        browser.get("file://" + board.path("news.html") + "#" + ids[-1])
        place = browser.execute_script("""
          const top = document.getElementById(arguments[0]).getBoundingClientRect().top;
          const end = document.documentElement.scrollHeight - window.innerHeight;
          return [window.scrollY, Math.min(top + window.scrollY, end)];""", ids[-1])
        checks.check(place[0] > 0 and abs(place[0] - place[1]) < 2,
                     "{}: the link to {} scrolls to {}, not {}".format(name, ids[-1], *place))

    # On a phone the screen fits the width: nothing to scroll sideways.
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": phone_width, "height": 740, "deviceScaleFactor": 2, "mobile": True})
    browser.get("file://" + board.path("news.html"))
    widths = browser.execute_script(
        "return [document.documentElement.scrollWidth, window.innerWidth]")
    checks.check(widths[0] <= widths[1] <= phone_width, "{}: {} wide on a phone {} wide".format(
        name, widths[0], widths[1]))
    browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


# The articles of the board that shows everything: each posted with its own
# bar style and colours, so that the bulletin holds all seven styles and
# every colour number.
BODIES = [
    [b"Typed colours: \x1b[1;31mbright red\x1b[0m, plain, \x1b[5;33;44mblinking\x1b[0m,",
     b"\x1b[7mreversed\x1b[0m, \x1b[1;7;32;45mbold reversed\x1b[0m, \x1b[30;47mblack on grey",
     b"\x1b[1m\x1b[34m\x1b[46mthree sequences\x1b[m and \x1b[;1;36mone with an empty part"],
    [b"Forward moves: A\x1b[10CB\x1b[CC\x1b[0CD, to the edge\x1b[200CZ",
     b"\x1b[1;36m\xdc\xdc\x1b[5C\xdb\xdb\x1b[0;44m\x1b[3C\x1b[0m art with holes"],
    [b"A long line: " + b"0123456789 abcdefghij " * 9 + b"end",
     b"x" * 80, b"y" * 159, b"z" * 160],
    [bytes(range(0x20, 0x7F)), bytes(range(0x80, 0xC0)), bytes(range(0xC0, 0x100))],
    [b"The headline of this one has a colour of its own."],
    [b"No headline at all."],
    [b"Markup: <b>bold?</b> &amp; 'single' \"double\" </pre> <!-- -->"],
    [b"Tabs:\ta\tb\tc", b"\t\t\tfar"],
]
HEADLINES = [b"Every colour, typed", b"Forward moves and art", b"Long lines wrap at 80 columns",
             b"Code page 437", b"\x1b[1;35mPurple\x1b[0m headline and it goes on past the bar",
             b"", b"<Markup> & \"quotes\"", b"Tabs"]
EXTRA = [b"Welcome to the Night Owl board, 300 to 33600 bps.",
         b"\xda\xc4\xc4\xbf Frames \xb0\xb1\xb2\xdb and " + b"a long line " * 8,
         b"Third line", b"Fourth line", b"Fifth line, never shown"]


def every_style_and_colour(program, libfaketime):
    board = Board(program, libfaketime)
    board.write("XTRAINFO.TXT", dos(EXTRA))
    when = None
    for i, style in enumerate([1, 2, 3, 4, 5, 6, 0, 7]):
        colors = (i, i, i + 8, (i + 3) % 8, (i * 5) % 16, (i + 5) % 8, (i * 3 + 1) % 16, (i * 7) % 8)
        board.configure(keeping_days=30, colors=colors, bar_style=style)
        board.write("ARTICLE.TXT", dos([HEADLINES[i]] + BODIES[i]))
        when = "2026-12-21 {:02d}:{:02d}:00".format(9 + i, 7 * i)
        board.run(when, "ARTICLE.TXT")
    return board, when


def no_news(program, libfaketime, style, more):
    board = Board(program, libfaketime)
    board.configure(bar_style=style, extra=False, clear=False, more=more,
                    colors=(12, 1, 15, 1, 14, 1, 10, 0))
    when = "2026-12-21 10:07:00"
    board.run(when)
    return board, when


def pipe_codes(program, libfaketime):
    """Pipe codes, bright and dark by turns: a dark colour after a bright one
    ends the brightness on the page as on the terminal."""
    board = Board(program, libfaketime)
    board.configure(extra=False, settings=[b"colour codes = pipe"])
    board.write("ARTICLE.TXT", dos([
        b"|14Pipe |04codes |20on red||",
        b"|12bright red|04dark red|15white|08dark grey|00black|07grey",
        b"|17on blue |14yellow|06brown|16 on black |11cyan|03dark cyan |24 ||| end"] +
        # Enough lines for a link to the article to scroll the page.
        [b"|%02dcode %d, |%02dthen %d" % (i % 24, i % 24, (i + 9) % 16, (i + 9) % 16)
         for i in range(48)]))
    when = "2026-12-21 10:07:00"
    board.run(when, "ARTICLE.TXT")
    return board, when


# A reset typed into a headline: the rest of it in the headline's colours.
HEADLINE_RESET = "\x1b[1;33mNew \x1b[0m files in area 3"
FIRST_LINE_COLORS = (14, 4, 15, 4, 11, 4, 2, 1)  # headline bright white on blue


def first_lines(program, libfaketime):
    board = Board(program, libfaketime)
    board.configure(keeping_days=30, colors=FIRST_LINE_COLORS, bar_style=1, extra=False,
                    clear=False)
    when = None
    for i, line in enumerate(list(FIRST_LINES.values()) + [HEADLINE_RESET]):
        board.write("ARTICLE.TXT", dos([line.encode("cp437"), b"The body."]))
        when = "2026-12-21 {:02d}:{:02d}:00".format(8 + i, i)
        board.run(when, "ARTICLE.TXT")
    return board, when


def check_first_lines(checks, browser, board, name):
    """Every character of each first line stands once on the page, in the
    bar or in the first body line (wrapped at 80 columns as the terminal
    wraps it); the headline with a typed reset is on the headline's
    background throughout, and in its colours from the reset on."""
    browser.get("file://" + board.path("news.html"))
    cells = page_cells(browser, checks, name)
    last = max(row for row, _ in cells)
    text = ["".join(cells.get((y, x), (" ",))[0] for x in range(COLUMNS)) for y in range(last + 1)]
    bars = [y for y, row in enumerate(text) if "POSTED:" in row]
    typed = list(FIRST_LINES.items()) + [("typed reset", HEADLINE_RESET)]
    checks.equal(len(bars), len(typed), name + ": bar lines")
    for y, (line_name, line) in zip(bars, reversed(typed)):
        headline = text[y][3:text[y].index("\u251c", 3)]
        body = ""
        z = y + 2
        while z <= last and text[z].rstrip(" ") != "The body.":
            body += text[z]
            z += 1
        checks.equal(headline + body.rstrip(" "), visible(line), "{}: {}".format(name, line_name))
    reset = visible(HEADLINE_RESET)
    y = bars[0]
    blue, bright_white = PALETTE[4], PALETTE[15]
    for i, char in enumerate(reset):
        got = cells[(y, 3 + i)]
        checks.check(got[0] == char and got[2] == blue and
                     (i < reset.index(" files") + 1 or got[1] == bright_white),
                     "{}: headline cell {} {!r} is {}, not in the headline's colours".format(
                         name, i, char, got))


def main():
    program, libfaketime = web_support.arguments()
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--disable-gpu", "--window-size=1280,1024",
                     "--force-device-scale-factor=1", "--lang=en-US"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
    browser = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    checks = Checks()
    boards = []
    try:
        for name, make in (
                ("every style and colour", lambda: every_style_and_colour(program, libfaketime)),
                ("pipe codes", lambda: pipe_codes(program, libfaketime)),
                ("no news, bar style 6", lambda: no_news(program, libfaketime, 6, True)),
                ("no news, double line", lambda: no_news(program, libfaketime, 0, False)),
                ("first lines", lambda: first_lines(program, libfaketime))):
            board, when = make()
            boards.append(board)
            check_page(checks, browser, board, name, when)
            if name == "first lines":
                check_first_lines(checks, browser, board, name)
    finally:
        browser.quit()
        for board in boards:
            board.remove()
    checks.finish()


if __name__ == "__main__":
    main()
