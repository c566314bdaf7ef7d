#!/usr/bin/env python3
"""End-to-end test of the Preferences window in the real program under Xvfb.

It starts the program with a new configuration folder, opens Edit > Preferences with its
shortcut (Ctrl+comma), gives the font pop-up the focus with its label's accelerator key (Alt+T),
chooses its first font (Home), gives the size pop-up the focus (Alt+S), chooses 24 by typing it,
shows the Updates page and presses OK (Return). It checks that the preferences file was written
at once with the new values and that the main window searched again in the new font: the search
writes the startup-settings file as it starts (the first results, in the first-run font), and
the quit writes it with the new results, whose style table gives every run size 24 and another
font. It starts again, opens the Preferences window once more and checks that it shows the
Updates page, and that the values are still there after Escape and a second quit.

usage: e2e_prefs.py --program PATH/quorvel [--dictionaries DIR] [--screenshots DIR] [--keep]
                    [--timeout S] [--budget S]

--screenshots writes a picture of each page of the window to DIR (preferences-general.png,
preferences-speech.png, preferences-updates.png). Prints one line per check and ends with
"N passed, N failed"; the exit status is 0 only when every check passed.
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test as e2e  # noqa: E402

PREFS_TITLE = e2e.TITLE + " Preferences"
SIZE = 24
# Page buttons in the window: General, Speech, Updates (their centres).
PAGE_BUTTONS = [(41, 35), (121, 35), (199, 35)]
# The panel of pages, in the window.
PANEL = (0, 78, 642, 250)


def find_preferences(run, timeout):
    end = time.monotonic() + e2e.BUDGET.limit(timeout)
    while time.monotonic() < end and run.alive():
        ids = run.display.xdotool("search", "--onlyvisible", "--name", "^%s$" % PREFS_TITLE)
        if ids:
            return ids.split()[0]
        time.sleep(0.25)
    return None


def gone(run, window, timeout):
    end = time.monotonic() + e2e.BUDGET.limit(timeout)
    while time.monotonic() < end:
        ids = run.display.xdotool("search", "--onlyvisible", "--name", "^%s$" % PREFS_TITLE)
        if not ids or window not in ids.split():
            return True
        time.sleep(0.25)
    return False


def panel_pixels(display, window):
    g = e2e.window_geometry(display, window)
    if not g:
        return None
    return e2e.crop(display.frame(), (g[0] + PANEL[0], g[1] + PANEL[1], PANEL[2], PANEL[3]))[2]


def share_differing(a, b):
    if a is None or b is None or len(a) != len(b):
        return 1.0
    total = sum(len(r) for r in a) // 3
    diff = 0
    for ra, rb in zip(a, b):
        for i in range(0, len(ra), 3):
            diff += ra[i:i + 3] != rb[i:i + 3]
    return diff / total


def open_preferences(run, timeout):
    run.display.xdotool("windowfocus", run.window)
    run.display.xdotool("key", "--clearmodifiers", "ctrl+comma")
    window = find_preferences(run, timeout)
    if window:
        run.display.xdotool("windowfocus", window)
        run.display.wait_still(1.0, 10)
    return window


def style_runs(path):
    volume = e2e.read_volume(path)
    table = e2e.entry(volume, "style")
    if not table or len(table) < 2:
        return []
    n = struct.unpack(">h", table[:2])[0]
    runs = []
    for k in range(n):
        rec = table[2 + 20 * k:2 + 20 * (k + 1)]
        start, height, ascent, font, face, _, size = struct.unpack(">ihhhBBh", rec[:14])
        runs.append({"font": font, "size": size})
    return runs


def preference(path, key):
    try:
        with open(path, "rb") as f:
            return e2e.read_preferences(f.read()).get(e2e.SECTION, {}).get(key)
    except (OSError, ValueError):
        return None


def main():
    args = e2e.parse_arguments(
        __doc__, 600, ("--screenshots", dict(help="write a picture of each page to this folder")))
    with e2e.scene(args, "prefs-") as sc:
        checks, work, log = sc.checks, sc.work, sc.log
        if not sc.copy_dictionaries():
            return 1
        data = sc.data
        prefs_path = os.path.join(data, "Preferences")
        startup_path = os.path.join(data, "Application Startup Settings")
        display, env = sc.start_display(
            QUORVEL_UPDATE_HOST="127.0.0.1:9",
            QUORVEL_SPEECH_OUTPUT_FILE=os.path.join(work, "speech.wav"))

        # First run: the first lookup's results, then the Preferences window.
        run = e2e.Run(args, display, env, log)
        updates_panel = None
        try:
            if not checks.check(run.find_window(args.timeout), "the main window opens"):
                return 1
            checks.check(display.wait_still(2.0, args.timeout * 2, run.only_main_window),
                         "the splash and the import sheet close")
            checks.check(not os.path.exists(prefs_path), "no preferences file before the first OK")

            window = open_preferences(run, args.timeout)
            if not checks.check(window is not None, "Ctrl+comma opens the Preferences window"):
                return 1
            g = e2e.window_geometry(display, window)
            checks.check(g is not None and g[2:] == (643, 383), "the window is 643 x 383", str(g))
            if args.screenshots and g:
                for name, (x, y) in zip(("speech", "updates", "general"), PAGE_BUTTONS[1:] + PAGE_BUTTONS[:1]):
                    display.xdotool("mousemove", "--window", window, x, y)
                    display.xdotool("click", "1")
                    display.xdotool("mousemove", g[0] + g[2] - 2, g[1] + g[3] - 2)
                    display.wait_still(1.0, 10)
                    path = os.path.join(args.screenshots, "preferences-%s.png" % name)
                    display.screenshot(g, path)
                    print("screenshot: %s" % path)

            display.xdotool("key", "--clearmodifiers", "alt+t")
            display.xdotool("key", "Home")
            display.xdotool("key", "--clearmodifiers", "alt+s")
            display.xdotool("type", "--delay", "40", str(SIZE))
            display.xdotool("mousemove", "--window", window, *PAGE_BUTTONS[2])
            display.xdotool("click", "1")
            display.xdotool("mousemove", g[0] + g[2] - 2, g[1] + g[3] - 2)
            display.wait_still(1.0, 10)
            updates_panel = panel_pixels(display, window)
            before = e2e.mtime(startup_path)
            display.xdotool("key", "Return")
            checks.check(gone(run, window, args.timeout), "Return (OK) closes the window")

            # The file at once, the new search in the new font.
            font = preference(prefs_path, "MainWDTextFont")
            checks.check(font is not None and font[0] == "String" and font[1] not in ("", "Baskerville"),
                         "OK writes the chosen font to the preferences file at once", str(font))
            checks.check(preference(prefs_path, "MainWDTextSize") == ("Integer", SIZE),
                         "OK writes the size", str(preference(prefs_path, "MainWDTextSize")))
            checks.check(preference(prefs_path, "LastPanel") == ("Integer", 2),
                         "OK writes the page shown", str(preference(prefs_path, "LastPanel")))
            end = time.monotonic() + e2e.BUDGET.limit(args.timeout)
            while e2e.mtime(startup_path) == before and time.monotonic() < end:
                time.sleep(0.2)
            checks.check(e2e.mtime(startup_path) != before, "OK starts a search")
            display.wait_still(1.5, args.timeout, run.only_main_window)
            first_runs = style_runs(startup_path)
            checks.check(bool(first_runs) and all(r["size"] == 16 for r in first_runs),
                         "the first results were at size 16", str(first_runs[:3]))
            checks.check(run.quit(args.timeout), "Ctrl+Q quits the program")
        finally:
            run.stop()
        runs = style_runs(startup_path)
        checks.check(bool(runs) and all(r["size"] == SIZE for r in runs),
                     "the results are laid out again at size %d" % SIZE, str(runs[:3]))
        fonts = {r["font"] for r in runs}
        checks.check(len(fonts) == 1 and fonts.isdisjoint({r["font"] for r in first_runs}),
                     "the results are in the new font", "%s, first %s" % (fonts, first_runs[:1]))

        # Second run: the page and the values are kept.
        run = e2e.Run(args, display, env, log)
        try:
            if checks.check(run.find_window(args.timeout), "the main window opens again"):
                display.wait_still(2.0, args.timeout, run.only_main_window)
                window = open_preferences(run, args.timeout)
                if checks.check(window is not None, "the Preferences window opens again"):
                    g = e2e.window_geometry(display, window)
                    display.xdotool("mousemove", g[0] + g[2] - 2, g[1] + g[3] - 2)
                    display.wait_still(1.0, 10)
                    share = share_differing(panel_pixels(display, window), updates_panel)
                    checks.check(share < 0.02, "it opens on the Updates page of the last OK",
                                 "%.1f%% of the panel differs" % (100 * share))
                    display.xdotool("key", "Escape")
                    checks.check(gone(run, window, args.timeout), "Escape (Cancel) closes it")
                checks.check(run.quit(args.timeout), "Ctrl+Q quits the second run")
        finally:
            run.stop()
        checks.check(preference(prefs_path, "MainWDTextFont") == font
                     and preference(prefs_path, "MainWDTextSize") == ("Integer", SIZE)
                     and preference(prefs_path, "LastPanel") == ("Integer", 2),
                     "font, size and page are kept after the second run")
    return sc.status()


if __name__ == "__main__":
    sys.exit(main())
