"""What the tests of the web page and the feed share: boards in scratch
folders, runs of the program at fixed times, and the tools they need.

The program and libfaketime come from the command line:
    web_..._test.py PROGRAM LIBFAKETIME
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# Central European time, written out so that no zone database is needed:
# an hour ahead of UTC in winter, two in summer.
ZONE = "CET-1CEST,M3.5.0,M10.5.0/3"

SKIPPED = 77  # what CTest counts as skipped (SKIP_RETURN_CODE)


def need(what, how):
    """Stops the test when `what` (a module or a program) is missing: a
    failure in CI (CI=true), skipped elsewhere."""
    message = "{} is missing ({})".format(what, how)
    if os.environ.get("CI"):
        sys.exit("FAIL: " + message)
    print("SKIP: " + message)
    sys.exit(SKIPPED)


def arguments():
    if len(sys.argv) != 3:
        sys.exit("usage: {} PROGRAM LIBFAKETIME".format(sys.argv[0]))
    return os.path.abspath(sys.argv[1]), sys.argv[2]


def dos(lines):
    return b"".join(line + b"\r\n" for line in lines)


class Board:
    """A scratch folder with KOVRAN.CFG and whatever the runs need."""

    def __init__(self, program, libfaketime):
        self.program, self.libfaketime = program, libfaketime
        self.folder = tempfile.mkdtemp(prefix="kovran-web-")

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as got:
            return got.read()

    def configure(self, keeping_days=14, colors=(14, 4, 15, 4, 11, 4, 7, 0), bar_style=2,
                  extra=True, clear=True, more=True, page=b"news.html", feed=b"news.atom",
                  name=b"Night Owl BBS", address=b"https://bbs.example.org/", settings=()):
        """`settings`: the lines from line 20 on, such as b"colour codes = pipe"."""
        flag = lambda on: b"Yes" if on else b"No"
        lines = [b"NEWS.ASC", b"NEWS.ANS", flag(extra), flag(clear), flag(more),
                 str(keeping_days).encode()] + [str(c).encode() for c in colors]
        lines += [str(bar_style).encode(), page, feed, name, address] + list(settings)
        self.write("KOVRAN.CFG", dos(lines))

    def run(self, when, *args, expect=0):
        """Runs the program at `when` ("2026-12-21 10:07:00") in the
        board's zone; gives its console output."""
        # The rest of the environment passes, the sanitizers' options among it.
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("LC_") and name != "LANG"}
        env.update({"TZ": ZONE, "LD_PRELOAD": self.libfaketime, "FAKETIME": "@" + when})
        done = subprocess.run([self.program] + list(args), cwd=self.folder, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        output = done.stdout.decode("cp437")
        if done.returncode != expect:
            raise AssertionError("kovran {} exited with {}, not {}:\n{}".format(
                " ".join(args), done.returncode, expect, output))
        return output


class Checks:
    """Gathers failures, so that one run of a test shows all of them."""

    def __init__(self):
        self.failures = []

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def equal(self, got, wanted, what):
        return self.check(got == wanted, "{}: got {!r}, wanted {!r}".format(what, got, wanted))

    def finish(self):
        for failure in self.failures[:60]:
            print("FAIL: " + failure)
        if len(self.failures) > 60:
            print("... and {} more".format(len(self.failures) - 60))
        if self.failures:
            sys.exit(1)
        print("OK")


# First lines of articles, as typed, for the checks that every character of
# one stands once in what a caller sees: in the bar, or in the first body
# line after it.
RED, OFF = "\x1b[1;31m", "\x1b[0m"
WORDS = "This is a very long first line that keeps going"  # 47 characters
FIRST_LINES = {
    "short": "Board news",
    "exactly 45": "Forty-five characters, no more and no fewer!!",
    "46 to 79 with blanks": WORDS + " past the end of the bar",
    "46 to 79 without a blank": "W" * 60,
    "79 with blanks": WORDS + " on and on past the end of a bar",
    "longer than 79": WORDS + " and on " * 20 + "to its end",
    "longer than 79 without a blank": "L" * 200,
    "with colour sequences": RED + "Red" + OFF + " alert: the board moves to a new number " +
                             RED + "next" + OFF + " week, all of it",
}


def visible(text):
    """What a screen shows of `text`: its colour sequences left out."""
    return re.sub("\x1b\\[[0-9;]*[A-Za-z]", "", text)

