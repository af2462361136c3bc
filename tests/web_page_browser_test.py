#!/usr/bin/python3
"""The web page in a real browser: headless Chromium shows it 1000 px wide
cell for cell as the terminal emulator pyte shows the ANSI bulletin of the
same run (character, foreground, background and blinking), html5lib parses
it strictly, its head names the feed and the newest headline, and on a
phone 390 px wide its text is readable and wraps, with nothing to scroll
sideways.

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
                  background, style.animationName, cells.length]);
    }
  }
}
return {width: box.width / 80, height: parseFloat(getComputedStyle(pres[0]).lineHeight),
        cells: cells};
"""


# Every character of the page's screen, in the order CELLS_SCRIPT takes
# them: where the browser put it and in what size.
PLACES_SCRIPT = """
const cells = [];
const range = document.createRange();
for (const pre of document.querySelector('main').querySelectorAll('pre')) {
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    const size = parseFloat(getComputedStyle(node.parentElement).fontSize);
    for (let i = 0; i < node.length; i++) {
      if (node.data[i] === '\\n') continue;
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      cells.push([node.data[i], r.left, r.right, r.top, size]);
    }
  }
}
return {cells: cells, width: window.innerWidth,
        scrolled: document.documentElement.scrollWidth};
"""

# The frame and block glyphs of code page 437, B0-DF.
FRAMES = set(bytes(range(0xB0, 0xE0)).decode("cp437"))


def drawn_row(text):
    """Whether a row of the terminal is a drawing, which may shrink on a
    phone: an article's bar, or a row a quarter or more of whose glyphs
    (blanks aside) are frames and blocks. Every other row with text is
    written text, which must stay readable."""
    glyphs = [c for c in text if c != " "]
    return "POSTED:" in text or 4 * sum(c in FRAMES for c in glyphs) >= len(glyphs)


def check_phone(checks, browser, board, name, screen, places, width):
    """The page on a phone `width` px wide: nothing to scroll sideways, every
    character inside the screen, and the written rows at least 12 px high,
    wrapped where they are too long for it."""
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": 740, "deviceScaleFactor": 2, "mobile": True})
    browser.get("file://" + board.path("news.html"))
    shown = browser.execute_script(PLACES_SCRIPT)
    inner = shown["width"]
    checks.check(shown["scrolled"] <= inner <= width, "{}: {} wide on a phone {} wide".format(
        name, shown["scrolled"], inner))
    cells = shown["cells"]
    written = small = outside = wrapped = 0
    for y in range(screen.lines):
        text = "".join(screen.buffer[y][x].data for x in range(COLUMNS)).rstrip(" ")
        row = [places[(y, x)] for x in range(COLUMNS) if (y, x) in places]
        for index in row:
            char, left, right, _, _ = cells[index]
            if (left < -0.5 or right > inner + 0.5) and char != " ":
                outside += 1
                if outside <= 5:
                    checks.check(False, "{}, {} px: {!r} of row {} at {:.1f}-{:.1f}, outside".format(
                        name, width, char, y, left, right))
        if not text.strip(" ") or drawn_row(text):
            continue
        written += 1
        sizes = [cells[index][4] for index in row if cells[index][0] != " "]
        if min(sizes) < 12:
            small += 1
            if small <= 5:
                checks.check(False, "{}, {} px: row {} {!r} is {} px high".format(
                    name, width, y, text, min(sizes)))
        if len({round(cells[index][3]) for index in row}) > 1:
            wrapped += 1
    checks.equal(outside, 0, "{}, {} px: characters outside the screen".format(name, width))
    checks.equal(small, 0, "{}, {} px: written rows smaller than 12 px".format(name, width))
    checks.check(written > 0, "{}: no written rows to look at".format(name))
    print("{}, {} px: {} written rows, {} wrapped".format(name, width, written, wrapped))
    return wrapped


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
    places = {}  # (row, column) -> the character's place among all of the page's
    off_grid = 0
    for (char, x, y, w, color, background, _, index), blink in zip(shown["cells"], blinking):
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
        places[(row, column)] = index
    checks.check(off_grid == 0, "{}: {} characters off the grid".format(name, off_grid))
    return cells, places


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


def check_page(checks, browser, board, name, when, feed, wraps):
    page = board.read("news.html")
    try:
        html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(page)
    except Exception as error:  # html5lib raises ParseError with the position
        checks.check(False, "{}: not valid HTML5: {}".format(name, error))
    checks.check(b"<script" not in page, name + ": holds a script")

    # A screen wide enough for 80 columns: the page shows them exactly.
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 1000, "height": 700, "deviceScaleFactor": 1, "mobile": False})
    browser.get("file://" + board.path("news.html"))
    screen = terminal_screen(board.read("NEWS.ANS"))
    cells, places = page_cells(browser, checks, name)
    compare(checks, name, screen, cells)

    facts = browser.execute_script("""
      const fonts = getComputedStyle(document.querySelector('pre')).fontFamily;
      const content = (selector) => {
        const found = document.querySelector(selector);
        return found ? found.content : null;
      };
      const feeds = [...document.querySelectorAll('link[rel=alternate]')].map(
          link => [link.type, link.title, link.getAttribute('href')]);
      return {title: document.title, lang: document.documentElement.lang,
              viewport: content('meta[name=viewport]'),
              description: content('meta[name=description]'),
              og_title: content('meta[property="og:title"]'),
              og_description: content('meta[property="og:description"]'),
              feeds: feeds,
              fonts: fonts,
              outside: document.querySelectorAll(
                  'script,link:not([rel=alternate]),img,iframe,object,embed,style[src]').length,
              articles: [...document.querySelectorAll('main > article')].map(
                  a => [a.id, a.querySelector('h2').textContent,
                        a.querySelector('pre').textContent.split('\\n')[0]]),
              heading: document.querySelector('h1').textContent};
    """)
    checks.equal(facts["title"], "Night Owl BBS", name + ": title")
    checks.equal(facts["heading"], "Night Owl BBS", name + ": main heading")
    checks.equal(facts["lang"], "en", name + ": lang")
    # Where browsers and feed readers find the feed, and what a shared link shows.
    checks.equal(facts["feeds"], [["application/atom+xml", "Night Owl BBS", feed]],
                 name + ": the link to the feed")
    checks.equal(facts["og_title"], "Night Owl BBS", name + ": og:title")
    checks.check("width=device-width" in facts["viewport"], name + ": viewport")
    checks.check(facts["fonts"].startswith('"Px437 IBM VGA 8x16"') and
                 facts["fonts"].endswith("monospace"), name + ": fonts " + facts["fonts"])
    checks.equal(facts["outside"], 0, name + ": elements that load something")
    # As the bulletin shows them; an article whose bar shows none has one on the page.
    headlines = [h if h.strip(" ") else "(no headline)" for h in listing_headlines(board, when)]
    checks.equal([a[1] for a in facts["articles"]], headlines, name + ": article headings")
    newest = headlines[0] if headlines else None
    checks.equal(facts["description"], newest, name + ": description")
    checks.equal(facts["og_description"], newest, name + ": og:description")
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

    wrapped = 0
    for width in (390, 360):
        wrapped += check_phone(checks, browser, board, name, screen, places, width)
    checks.check(wrapped > 0 or not wraps, name + ": no written row wraps on a phone")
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


def no_news(program, libfaketime, style, more, address):
    board = Board(program, libfaketime)
    board.configure(bar_style=style, extra=False, clear=False, more=more,
                    colors=(12, 1, 15, 1, 14, 1, 10, 0), address=address)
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
    cells, _ = page_cells(browser, checks, name)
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
        # The feed's address as the page links it: under the web address, or
        # beside the page where no address is said. The boards of articles
        # have rows long enough to wrap on a phone.
        served = "https://bbs.example.org/news.atom"
        for name, make, feed, wraps in (
                ("every style and colour", lambda: every_style_and_colour(program, libfaketime),
                 served, True),
                ("pipe codes", lambda: pipe_codes(program, libfaketime), served, False),
                ("no news, bar style 6", lambda: no_news(program, libfaketime, 6, True, b""),
                 "news.atom", False),
                ("no news, double line",
                 lambda: no_news(program, libfaketime, 0, False, b"https://bbs.example.org/"),
                 served, False),
                ("first lines", lambda: first_lines(program, libfaketime), served, True)):
            board, when = make()
            boards.append(board)
            check_page(checks, browser, board, name, when, feed, wraps)
            if name == "first lines":
                check_first_lines(checks, browser, board, name)
    finally:
        browser.quit()
        for board in boards:
            board.remove()
    checks.finish()


if __name__ == "__main__":
    main()
