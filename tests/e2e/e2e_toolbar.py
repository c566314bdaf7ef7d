#!/usr/bin/env python3
"""End-to-end test of the toolbar and the mini window, on the real program under Xvfb.

It starts the program with a new configuration folder, looks two words up, finds the toolbar's
buttons on the screen by their icons and clicks them: the mini window (the window shrinks to its
smallest height, then grows back with the abbreviation panel), Recents (the older search runs
again), Find clipboard, Speak (the speech seam QUORVEL_SPEECH_OUTPUT_FILE makes speech available
and sends it to a WAV file) and Print (the print dialog is answered; the printer seam
QUORVEL_PRINT_OUTPUT_FILE sends the job to a PDF file). It switches the strip to text only and
hides it through the strip's context menu, shows it again with the toggle at the right end of
the menu bar, and quits. The next start must come back at the same place and size with the strip
as it was; that run hides the strip with the toggle and quits, and a third start checks that the
hidden strip was kept.

usage: e2e_toolbar.py --program PATH/quorvel [--dictionaries DIR] [--keep] [--timeout S]
                      [--budget S]

Needs Xvfb, xdotool and sqlite3. Prints one line per check and ends with "N passed, N failed".
"""

import os
import re
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test as e2e  # noqa: E402
import e2e_commands as commands  # noqa: E402

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "resources",
                     "cicn")
MINI_WINDOW, RECENTS, FIND_CLIPBOARD, SPEAK, PRINT = 5018, 5016, 5015, 5020, 5014
GEOMETRY = {"left": 60, "top": 40, "width": 700, "height": 560}
# Heights of the window's content: the first start, the mini window (the closed panel's minimum
# with the strip in view 0), the full window with the panel open again.
FIRST_START, MINI, EXPANDED = 470, 57 + 136, 57 + 413 + 60
# The strip's heights by view.
VIEW0, VIEW2 = 57, 21


# --- finding an icon on the screen ---------------------------------------------------------

def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                raise ValueError("%s: not 8-bit RGBA" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), 4 * width, [], bytearray(4 * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def find_icon(xwd, number):
    """The screen position of the centre of the colour icon drawn on the screen, or None. The
    longest run of opaque pixels of one row is looked for, then the other opaque pixels are
    compared."""
    width, height, rows = read_png(os.path.join(ICONS, "%d.png" % number))
    opaque = [(x, y) for y in range(height) for x in range(width) if rows[y][4 * x + 3] == 255]
    best = (0, 0, 0)  # length, row, first column
    for y in range(height):
        x = 0
        while x < width:
            if rows[y][4 * x + 3] == 255:
                start = x
                while x < width and rows[y][4 * x + 3] == 255:
                    x += 1
                if x - start > best[0]:
                    best = (x - start, y, start)
            else:
                x += 1
    length, row, first = best
    if length < 4:
        return None
    pixels, bytes_per_line, screen_w, screen_h = e2e.xwd_layout(xwd)
    if struct.unpack(">I", xwd[28:32])[0] != 0:
        raise RuntimeError("the screen's pixels are not stored least significant byte first")

    def bgr(x, y):
        r, g, b = rows[y][4 * x:4 * x + 3]
        return bytes((b, g, r))

    needle = re.compile(b"".join(re.escape(bgr(first + i, row)) + b"." for i in range(length)),
                        re.DOTALL)
    for m in needle.finditer(xwd, pixels):
        offset = m.start() - pixels
        if offset % 4:
            continue
        sy, sx = offset // bytes_per_line, (offset % bytes_per_line) // 4
        left, top = sx - first, sy - row
        if left < 0 or top < 0 or left + width > screen_w or top + height > screen_h:
            continue
        if all(xwd[pixels + (top + y) * bytes_per_line + 4 * (left + x):][:3] == bgr(x, y)
               for x, y in opaque[::7]):
            return left + width // 2, top + height // 2
    return None


# --- the scenario --------------------------------------------------------------------------

class Session:
    def __init__(self, args, display, env, log, checks):
        self.args, self.display, self.checks = args, display, checks
        self.run = e2e.Run(args, display, env, log)

    def settle(self, seconds=1.0):
        self.display.xdotool("mousemove", e2e.SCREEN[0] - 1, e2e.SCREEN[1] - 1)
        return self.display.wait_still(seconds, self.args.timeout, self.run.only_main_window)

    def click_at(self, x, y, button=1):
        self.display.xdotool("mousemove", x, y)
        self.display.xdotool("click", button)

    def click_in_window(self, x, y, button=1):
        g = self.run.geometry()
        self.click_at(g["left"] + x, g["top"] + y, button)

    def keys(self, *names):
        for name in names:
            self.display.xdotool("key", "--clearmodifiers", name)
            time.sleep(0.15)

    def height(self):
        g = self.run.geometry()
        return g["height"] if g else None

    def click_icon(self, number, what):
        at = find_icon(self.display.frame(), number)
        if not self.checks.check(at is not None, "the %s button is on the screen" % what):
            return False
        self.click_at(*at)
        return True

    def look_up(self, word, startup_path):
        before = e2e.mtime(startup_path)
        self.display.xdotool("windowfocus", self.run.window)
        for x, y in e2e.FIELD_CLICKS:
            self.click_in_window(x, y)
        self.display.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.display.xdotool("type", "--delay", "60", word)
        self.display.xdotool("key", "Return")
        return self.wait_written(startup_path, before)

    def wait_written(self, path, before):
        end = time.monotonic() + e2e.BUDGET.limit(self.args.timeout)
        while e2e.mtime(path) == before and time.monotonic() < end:
            time.sleep(0.2)
        self.settle()
        return e2e.mtime(path) != before


def read_prefs(checks, path, when):
    try:
        with open(path, "rb") as f:
            prefs = e2e.read_preferences(f.read()).get(e2e.SECTION, {})
    except (OSError, ValueError, UnicodeDecodeError) as e:
        checks.check(False, "the preferences file reads %s" % when, str(e))
        return {}
    return {k: v[1] for k, v in prefs.items()}


def check_keys(checks, prefs, view, strip, outer, menu_bar, when):
    """The toolbar and geometry keys against the window's last outer geometry."""
    checks.check(prefs.get("WINtoolbarView") == view, "WINtoolbarView %d %s" % (view, when),
                 str(prefs.get("WINtoolbarView")))
    if outer is None:
        return
    content = outer["height"] - menu_bar
    checks.check(prefs.get("WINheight") == content, "WINheight is the content's height %s" % when,
                 "%s, %d" % (prefs.get("WINheight"), content))
    checks.check(prefs.get("WINwidth") == outer["width"], "WINwidth %s" % when,
                 "%s, %d" % (prefs.get("WINwidth"), outer["width"]))
    checks.check(prefs.get("WINleft") == outer["left"] and prefs.get("WINtop") == outer["top"] + menu_bar,
                 "WINleft and WINtop: the content's place %s" % when,
                 "%s, %s; %s" % (prefs.get("WINleft"), prefs.get("WINtop"), outer))
    checks.check(prefs.get("MainWDHeight") == content - strip,
                 "MainWDHeight: WINheight less the strip's %d pixels %s" % (strip, when),
                 "%s, %d" % (prefs.get("MainWDHeight"), content))


def main():
    args = e2e.parse_arguments(__doc__, 600)
    with e2e.scene(args, "toolbar-") as sc:
        checks, log = sc.checks, sc.log
        sc.copy_dictionaries(check=False)
        prefs_path = os.path.join(sc.data, "Preferences")
        startup_path = os.path.join(sc.data, "Application Startup Settings")
        pdf, wav = os.path.join(sc.work, "print.pdf"), os.path.join(sc.work, "speech.wav")
        display, env = sc.start_display(QUORVEL_PRINT_OUTPUT_FILE=pdf,
                                        QUORVEL_SPEECH_OUTPUT_FILE=wav)

        # First run: the buttons, the views, hiding and showing.
        s = Session(args, display, env, log, checks)
        menu_bar, last = 0, None
        try:
            if not checks.check(s.run.find_window(args.timeout), "the main window opens"):
                return 1
            checks.check(display.wait_still(2.0, args.timeout * 2, s.run.only_main_window),
                         "the splash and the import sheet close")
            # The first start's content is 470 pixels high; the rest is the menu bar.
            menu_bar = s.height() - FIRST_START
            checks.check(e2e.MENU_BAR_HEIGHTS[0] <= menu_bar <= e2e.MENU_BAR_HEIGHTS[1],
                         "a menu bar of %d pixels above the content" % menu_bar)
            display.xdotool("windowmove", s.run.window, GEOMETRY["left"], GEOMETRY["top"])
            display.xdotool("windowsize", s.run.window, GEOMETRY["width"], GEOMETRY["height"])
            s.settle()
            checks.check(s.look_up("house", startup_path), "a lookup of house")
            checks.check(s.look_up("tree", startup_path), "a lookup of tree")

            if s.click_icon(MINI_WINDOW, "MiniWindow"):
                s.settle()
                g = s.run.geometry()
                checks.check(g and g["height"] == MINI + menu_bar and g["width"] == 620,
                             "MiniWindow shrinks the window to 620 x %d" % MINI, str(g))
            if s.click_icon(MINI_WINDOW, "MiniWindow"):
                s.settle()
                checks.check(s.height() == EXPANDED + menu_bar,
                             "MiniWindow again: %d high with the panel" % EXPANDED, str(s.height()))

            before = e2e.mtime(startup_path)
            if s.click_icon(RECENTS, "Recents"):
                time.sleep(0.8)
                s.keys("Down", "Return")  # the menu opens on the newest; the next is house
                checks.check(s.wait_written(startup_path, before),
                             "a recent search chosen from the Recents button runs")

            if s.click_icon(FIND_CLIPBOARD, "Find clipboard"):
                s.settle()
                checks.check(s.run.alive() and s.run.only_main_window(),
                             "Find clipboard leaves the main window alone on the screen")

            # The speech seam makes speech available, so the button is enabled.
            if s.click_icon(SPEAK, "Speak"):
                checks.check(bool(commands.wait_for(lambda: commands.wav_complete(wav),
                                                    args.timeout)),
                             "Speak speaks the searched word into the WAV file")
                s.settle()

            if s.click_icon(PRINT, "Print"):
                dialog = commands.window_named(s.run, "Print", args.timeout)
                if checks.check(dialog is not None, "Print shows the print dialog",
                                str(commands.windows(s.run))):
                    commands.focus_and_key(display, dialog, "Return")
                    checks.check(bool(commands.wait_for(
                        lambda: os.path.exists(pdf) and s.run.only_main_window()
                        and commands.pdf_pages(pdf) > 0, args.timeout)),
                        "Print prints the results into the PDF file, one page or more")
                # The focus goes back to the main window as a window manager would give it when
                # the dialog closes; without one the strip's context menu would not open.
                display.xdotool("windowfocus", s.run.window)
                s.settle()

            h = s.height()
            s.click_in_window(460, menu_bar + 8, button=3)
            time.sleep(0.8)
            s.keys("Down", "Down", "Down", "Return")  # the third view: text only
            s.settle()
            checks.check(s.height() == h - (VIEW0 - VIEW2),
                         "Text Only from the strip's menu: the window %d pixels lower"
                         % (VIEW0 - VIEW2), "%s, %s" % (h, s.height()))
            h = s.height()
            s.click_in_window(460, menu_bar + 5, button=3)
            time.sleep(0.8)
            s.keys("Up", "Return")  # the last entry: hiding
            s.settle()
            checks.check(s.height() == h - VIEW2, "Hide Toolbar: the window %d pixels lower" % VIEW2,
                         "%s, %s" % (h, s.height()))
            g = s.run.geometry()
            s.click_in_window(g["width"] - 13, menu_bar // 2)
            s.settle()
            checks.check(s.height() == h, "the menu bar's toggle shows the strip again",
                         "%s, %s" % (h, s.height()))
            last = s.run.geometry()
            checks.check(s.run.quit(args.timeout), "Ctrl+Q quits")
        finally:
            s.run.stop()
        prefs = read_prefs(checks, prefs_path, "after the first run")
        check_keys(checks, prefs, 2, VIEW2, last, menu_bar, "after the first run")
        volume = e2e.read_volume(startup_path)
        recents = e2e.lines_of(e2e.entry(volume, "Recents") or b"")
        # Recents ran house without making it the searched word; Find clipboard with nothing on
        # the clipboard then looked up the last searched word, tree, again.
        checks.check(recents[-2:] == ["house", "tree"],
                     "house from the Recents button, then tree again from Find clipboard",
                     str(recents))

        # Second run: the same window and strip; the toggle hides the strip.
        s = Session(args, display, env, log, checks)
        try:
            if checks.check(s.run.find_window(args.timeout), "the main window opens again"):
                s.settle(2.0)
                checks.check(s.run.geometry() == last, "the window comes back where it was",
                             "%s, %s" % (s.run.geometry(), last))
                h = s.height()
                s.click_in_window(last["width"] - 13, menu_bar // 2)
                s.settle()
                checks.check(s.height() == h - VIEW2, "the toggle hides the strip",
                             "%s, %s" % (h, s.height()))
                last = s.run.geometry()
                checks.check(s.run.quit(args.timeout), "Ctrl+Q quits the second run")
        finally:
            s.run.stop()
        prefs = read_prefs(checks, prefs_path, "after the second run")
        check_keys(checks, prefs, 102, 0, last, menu_bar, "after the second run")

        # Third run: the hidden strip stays hidden.
        s = Session(args, display, env, log, checks)
        try:
            if checks.check(s.run.find_window(args.timeout), "the main window opens a third time"):
                s.settle(2.0)
                checks.check(s.run.geometry() == last, "the window comes back with the strip hidden",
                             "%s, %s" % (s.run.geometry(), last))
                checks.check(find_icon(display.frame(), MINI_WINDOW) is None,
                             "the strip's buttons are not on the screen")
                checks.check(s.run.quit(args.timeout), "Ctrl+Q quits the third run")
        finally:
            s.run.stop()
        prefs = read_prefs(checks, prefs_path, "after the third run")
        check_keys(checks, prefs, 102, 0, last, menu_bar, "after the third run")
    return sc.status()


if __name__ == "__main__":
    sys.exit(main())
