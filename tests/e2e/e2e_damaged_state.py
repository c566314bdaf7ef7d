#!/usr/bin/env python3
"""End-to-end test of the real program under Xvfb started on the state a damaged or hostile
configuration leaves: a stored window geometry of 2,147,483,647, a result size of 8000 points,
a startup-settings file of 50,000 recent searches and a preferences write killed before its
rename. The window must open inside the screen, a lookup with many results must end and Ctrl+Q
quit, the leftover must go, and what the program writes back must be sane.

Uses the helpers of e2e_test.py; prints one line per check and ends with "N passed, N failed"."""

import os
import sqlite3
import struct
import sys
import time

import e2e_test as e2e


def preferences(entries):
    """The bytes of a preferences file holding only section 684 with entries (key, tag, value
    bytes)."""
    body = b""
    for key, tag, value in entries:
        body += bytes([len(key)]) + e2e.swap_halves(key) + bytes([tag]) + value
    return body + bytes([3]) + e2e.swap_halves(e2e.SECTION.encode()) + struct.pack(">i", len(body))


def integer(n):
    return struct.pack(">i", n)


def text(s):
    b = s.encode()
    return struct.pack(">h", len(b)) + e2e.swap_halves(b)


def startup_file(path, recents):
    """A startup-settings volume holding only the recent searches."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA application_id=%d" % 0x56566F6C)
    db.execute("CREATE TABLE entries (path TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
               " type TEXT NOT NULL, bytes BLOB NOT NULL) WITHOUT ROWID")
    db.execute("INSERT INTO entries VALUES ('Recents', 2, 'text/plain', ?)",
               ("".join(r + "\n" for r in recents).encode(),))
    db.commit()
    db.close()


def main():
    args = e2e.parse_arguments(
        __doc__, 400, ("--screenshot", dict(help="write the main window after the lookup to this PNG")))
    with e2e.scene(args, "damaged-", make_config=False) as sc:
        checks, log = sc.checks, sc.log
        sc.copy_dictionaries(check=False)
        data = sc.data
        os.makedirs(data)
        prefs_path = os.path.join(data, "Preferences")
        startup_path = os.path.join(data, "Application Startup Settings")
        leftover = os.path.join(data, ".Preferences.k1LL3d")
        most = 2147483647
        with open(prefs_path, "wb") as f:
            f.write(preferences([
                (b"update510", 11, b"\x01"), (b"AutoCheckForUpdates", 11, b"\x00"),
                (b"MainWDTextFont", 8, text("DejaVu Sans")), (b"MainWDTextSize", 2, integer(8000)),
                (b"WINleft", 2, integer(most)), (b"WINtop", 2, integer(most)),
                (b"WINwidth", 2, integer(most)), (b"WINheight", 2, integer(most)),
                (b"WINshowAbbr", 11, b"\x01")]))
        with open(leftover, "wb") as f:
            f.write(b"half a preferences file")
        startup_file(startup_path, ["word%d" % i for i in range(50000)])
        display, env = sc.start_display()
        run = e2e.Run(args, display, env, log)
        try:
            if not checks.check(run.find_window(args.timeout), "the main window opens"):
                return 1
            checks.check(display.wait_still(2.0, args.timeout * 2, run.only_main_window),
                         "the start settles (the imports end)")
            g = run.geometry()
            screen_w, screen_h = e2e.SCREEN
            checks.check(g is not None and g["left"] >= 0 and g["top"] >= 0
                         and g["left"] + g["width"] <= screen_w and g["top"] + g["height"] <= screen_h,
                         "the window lies inside the screen", str(g))
            checks.check(not os.path.exists(leftover), "the leftover of a killed write is gone")

            # A lookup with many results at the stored size of 8000 points.
            display.xdotool("windowfocus", run.window)
            display.xdotool("key", "--clearmodifiers", "ctrl+a")
            display.xdotool("type", "--delay", "60", "a")
            display.xdotool("key", "Return")
            checks.check(display.wait_still(1.5, args.timeout, run.only_main_window),
                         "the lookup ends (the window settles)")
            if args.screenshot:
                g = run.geometry()
                display.screenshot((g["left"], g["top"], g["width"], g["height"]), args.screenshot)
            started = time.monotonic()
            checks.check(run.quit(30), "Ctrl+Q quits the program")
            print("quit took %.1f s" % (time.monotonic() - started))
            checks.check(run.proc.returncode == 0, "the program exits with status 0",
                         "status %s" % run.proc.returncode)
        finally:
            run.stop()

        with open(prefs_path, "rb") as f:
            stored = e2e.read_preferences(f.read()).get(e2e.SECTION, {})
        win = {k: stored.get(k, (None, None))[1] for k in ("WINleft", "WINtop", "WINwidth", "WINheight")}
        checks.check(all(isinstance(v, int) for v in win.values())
                     and 0 <= win["WINleft"] and win["WINleft"] + win["WINwidth"] <= screen_w
                     and 0 <= win["WINtop"] and win["WINtop"] + win["WINheight"] <= screen_h,
                     "the stored geometry lies inside the screen", str(win))
        checks.check(stored.get("MainWDTextSize", (None, None))[1] == 8000,
                     "the stored result size stays as it was", str(stored.get("MainWDTextSize")))
        recents = e2e.lines_of(e2e.entry(e2e.read_volume(startup_path), "Recents") or b"")
        checks.check(len(recents) <= 20, "the startup-settings file keeps at most 20 recent searches",
                     "%d lines" % len(recents))
        checks.check(not [n for n in os.listdir(data) if n.startswith(".")],
                     "no temporary file is left in the data folder", str(os.listdir(data)))
    return sc.status()


if __name__ == "__main__":
    sys.exit(main())
