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

import argparse
import os
import shutil
import sys
import tempfile
import time

import e2e_test
from e2e_test import Checks, Display, Run, sqlite, TITLE, DATA_FOLDER, SCREEN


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
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the quorvel executable")
    parser.add_argument("--entries", type=int, default=600000, help="lines of the large file")
    parser.add_argument("--screenshot", help="write the screen with the stop alert to this PNG")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--timeout", type=float, default=120, help="seconds to wait for each step")
    parser.add_argument("--budget", type=float, default=600, help="seconds for the whole test")
    args = parser.parse_args()
    e2e_test.BUDGET = e2e_test.Budget(args.budget)
    args.program = os.path.abspath(args.program)
    for tool in ("Xvfb", "xdotool", "sqlite3"):
        if not shutil.which(tool):
            print("FAIL: %s is not installed (bash scripts/setup.sh installs it)" % tool)
            return 1

    work = tempfile.mkdtemp(prefix="quorvel-e2e-quit-")
    checks = Checks()
    display = None
    try:
        config = os.path.join(work, "config")
        runtime = os.path.join(work, "runtime")
        dictionaries = os.path.join(work, "Dictionary Files")
        os.makedirs(config)
        os.makedirs(runtime, mode=0o700)
        os.makedirs(dictionaries)
        with open(os.path.join(dictionaries, "Big.tsv"), "w") as f:
            for i in range(args.entries):
                f.write("word%d\tpalabra %d; vocablo %d\n" % (i, i, i))
        database = os.path.join(config, DATA_FOLDER, "dictionary_02.vdb")
        log = os.path.join(work, "program.log")

        display = Display(work)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=display.name, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config,
                   XDG_RUNTIME_DIR=runtime, QUORVEL_DICTIONARY_FILES=dictionaries,
                   ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")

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
    finally:
        if display:
            display.stop()
        if args.keep or checks.failed:
            print("kept: %s (program.log holds the program's output)" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)
        print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
