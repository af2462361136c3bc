#!/usr/bin/python3
"""The Atom feed in real feed readers: feedparser reads it without an error,
with the titles, dates, ids and links it should have, and newsboat lists
its entries. Characters that XML does not allow, from the board's name, its
address or an article, reach neither the feed nor the page.

Usage: web_feed_readers_test.py PROGRAM LIBFAKETIME
"""

import calendar
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import xml.etree.ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_support  # noqa: E402
from web_support import Board, Checks, dos  # noqa: E402

try:
    import feedparser
except ImportError:
    web_support.need("feedparser", "apt-get install python3-feedparser")
NEWSBOAT = "/usr/bin/newsboat"
if not os.access(NEWSBOAT, os.X_OK):
    web_support.need(NEWSBOAT, "apt-get install newsboat")


def utc_seconds(text):
    """Seconds since 1970 of "2026-12-21T10:07:00+01:00"."""
    found = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d)", text)
    year, month, day, hour, minute, second = (int(part) for part in found.groups()[:6])
    offset = (int(found.group(8)) * 60 + int(found.group(9))) * (1 if found.group(7) == "+" else -1)
    return calendar.timegm((year, month, day, hour, minute, second)) - offset * 60


def feedparser_reads(checks, name, data, wanted, address):
    """`wanted`: (title, published as written, page anchor) of each entry, newest first."""
    feed = feedparser.parse(data)
    checks.check(not feed.bozo, "{}: feedparser: {}".format(name, feed.get("bozo_exception")))
    checks.equal(feed.version, "atom10", name + ": feed version")
    checks.equal(feed.feed.get("title"), "Night Owl BBS", name + ": feed title")
    checks.equal(feed.feed.get("author"), "Night Owl BBS", name + ": feed author")
    if wanted:
        checks.equal(feed.feed.get("updated"), wanted[0][1], name + ": feed updated")
    links = {link.rel: link.href for link in feed.feed.get("links", [])}
    if address:
        checks.equal(links, {"self": address + "news.atom", "alternate": address + "news.html"},
                     name + ": feed links")
    else:
        checks.equal(links, {}, name + ": feed links")
    checks.equal([entry.title for entry in feed.entries], [w[0] for w in wanted],
                 name + ": entry titles")
    for entry, (title, published, anchor) in zip(feed.entries, wanted):
        what = "{}: entry {!r}".format(name, title)
        checks.equal(entry.get("published"), published, what + " published")
        checks.equal(entry.get("updated"), published, what + " updated")
        checks.equal(calendar.timegm(entry.published_parsed), utc_seconds(published),
                     what + " published, in UTC")
        checks.check(re.fullmatch(r"urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                  r"[0-9a-f]{12}", entry.get("id", "")) is not None,
                     what + " id " + entry.get("id", ""))
        if address:
            checks.equal(entry.get("link"), address + "news.html#" + anchor, what + " link")
        else:
            checks.equal(entry.get("links", []), [], what + " links")
        checks.check(len(entry.get("content", [])) == 1, what + " content")
    return feed


def newsboat_lists(checks, name, feed_path, titles):
    """newsboat reads the feed through an exec: address and lists its entries."""
    with tempfile.TemporaryDirectory() as home:
        urls = os.path.join(home, "urls")
        with open(urls, "w") as out:
            out.write('"exec:cat {}"\n'.format(feed_path))
        cache = os.path.join(home, "cache.db")
        config = os.path.join(home, "config")
        open(config, "w").close()
        env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "TERM": "dumb"}
        base = [NEWSBOAT, "-u", urls, "-c", cache, "-C", config]
        done = subprocess.run(base + ["-x", "reload", "print-unread"], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60)
        output = done.stdout.decode("utf-8", "replace")
        checks.equal(done.returncode, 0, name + ": newsboat's exit status (" + output + ")")
        checks.equal(output.strip(), "{} unread articles".format(len(titles)),
                     name + ": newsboat's count")
        with sqlite3.connect(cache) as db:
            listed = [row[0] for row in db.execute("SELECT title FROM rss_item ORDER BY pubDate DESC")]
        checks.equal(listed, titles, name + ": the entries newsboat lists")


def forbidden_in(text):
    """The characters of `text` that XML 1.0 does not allow, and the C1
    controls, by their codes."""
    return sorted({"U+%04X" % ord(c) for c in text
                   if (ord(c) < 0x20 and c not in "\t\n\r") or 0x80 <= ord(c) <= 0x9F
                   or 0xD800 <= ord(c) <= 0xDFFF or ord(c) in (0xFFFE, 0xFFFF)})


# Where a character gets in, what it is, and what the feed then shows
# there: the title for a board's name, the self link for an address (none
# for an address that is none), the entry's title for an article.
XML_CHARACTER_ROWS = [
    ("board name", "U+FFFE", b"\xef\xbf\xbe", "Night Owl BBS"),
    ("board name", "U+FFFF", b"\xef\xbf\xbf", "Night Owl BBS"),
    ("board name", "U+0085", b"\xc2\x85", "Night Owl BBS"),
    ("board name", "U+0001", b"\x01", "Night ?Owl BBS"),
    ("address", "U+FFFE", b"\xef\xbf\xbe", "https://bbs.example.org/news/news.atom"),
    ("address", "U+FFFF", b"\xef\xbf\xbf", "https://bbs.example.org/news/news.atom"),
    ("address", "U+0085", b"\xc2\x85", "https://bbs.example.org/news/news.atom"),
    ("address", "a lone byte 85", b"\x85", "https://bbs.example.org/news/news.atom"),
    ("address", "U+0001", b"\x01", None),
    # An article in UTF-8 becomes code page 437, which lacks the character.
    ("article", "U+FFFE", b"\xef\xbf\xbe", "News ?today"),
    ("article", "U+FFFF", b"\xef\xbf\xbf", "News ?today"),
    ("article", "U+0085", b"\xc2\x85", "News ?today"),
    ("article", "U+0001", b"\x01", "News ?today"),
]


def characters_xml_forbids(checks, program, libfaketime):
    for where, label, character, wanted in XML_CHARACTER_ROWS:
        what = "{} in the {}".format(label, where)
        board = Board(program, libfaketime)
        try:
            name, address = b"Night Owl BBS", b"https://bbs.example.org/news/"
            headline, body = b"News today", b"Text here."
            if where == "board name":
                name = b"Night " + character + b"Owl BBS"
            elif where == "address":
                address = b"https://bbs.example.org/news" + character + b"/"
            else:
                headline = b"News " + character + b"today"
                body = b"Text " + character + b"here \xe2\x80\x94 in UTF-8."
            board.configure(name=name, address=address)
            board.write("XTRAINFO.TXT", dos([b"Welcome"]))
            board.write("ARTICLE.TXT", dos([headline, body]))
            board.run("2026-12-21 10:07:00", "ARTICLE.TXT")
            data = board.read("news.atom")
            for file in ("news.atom", "news.html"):
                try:
                    text = board.read(file).decode("utf-8")
                except UnicodeDecodeError as error:
                    checks.check(False, "{}: {} is not UTF-8: {}".format(what, file, error))
                    continue
                checks.equal(forbidden_in(text), [], what + ": forbidden characters in " + file)
            try:
                xml.etree.ElementTree.fromstring(data)
            except xml.etree.ElementTree.ParseError as error:
                checks.check(False, "{}: the feed is not well-formed XML: {}".format(what, error))
            feed = feedparser.parse(data)
            checks.check(not feed.bozo, "{}: feedparser: {}".format(what, feed.get("bozo_exception")))
            if where == "board name":
                checks.equal(feed.feed.get("title"), wanted, what + ": feed title")
            elif where == "address":
                links = {link.rel: link.href for link in feed.feed.get("links", [])}
                checks.equal(links.get("self"), wanted, what + ": self link")
            else:
                checks.equal([entry.title for entry in feed.entries], [wanted],
                             what + ": entry titles")
        finally:
            board.remove()


def main():
    program, libfaketime = web_support.arguments()
    checks = Checks()
    board = Board(program, libfaketime)
    try:
        board.write("XTRAINFO.TXT", dos([b"Welcome"]))
        address = "https://bbs.example.org/news/"
        board.configure(address=address.encode())
        posts = [
            ("2026-07-04 18:30:00", b"Summer \x82t\x82 news", [b"In summer: UTC+2.", b"",
                                                             b"\xc4" * 20]),
            ("2026-12-20 09:00:00", b"Board <news> & \x1b[1;31mmore\x1b[0m", [b"A & B < C"]),
            ("2026-12-20 09:00:00", b"Board <news> & \x1b[1;31mmore\x1b[0m", [b"Twice, same minute"]),
            ("2026-12-21 10:07:00", b"Winter news", [b"In winter: UTC+1."]),
        ]
        for when, headline, body in posts:
            board.configure(keeping_days=365, address=address.encode())
            board.write("ARTICLE.TXT", dos([headline] + body))
            board.run(when, "ARTICLE.TXT")
        wanted = [
            ("Winter news", "2026-12-21T10:07:00+01:00", "posted-2026-12-21-1007-winter-news"),
            ("Board <news> & more", "2026-12-20T09:00:00+01:00",
             "posted-2026-12-20-0900-board-news-more"),
            ("Board <news> & more", "2026-12-20T09:00:00+01:00",
             "posted-2026-12-20-0900-board-news-more-2"),
            ("Summer \u00e9t\u00e9 news", "2026-07-04T18:30:00+02:00",
             "posted-2026-07-04-1830-summer-t-news"),
        ]
        first = feedparser_reads(checks, "four articles", board.read("news.atom"), wanted,
                                 address)
        ids = [entry.id for entry in first.entries]
        checks.equal(len(set(ids)), len(ids), "four articles: distinct ids")
        checks.equal(first.entries[0].content[0].value, "<pre>In winter: UTC+1.</pre>",
                     "four articles: the newest article's body")
        checks.equal(first.entries[3].content[0].value,
                     "<pre>In summer: UTC+2.\n\n" + "\u2500" * 20 + "</pre>",
                     "four articles: the oldest article's body")
        newsboat_lists(checks, "four articles", board.path("news.atom"), [w[0] for w in wanted])

        # The page's ids are the ones the feed links to.
        page = board.read("news.html").decode("utf-8")
        for _, _, anchor in wanted:
            checks.check('<article id="{}">'.format(anchor) in page, "the page has " + anchor)

        # A maintenance run the next day, without the web address: the ids
        # stay, the links go.
        board.configure(keeping_days=365, address=b"")
        board.run("2026-12-22 00:05:00")
        again = feedparser_reads(checks, "next day, no address", board.read("news.atom"), wanted,
                                 None)
        checks.equal([entry.id for entry in again.entries], ids, "next day: the same ids")

        # Sixty articles: the newest fifty.
        board.configure(keeping_days=365, address=address.encode())
        for i in range(60):
            board.write("ARTICLE.TXT", dos([b"Article %d" % i, b"Body."]))
            board.run("2026-12-23 %02d:%02d:00" % (i // 60, i % 60), "ARTICLE.TXT")
        many = feedparser.parse(board.read("news.atom"))
        checks.check(not many.bozo, "sixty articles: feedparser: {}".format(
            many.get("bozo_exception")))
        checks.equal([entry.title for entry in many.entries],
                     ["Article %d" % i for i in range(59, 9, -1)], "sixty articles: the newest 50")

        # An article without a headline, and one whose headline is blanks:
        # a title of their own, for a reader would show only the address;
        # and the page's heading says the same.
        for minute, headline in enumerate([b"", b"   "]):
            board.write("ARTICLE.TXT", dos([headline, b"Body without a headline."]))
            board.run("2026-12-24 08:%02d:00" % minute, "ARTICLE.TXT")
        untitled = feedparser.parse(board.read("news.atom"))
        checks.check(not untitled.bozo, "no headline: feedparser: {}".format(
            untitled.get("bozo_exception")))
        checks.equal([entry.title for entry in untitled.entries[:3]],
                     ["(no headline)", "(no headline)", "Article 59"], "no headline: entry titles")
        page = board.read("news.html").decode("utf-8")
        checks.equal(page.count("<h2>(no headline)</h2>"), 2, "no headline: the page's headings")

        # No article left: an empty feed updated at the run.
        board.configure(keeping_days=0, address=address.encode())
        board.run("2027-01-05 12:00:00")
        empty = feedparser_reads(checks, "no articles", board.read("news.atom"), [], address)
        checks.equal(empty.feed.get("updated"), "2027-01-05T12:00:00+01:00", "no articles: updated")
        newsboat_lists(checks, "no articles", board.path("news.atom"), [])
    finally:
        board.remove()
    characters_xml_forbids(checks, program, libfaketime)
    checks.finish()


if __name__ == "__main__":
    main()
