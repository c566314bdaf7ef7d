#!/usr/bin/env python3
"""End-to-end test of quitting in the middle of an import and of a start that cannot go on.

It starts the real program under Xvfb with a "Dictionary Files" folder holding one large
dictionary file, presses Ctrl+Q while the import sheet shows, and checks that the program ends
at once with status 0 and that the database holds no part of the book; the next start imports
the whole file. It then starts the program with a configuration folder below a regular file, so
that its data folder cannot be made, and checks that a stop alert shows instead of the main
window and that dismissing it ends the program.

usage: e2e_quit_during_import.py --program PATH/quorvel [--entries N] [--screenshot FILE.png]
                                 [--keep] [--timeout S] [--budget S]
"""

import os
import sys
import time

import e2e_test
from e2e_test import Run, sqlite, SCREEN


def program_windows(display, run):
    ids = display.xdotool("search", "--onlyvisible", "--pid", run.proc.pid)
    return ids.split() if ids else []


def wait_for(condition, timeout):
    end = time.monotonic() + e2e_test.BUDGET.limit(timeout)
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def count(path, sql):
    rows = sqlite(path, sql)
    try:
        return int(list(rows[0].values())[0])
    except (TypeError, IndexError, ValueError, AttributeError):
        return None


def main():
    args = e2e_test.parse_arguments(
        __doc__, 600,
        ("--entries", dict(type=int, default=600000, help="lines of the large file")),
        ("--screenshot", dict(help="write the screen with the stop alert to this PNG")),
        dictionaries=False)
    with e2e_test.scene(args, "quit-") as sc:
        checks, work, log = sc.checks, sc.work, sc.log
        dictionaries = sc.dictionaries
        os.makedirs(dictionaries)
        with open(os.path.join(dictionaries, "Big.tsv"), "w") as f:
            for i in range(args.entries):
                f.write("word%d\tpalabra %d; vocablo %d\n" % (i, i, i))
        database = os.path.join(sc.data, "dictionary_02.vdb")
        display, env = sc.start_display()

        # Quit while the import sheet shows.
        run = Run(args, display, env, log)
        try:
            if not checks.check(run.find_window(args.timeout), "the main window opens"):
                return 1
            sheet_shows = wait_for(lambda: len(program_windows(display, run)) > 1, args.timeout)
            checks.check(sheet_shows, "the import sheet shows")
            time.sleep(1.0)
            checks.check(run.alive(), "the import is still running when Ctrl+Q is pressed")
            started = time.monotonic()
            display.xdotool("key", "--clearmodifiers", "ctrl+q")
            try:
                run.proc.wait(e2e_test.BUDGET.limit(30))
            except Exception:
                pass
            checks.check(not run.alive(), "Ctrl+Q during the import ends the program",
                         "still running")
            if not run.alive():
                checks.check(run.proc.returncode == 0, "the program exits with status 0",
                             "status %s" % run.proc.returncode)
                print("quit took %.1f s" % (time.monotonic() - started))
        finally:
            run.stop()
        checks.check(count(database, "SELECT COUNT(*) FROM books;") == 0 and
                     count(database, "SELECT COUNT(*) FROM Dictionary;") == 0,
                     "the interrupted import left no part of its book",
                     sqlite(database, "SELECT COUNT(*) FROM Dictionary;"))

        # The next start imports the whole file.
        run = Run(args, display, env, log)
        try:
            if checks.check(run.find_window(args.timeout), "the main window opens again"):
                checks.check(wait_for(lambda: program_windows(display, run) == [run.window],
                                      args.timeout * 3) and
                             display.wait_still(1.5, args.timeout, run.only_main_window),
                             "the import ends")
                checks.check(run.quit(args.timeout), "Ctrl+Q quits the second run")
        finally:
            run.stop()
        checks.check(count(database, "SELECT COUNT(*) FROM Dictionary;") == args.entries,
                     "the next start imported the whole file",
                     sqlite(database, "SELECT COUNT(*) FROM Dictionary;"))

        # A data folder that cannot be made: below a regular file, which not even root can pass.
        blocker = os.path.join(work, "a file")
        with open(blocker, "w") as f:
            f.write("not a folder")
        env_blocked = dict(env, XDG_CONFIG_HOME=os.path.join(blocker, "config"))
        run = Run(args, display, env_blocked, log)
        try:
            alert = wait_for(lambda: program_windows(display, run), args.timeout)
            # The splash shows for a second first; the alert comes after it.
            time.sleep(2.5)
            checks.check(alert and run.alive() and program_windows(display, run),
                         "a window shows while the program waits")
            # The alert carries the application's name as its title, as the main window does:
            # tell them apart by size (the main window is never narrower than 600 pixels).
            widths = []
            for w in program_windows(display, run):
                shell = display.xdotool("getwindowgeometry", "--shell", w) or ""
                widths += [int(line.split("=")[1]) for line in shell.splitlines()
                           if line.startswith("WIDTH=")]
            checks.check(len(widths) == 1 and widths[0] < 600,
                         "only the alert shows, not the main window", str(widths))
            if args.screenshot:
                display.screenshot((0, 0, SCREEN[0], SCREEN[1]), args.screenshot)
                print("screenshot: %s" % args.screenshot)
            for w in program_windows(display, run):
                display.xdotool("windowfocus", w)
                display.xdotool("key", "--window", w, "Return")
            try:
                run.proc.wait(e2e_test.BUDGET.limit(30))
            except Exception:
                pass
            checks.check(not run.alive(), "dismissing the stop alert ends the program")
        finally:
            run.stop()
        with open(log, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        checks.check("The data folder could not be made." in text and
                     os.path.join(blocker, "config") in text,
                     "the console names what failed and where")
    return sc.status()


if __name__ == "__main__":
    sys.exit(main())
