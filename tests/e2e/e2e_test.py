#!/usr/bin/env python3
"""End-to-end test of the real program under Xvfb.

It starts the program with a new configuration folder and a copy of a "Dictionary Files" folder,
waits for the main window and for the import of the dictionaries, types a word into the search
field, presses Return, waits for the lookup, quits with Ctrl+Q and reads what the program wrote:
the preferences file (read here from its byte layout), the startup-settings file (with the sqlite3
shell) and the dictionary database. It then starts the program again, checks that the window,
the results and the recent searches came back, and quits once more.

usage: e2e_test.py --program PATH/quorvel [--dictionaries DIR] [--word WORD]
                   [--screenshot FILE.png] [--keep] [--timeout S] [--budget S]

Needs Xvfb, xdotool and sqlite3. Prints one line per check and ends with "N passed, N failed";
the exit status is 0 only when every check passed.

Every wait polls with a time-out (--timeout for each step) and the whole test ends within
--budget seconds; the X server and the program end with the test, however it ends.
"""

import argparse
import contextlib
import ctypes
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import select
import tempfile
import time
import zlib

TITLE = "English-Spanish Dictionary"
DATA_FOLDER = os.path.join("Quorvel", "English-Spanish Dict")
SECTION = "684"
SCREEN = (1280, 900)
# Where the main window is put before the lookup, so that the next start can be checked.
GEOMETRY = {"left": 40, "top": 30, "width": 700, "height": 560}
# The menu bar that Linux puts inside the window lies above the stored bounds (the content's).
MENU_BAR_HEIGHTS = (12, 40)
# Points on the search field in window coordinates: its row lies 71 to 92 pixels below the top of
# the window's contents, and a menu bar inside the window moves it down by its own height. The
# clicks go at a point that is on the field for a menu bar of 12 to 33 pixels, then at one on
# the field with none; either click that misses lands on the plain band around the search row.
FIELD_CLICKS = [(430, 104), (430, 81)]


class Budget:
    """The time left for the whole test: every wait takes the smaller of its own time-out and
    what is left."""

    def __init__(self, seconds):
        self.end = time.monotonic() + seconds

    def limit(self, timeout):
        return max(0.0, min(timeout, self.end - time.monotonic()))


BUDGET = Budget(600)


def end_with_this_process():
    """For a child process: it receives SIGTERM when the test process ends, also when that is
    killed (as a test runner does at its time-out)."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("PASS: %s" % what)
        else:
            self.failed += 1
            print("FAIL: %s%s" % (what, (" (%s)" % detail) if detail else ""))
        sys.stdout.flush()
        return ok


# --- the preferences file ----------------------------------------------------------------

def swap_halves(data):
    """The file's text transformation: each byte's two 4-bit halves swapped."""
    return bytes(((b << 4) & 0xF0) | (b >> 4) for b in data)


def read_preferences(data):
    """{section name: {key: (type, value)}} from the bytes of a preferences file. Raises
    ValueError for anything that breaks the layout."""
    if len(data) < 8:
        raise ValueError("%d bytes, too short" % len(data))
    index_start = struct.unpack(">i", data[-4:])[0]
    if not 3 <= index_start <= len(data) - 5:
        raise ValueError("index start %d out of range" % index_start)

    records, pos, previous_end = [], index_start, 0
    while pos < len(data):
        k = data[pos]
        if pos + 1 + k + 4 > len(data):
            raise ValueError("index record at %d runs past the end" % pos)
        name = swap_halves(data[pos + 1:pos + 1 + k]).decode("utf-8")
        end = struct.unpack(">i", data[pos + 1 + k:pos + 5 + k])[0]
        if not previous_end < end <= index_start:
            raise ValueError("section %r ends at %d" % (name, end))
        records.append((name, previous_end, end))
        previous_end = end
        pos += 5 + k
    if previous_end != index_start:
        raise ValueError("the last section ends at %d, the index begins at %d"
                         % (previous_end, index_start))

    def take(p, n, end):
        if p + n > end:
            raise ValueError("entry at %d runs past its section" % p)
        return data[p:p + n], p + n

    sections = {}
    for name, start, end in records:
        entries, p = {}, start
        while p < end:
            (n,), p = take(p, 1, end)
            raw, p = take(p, n, end)
            key = swap_halves(raw).decode("utf-8")
            (tag,), p = take(p, 1, end)
            if tag == 2:
                raw, p = take(p, 4, end)
                value = ("Integer", struct.unpack(">i", raw)[0])
            elif tag in (5, 7):
                raw, p = take(p, 8, end)
                value = ("Double" if tag == 5 else "Date", struct.unpack(">d", raw)[0])
            elif tag == 8:
                raw, p = take(p, 2, end)
                m = struct.unpack(">h", raw)[0]
                if m < 0:
                    raise ValueError("text of %r has length %d" % (key, m))
                raw, p = take(p, m, end)
                value = ("String", swap_halves(raw).decode("utf-8"))
            elif tag == 11:
                raw, p = take(p, 1, end)
                value = ("Boolean", raw[0] != 0)
            elif tag == 20:
                raw, p = take(p, 4, end)
                upper = struct.unpack(">i", raw)[0]
                if upper < -1:
                    raise ValueError("array %r has upper bound %d" % (key, upper))
                raw, p = take(p, 4 * (upper + 1), end)
                value = ("IntArray", list(struct.unpack(">%di" % (upper + 1), raw)))
            else:
                raise ValueError("unknown type tag %d for %r" % (tag, key))
            entries[key] = value
        sections[name] = entries
    return sections


# --- the startup-settings file -----------------------------------------------------------

def sqlite(path, sql):
    out = subprocess.run(["sqlite3", "-readonly", "-json", path, sql], capture_output=True,
                         text=True, timeout=30)
    if out.returncode != 0:
        raise RuntimeError(out.stderr.strip() or "sqlite3 failed")
    return json.loads(out.stdout) if out.stdout.strip() else []


def read_volume(path):
    """{path: (kind, file type, bytes)} of the one table of a single-file volume, its columns
    taken in their order as path, kind, file type and bytes (after any id column)."""
    tables = [r["name"] for r in sqlite(path, "SELECT name FROM sqlite_master WHERE type='table' "
                                              "AND name NOT LIKE 'sqlite_%'")]
    if len(tables) != 1:
        raise RuntimeError("%d tables: %s" % (len(tables), tables))
    table = tables[0]
    columns = [r["name"] for r in sqlite(path, "PRAGMA table_info(\"%s\")" % table.replace('"', '""'))]
    if len(columns) < 4:
        raise RuntimeError("table %s has the columns %s" % (table, columns))
    p, k, t, b = ['"%s"' % c.replace('"', '""') for c in columns[-4:]]
    rows = sqlite(path, "SELECT %s AS p, %s AS k, %s AS t, hex(%s) AS b FROM \"%s\""
                  % (p, k, t, b, table.replace('"', '""')))
    return {str(r["p"]).strip("/"): (r["k"], r["t"], bytes.fromhex(r["b"] or "")) for r in rows}


def entry(volume, name):
    """The bytes of the entry whose path is name or ends in /name."""
    for path, (_, _, data) in volume.items():
        if path == name or path.endswith("/" + name) or path.endswith(":" + name):
            return data
    return None


def text_of(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


def lines_of(data):
    return [l for l in text_of(data).replace("\r\n", "\n").replace("\r", "\n").split("\n") if l]


# --- the X server, the window and the screen ---------------------------------------------

class Display:
    def __init__(self, work):
        self.fbdir = os.path.join(work, "fb")
        os.mkdir(self.fbdir)
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
             "-fbdir", self.fbdir, "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=end_with_this_process)
        os.close(write_end)
        number = b""
        end = time.monotonic() + BUDGET.limit(60)
        with os.fdopen(read_end, "rb", buffering=0) as f:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([f], [], [], max(0.0, end - time.monotonic()))
                c = f.read(1) if ready else b""
                if not c:
                    self.stop()
                    raise RuntimeError("Xvfb did not start")
                number += c
        self.name = ":" + number.decode().strip()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def xdotool(self, *args, timeout=20):
        out = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                             timeout=timeout, env=dict(os.environ, DISPLAY=self.name))
        return out.stdout.strip() if out.returncode == 0 else None

    def frame(self):
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            return f.read()

    def wait_still(self, seconds, timeout, also=lambda: True):
        """Waits until the screen has not changed for the given seconds while also() holds. The
        blinking text cursor of a focused field does not count as a change."""
        last, since, end = None, time.monotonic(), time.monotonic() + BUDGET.limit(timeout)
        while time.monotonic() < end:
            frame = self.frame()
            if last is None or not also() or not only_a_caret_between(last, frame):
                since = time.monotonic()
            elif time.monotonic() - since >= seconds:
                return True
            last = frame
            time.sleep(0.2)
        return False

    def screenshot(self, rect, path):
        write_png(path, *crop(self.frame(), rect))


def xwd_layout(xwd):
    """(offset of the pixels, bytes per line, width, height) of an XWD screen dump."""
    h = struct.unpack(">25I", xwd[:100])
    header_size, width, height, bits_per_pixel, bytes_per_line, ncolors = (
        h[0], h[4], h[5], h[11], h[12], h[19])
    if bits_per_pixel != 32:
        raise RuntimeError("screen has %d bits per pixel" % bits_per_pixel)
    return header_size + 12 * ncolors, bytes_per_line, width, height


def only_a_caret_between(a, b):
    """Whether two screen dumps differ at most in a thin upright strip (a text cursor's blink):
    the changed pixels span at most 3 columns and 40 rows."""
    if a == b:
        return True
    if len(a) != len(b):
        return False
    pixels, bytes_per_line, _, height = xwd_layout(b)
    rows, left, right = [], None, None
    for row in range(height):
        start = pixels + row * bytes_per_line
        line_a, line_b = a[start:start + bytes_per_line], b[start:start + bytes_per_line]
        if line_a == line_b:
            continue
        rows.append(row)
        first = common_prefix(line_a, line_b) // 4
        last = (bytes_per_line - common_prefix(line_a[::-1], line_b[::-1]) - 1) // 4
        left = first if left is None else min(left, first)
        right = last if right is None else max(right, last)
        if right - left >= 3 or rows[-1] - rows[0] >= 40:
            return False
    return True


def common_prefix(a, b):
    """The length of the common beginning of two byte strings of the same length."""
    lo, hi = 0, len(a)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if a[:mid] == b[:mid]:
            lo = mid
        else:
            hi = mid - 1
    return lo


def crop(xwd, rect):
    """The pixels of rect (x, y, w, h) of an XWD screen dump as (width, height, RGB rows)."""
    pixels, bytes_per_line, width, height = xwd_layout(xwd)
    byte_order = struct.unpack(">I", xwd[28:32])[0]
    x, y, w, hgt = rect
    x, y = max(0, x), max(0, y)
    w, hgt = min(w, width - x), min(hgt, height - y)
    rows = []
    for row in range(y, y + hgt):
        start = pixels + row * bytes_per_line + 4 * x
        line = xwd[start:start + 4 * w]
        if byte_order == 0:       # LSB first: B G R x
            rgb = bytearray(3 * w)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        else:                     # MSB first: x R G B
            rgb = bytearray(3 * w)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[1::4], line[2::4], line[3::4]
        rows.append(bytes(rgb))
    return w, hgt, rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


# --- one run of the program --------------------------------------------------------------

class Run:
    def __init__(self, args, display, env, log):
        self.display = display
        self.log = open(log, "ab")
        self.proc = subprocess.Popen([args.program], env=env, stdout=self.log, stderr=self.log,
                                     cwd=os.path.dirname(args.program),
                                     preexec_fn=end_with_this_process)
        self.window = None

    def alive(self):
        return self.proc.poll() is None

    def find_window(self, timeout):
        end = time.monotonic() + BUDGET.limit(timeout)
        while time.monotonic() < end and self.alive():
            ids = self.display.xdotool("search", "--onlyvisible", "--name", "^%s$" % TITLE)
            if ids:
                self.window = ids.split()[0]
                return True
            time.sleep(0.25)
        return False

    def only_main_window(self):
        """No window of the program but the main one is on screen (splash and sheets are gone)."""
        ids = self.display.xdotool("search", "--onlyvisible", "--pid", self.proc.pid)
        return ids is not None and ids.split() == [self.window]

    def geometry(self):
        out = self.display.xdotool("getwindowgeometry", "--shell", self.window)
        if not out:
            return None
        g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return {"left": int(g["X"]), "top": int(g["Y"]), "width": int(g["WIDTH"]),
                "height": int(g["HEIGHT"])}

    def quit(self, timeout):
        """Ctrl+Q; True when the program ended by itself."""
        self.display.xdotool("windowfocus", self.window)
        self.display.xdotool("key", "--clearmodifiers", "ctrl+q")
        try:
            self.proc.wait(BUDGET.limit(timeout))
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def wait_for(what, timeout):
    """Polls what() until it gives a true value or the time-out (within the budget) passes; the
    last value it gave."""
    end = time.monotonic() + BUDGET.limit(timeout)
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(0.2)
    return what()


def window_geometry(display, window):
    """(x, y, width, height) of a window, or None."""
    out = display.xdotool("getwindowgeometry", "--shell", window)
    if not out:
        return None
    g = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


def parse_arguments(doc, budget, *extra, dictionaries=True):
    """The arguments every scenario takes (--program, --dictionaries, --keep, --timeout,
    --budget) and its own extra ones, given as (name, keyword arguments) pairs. Starts the
    budget, makes the program's path absolute and sets args.source to the "Dictionary Files"
    folder to copy. Ends the process with status 1 when the program or a tool is missing."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the quorvel executable")
    if dictionaries:
        parser.add_argument("--dictionaries",
                            help='a "Dictionary Files" folder (default: beside the program)')
    for name, options in extra:
        parser.add_argument(name, **options)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--timeout", type=float, default=120, help="seconds to wait for each step")
    parser.add_argument("--budget", type=float, default=budget, help="seconds for the whole test")
    args = parser.parse_args()
    global BUDGET
    BUDGET = Budget(args.budget)
    args.program = os.path.abspath(args.program)
    if dictionaries:
        args.source = args.dictionaries or os.path.join(os.path.dirname(args.program),
                                                        "Dictionary Files")
    if not os.access(args.program, os.X_OK):
        print("FAIL: no program at %s (build it first)" % args.program)
        sys.exit(1)
    for tool in ("Xvfb", "xdotool", "sqlite3"):
        if not shutil.which(tool):
            print("FAIL: %s is not installed (bash scripts/setup.sh installs it)" % tool)
            sys.exit(1)
    return args


class Scene:
    """A scenario's temporary folder: the configuration and runtime folders, the program's log,
    the checks, and once started the display and the program's environment."""

    def __init__(self, args, name, make_config):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="quorvel-e2e-%s" % name)
        self.checks = Checks()
        self.display = None
        self.env = None
        self.config = os.path.join(self.work, "config")
        self.runtime = os.path.join(self.work, "runtime")
        self.dictionaries = os.path.join(self.work, "Dictionary Files")
        self.data = os.path.join(self.config, DATA_FOLDER)
        self.log = os.path.join(self.work, "program.log")
        if make_config:
            os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)

    def copy_dictionaries(self, check=True):
        """Copies args.source into the work folder; False (after a failed check) when there is
        nothing to copy."""
        source = self.args.source
        if check and not self.checks.check(os.path.isdir(source) and os.listdir(source),
                                           "a Dictionary Files folder to copy", source):
            return False
        shutil.copytree(source, self.dictionaries)
        return True

    def start_display(self, **more_env):
        """Starts the X server and makes the program's environment, with more_env added."""
        self.display = Display(self.work)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=self.display.name, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=self.config,
                   XDG_RUNTIME_DIR=self.runtime, QUORVEL_DICTIONARY_FILES=self.dictionaries,
                   ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")
        env.update(more_env)
        self.env = env
        return self.display, env

    def status(self):
        return 0 if self.checks.failed == 0 else 1


@contextlib.contextmanager
def scene(args, name="", make_config=True, at_end=None):
    """A Scene whose display stops and whose folder goes (kept with --keep or after a failure)
    however the scenario ends, followed by the "N passed, N failed" line. at_end, when given,
    runs first (to stop what the scenario started beside the program)."""
    s = Scene(args, name, make_config)
    try:
        yield s
    finally:
        if at_end:
            at_end()
        if s.display:
            s.display.stop()
        if getattr(args, "keep", False) or s.checks.failed:
            print("kept: %s (program.log holds the program's output)" % s.work)
        else:
            shutil.rmtree(s.work, ignore_errors=True)
        print("%d passed, %d failed" % (s.checks.passed, s.checks.failed))
        sys.stdout.flush()


def main():
    args = parse_arguments(
        __doc__, 600,
        ("--word", dict(default="house", help="the word to look up (not apple)")),
        ("--screenshot", dict(help="write the main window after the lookup to this PNG")))
    with scene(args) as s:
        checks = s.checks
        if not s.copy_dictionaries():
            return 1
        dictionaries, log = s.dictionaries, s.log
        prefs_path = os.path.join(s.data, "Preferences")
        startup_path = os.path.join(s.data, "Application Startup Settings")
        database_path = os.path.join(s.data, "dictionary_02.vdb")
        display, env = s.start_display()

        # First run: import, look a word up, quit.
        run = Run(args, display, env, log)
        try:
            if not checks.check(run.find_window(args.timeout), "the main window opens",
                                "no visible window named %r" % TITLE):
                return 1
            checks.check(display.wait_still(2.0, args.timeout * 2, run.only_main_window),
                         "the splash and the import sheet close")
            display.xdotool("windowmove", run.window, GEOMETRY["left"], GEOMETRY["top"])
            display.xdotool("windowsize", run.window, GEOMETRY["width"], GEOMETRY["height"])
            display.wait_still(1.0, 10)
            checks.check(run.geometry() == GEOMETRY, "the window takes the geometry asked for",
                         str(run.geometry()))

            before = mtime(startup_path)
            display.xdotool("windowfocus", run.window)
            for x, y in FIELD_CLICKS:
                display.xdotool("mousemove", "--window", run.window, x, y)
                display.xdotool("click", "1")
            display.xdotool("key", "--clearmodifiers", "ctrl+a")
            display.xdotool("type", "--delay", "60", args.word)
            display.xdotool("key", "Return")
            end = time.monotonic() + BUDGET.limit(args.timeout)
            while mtime(startup_path) == before and time.monotonic() < end:
                time.sleep(0.2)
            checks.check(mtime(startup_path) != before,
                         "Return starts a lookup (the startup-settings file is written)")
            display.xdotool("mousemove", SCREEN[0] - 1, SCREEN[1] - 1)
            checks.check(display.wait_still(1.5, args.timeout, run.only_main_window),
                         "the lookup ends (the window settles)")
            if args.screenshot:
                g = run.geometry()
                if g:
                    display.screenshot((g["left"], g["top"], g["width"], g["height"]), args.screenshot)
                    print("screenshot: %s" % args.screenshot)
            checks.check(run.quit(args.timeout), "Ctrl+Q quits the program")
            checks.check(run.proc.returncode == 0, "the program exits with status 0",
                         "status %s" % run.proc.returncode)
        finally:
            run.stop()

        check_preferences(checks, prefs_path, "after the first run")
        check_startup(checks, startup_path, args.word, "after the first run")
        check_database(checks, database_path, dictionaries)

        # Second run: the same state comes back.
        run = Run(args, display, env, log)
        try:
            if checks.check(run.find_window(args.timeout), "the main window opens again"):
                checks.check(display.wait_still(2.0, args.timeout, run.only_main_window),
                             "the second start settles")
                checks.check(run.geometry() == GEOMETRY, "the window comes back where it was",
                             str(run.geometry()))
                checks.check(run.quit(args.timeout), "Ctrl+Q quits the second run")
        finally:
            run.stop()
        check_preferences(checks, prefs_path, "after the second run")
        # Had the results and the recent searches not come back, the second start would have
        # looked up the default word with an empty search field and cleared the recent searches.
        check_startup(checks, startup_path, args.word, "after the second run")
    return s.status()


def check_preferences(checks, path, when):
    try:
        with open(path, "rb") as f:
            sections = read_preferences(f.read())
    except (OSError, ValueError, UnicodeDecodeError) as e:
        checks.check(False, "the preferences file is well formed %s" % when, str(e))
        return
    checks.check(True, "the preferences file is well formed %s" % when)
    prefs = sections.get(SECTION)
    if not checks.check(prefs is not None, "it holds the section %s" % SECTION, str(list(sections))):
        return
    expected = [
        ("MainWDTextFont", "String", "Baskerville"),
        ("MainWDTextSize", "Integer", 16),
        ("AutoCheckForUpdates", "Boolean", True),
        ("update510", "Boolean", True),
        ("LastUpdateCheck", "Date", None),
        ("selectedDictionaries", "IntArray", []),
        ("WINleft", "Integer", GEOMETRY["left"]),
        ("WINwidth", "Integer", GEOMETRY["width"]),
        ("WINtoolbarView", "Integer", 0),
        ("WINshowAbbr", "Boolean", True),
        ("WINkindOfSearch", "Integer", 0),
    ]
    for key, kind, value in expected:
        got = prefs.get(key)
        checks.check(got is not None and got[0] == kind and (value is None or got[1] == value),
                     "%s: %s %r" % (key, kind, value if value is not None else "set"), str(got))

    # The stored bounds are those of the window's content, below the menu bar inside the window:
    # they end where the window ends, and the menu bar takes their top down by its own height.
    top, height, without_toolbar = (prefs.get(k) for k in ("WINtop", "WINheight", "MainWDHeight"))
    if checks.check(all(v is not None and v[0] == "Integer" for v in (top, height, without_toolbar)),
                    "WINtop, WINheight and MainWDHeight are Integers",
                    str((top, height, without_toolbar))):
        menu_bar = top[1] - GEOMETRY["top"]
        checks.check(MENU_BAR_HEIGHTS[0] <= menu_bar <= MENU_BAR_HEIGHTS[1],
                     "WINtop: the content's top, below a menu bar of %d to %d pixels"
                     % MENU_BAR_HEIGHTS, "WINtop %d, window top %d" % (top[1], GEOMETRY["top"]))
        checks.check(top[1] + height[1] == GEOMETRY["top"] + GEOMETRY["height"],
                     "WINheight: the content's height, down to the window's bottom",
                     "WINtop %d + WINheight %d" % (top[1], height[1]))
        checks.check(without_toolbar[1] == height[1] - 57, "MainWDHeight: WINheight - 57",
                     "%d, %d" % (without_toolbar[1], height[1]))


def check_startup(checks, path, word, when):
    try:
        volume = read_volume(path)
    except (OSError, RuntimeError, ValueError) as e:
        checks.check(False, "the startup-settings file opens with sqlite3 %s" % when, str(e))
        return
    checks.check(True, "the startup-settings file opens with sqlite3 %s" % when)
    found = entry(volume, "Found")
    ok = found is not None and len(found) == 8
    checks.check(ok, "Found holds two 32-bit numbers", repr(found))
    if ok:
        shown, really = struct.unpack(">ii", found)
        checks.check(0 < shown <= 120 and really >= 0, "the found counter shows results",
                     "%d, %d" % (shown, really))
    text = entry(volume, "text")
    checks.check(text is not None and word.lower() in text_of(text).lower(),
                 "MainFLD/text holds the results for %r" % word,
                 repr(text_of(text)[:80]) if text is not None else "missing")
    style = entry(volume, "style")
    checks.check(style is not None and len(style) > 0, "MainFLD/style holds a style table")
    recents = entry(volume, "Recents")
    lines = lines_of(recents) if recents is not None else []
    checks.check(bool(lines) and lines[-1] == word, "the newest recent search is %r" % word,
                 str(lines))


def check_database(checks, path, dictionaries):
    files = sorted(f for f in os.listdir(dictionaries) if f.lower().endswith(".tsv"))
    try:
        books = sqlite(path, "SELECT RecID AS id, fileName AS name FROM books")
    except (OSError, RuntimeError) as e:
        try:
            books = sqlite(path, "SELECT rowid AS id, fileName AS name FROM books")
        except (OSError, RuntimeError):
            checks.check(False, "the database lists its books", str(e))
            return
    # A book is known by its file's name without the extension.
    names = sorted(b["name"] for b in books)
    checks.check(names == sorted(f[:-4] for f in files), "a book for each dictionary file",
                 "%s, %s" % (names, files))
    try:
        counts = {r["b"]: r["n"] for r in sqlite(path, "SELECT myBook AS b, COUNT(*) AS n "
                                                       "FROM Dictionary GROUP BY myBook")}
    except (OSError, RuntimeError) as e:
        checks.check(False, "the database holds entries", str(e))
        return
    for b in books:
        checks.check(counts.get(b["id"], 0) > 0, "entries imported from %s" % b["name"],
                     str(counts.get(b["id"], 0)))


if __name__ == "__main__":
    sys.exit(main())
