#!/usr/bin/env python3
"""End-to-end test of the main window's commands in the real program under Xvfb.

It starts the program with a new configuration folder and a copy of a "Dictionary Files" folder
with one more small dictionary, and with the printer and speech seams set
(QUORVEL_PRINT_OUTPUT_FILE, QUORVEL_SPEECH_OUTPUT_FILE). It looks up a word with few results and
prints them through File > Print (Ctrl+P) and the print dialog (one page), looks up a word with
many results and prints them (several pages), speaks the search field through Edit > Speak,
runs Find in Field (Ctrl+F), ticks two of the three dictionaries in the selection sheet that
"some dictionaries" opens, quits, and checks the stored keys ("selectedDictionaries" and the
window's) after a restart.

usage: e2e_commands.py --program PATH/quorvel [--dictionaries DIR] [--keep] [--timeout S]
                       [--budget S]

Needs Xvfb, xdotool and sqlite3. Prints one line per check and ends with "N passed, N failed".
"""

import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test as E  # noqa: E402
from e2e_test import wait_for, window_geometry  # noqa: E402

SHORT_WORD = "zebra"   # a few results: one page
LONG_WORD = "a"        # the full 120 results: several pages
EXTRA_BOOK = ("Extra Words.tsv", "quorvelword\tpalabraquorvel\n")
# The window's menu bar lies at its top; "Edit" is its second title.
EDIT_TITLE = (56, 8)
# Edit menu items, top to bottom (separators are no items); Speak is the seventh.
EDIT_ITEMS = 11
SPEAK_ITEM = 6
# The sheet's controls, in the sheet's coordinates.
SHEET_NONE = (340, 62)
SHEET_OK = (335, 270)


def windows(run):
    """{window id: name} of the program's visible windows."""
    ids = run.display.xdotool("search", "--onlyvisible", "--pid", run.proc.pid) or ""
    return {w: run.display.xdotool("getwindowname", w) or "" for w in ids.split()}


def window_named(run, name, timeout):
    def find():
        for w, n in windows(run).items():
            if n == name:
                return w
        return None
    return wait_for(find, timeout)


def text_bands(display, rect, margin=20):
    """The runs of pixel rows of rect (x, y, w, h) that hold text (dark or grey pixels), at least
    5 rows high (a separator's line is thinner), as (top, bottom) in screen rows."""
    w, h, rows = E.crop(display.frame(), rect)
    bands, start = [], None
    for y, row in enumerate(rows + [b""]):
        part = row[3 * margin:3 * (w - margin)]
        inked = any((part[i] + part[i + 1] + part[i + 2]) < 3 * 215 for i in range(0, len(part), 3))
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            if y - start >= 5:
                bands.append((rect[1] + start, rect[1] + y))
            start = None
    return bands


def pdf_pages(path):
    with open(path, "rb") as f:
        return len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", f.read()))


def wav_complete(path):
    """The WAV file is whole: its header's sizes match the file and it holds sound."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return False
    return (len(data) > 44 and data[:4] == b"RIFF" and struct.unpack("<I", data[4:8])[0] == len(data) - 8
            and struct.unpack("<I", data[40:44])[0] == len(data) - 44)


def focus_and_key(display, window, *keys):
    display.xdotool("windowfocus", window)
    for k in keys:
        display.xdotool("key", "--clearmodifiers", k)


def look_up(run, display, word, startup_path, timeout):
    before = E.mtime(startup_path)
    display.xdotool("windowfocus", run.window)
    for x, y in E.FIELD_CLICKS:
        display.xdotool("mousemove", "--window", run.window, x, y)
        display.xdotool("click", "1")
    display.xdotool("key", "--clearmodifiers", "ctrl+a")
    display.xdotool("type", "--delay", "60", word)
    display.xdotool("key", "Return")
    wait_for(lambda: E.mtime(startup_path) != before, timeout)
    display.xdotool("mousemove", E.SCREEN[0] - 1, E.SCREEN[1] - 1)
    return E.mtime(startup_path) != before and display.wait_still(1.0, timeout, run.only_main_window)


def print_results(checks, run, display, pdf, what, timeout):
    """Ctrl+P, then Print in the print dialog; the number of pages printed (None: no print)."""
    if os.path.exists(pdf):
        os.remove(pdf)
    focus_and_key(display, run.window, "ctrl+p")
    dialog = window_named(run, "Print", timeout)
    if not checks.check(dialog is not None, "Ctrl+P shows the print dialog (%s)" % what, str(windows(run))):
        return None
    focus_and_key(display, dialog, "Return")
    written = wait_for(lambda: os.path.exists(pdf) and run.only_main_window() and pdf_pages(pdf) > 0, timeout)
    checks.check(bool(written), "the print goes to the PDF file (%s)" % what)
    return pdf_pages(pdf) if written else None


def speak(checks, run, display, wav, timeout):
    display.xdotool("windowfocus", run.window)
    display.xdotool("mousemove", "--window", run.window, *EDIT_TITLE)
    display.xdotool("click", "1")
    menu = wait_for(lambda: [w for w, n in windows(run).items() if w != run.window], timeout)
    if not checks.check(bool(menu), "the Edit menu opens", str(windows(run))):
        return
    time.sleep(0.5)
    g = window_geometry(display, menu[0])
    bands = text_bands(display, g) if g else []
    if not checks.check(len(bands) == EDIT_ITEMS, "the Edit menu shows its %d items" % EDIT_ITEMS,
                        str(bands)):
        display.xdotool("key", "Escape")
        return
    top, bottom = bands[SPEAK_ITEM]
    display.xdotool("mousemove", g[0] + g[2] // 2, (top + bottom) // 2)
    display.xdotool("click", "1")
    checks.check(bool(wait_for(lambda: wav_complete(wav), timeout)),
                 "Edit > Speak speaks into the WAV file")


def find_in_field(checks, run, display, word, timeout):
    focus_and_key(display, run.window, "ctrl+f")
    dialog = window_named(run, "Find in Field", timeout)
    if not checks.check(dialog is not None, "Ctrl+F shows the Find in Field dialog", str(windows(run))):
        return
    g = window_geometry(display, dialog)
    checks.check(g is not None and g[2:] == (300, 79), "the dialog is 300 x 79", str(g))
    # It holds the word last looked up; Return finds it and closes the dialog.
    focus_and_key(display, dialog, "Return")
    checks.check(bool(wait_for(run.only_main_window, timeout)), "Find closes the dialog")


def select_two_dictionaries(checks, run, display, timeout):
    # The dictionary choice: its menu, then "some dictionaries" (the next row) chosen with the keys.
    display.xdotool("windowfocus", run.window)
    for x, y in [(x - 380, y) for x, y in E.FIELD_CLICKS]:
        display.xdotool("mousemove", "--window", run.window, x, y)
        display.xdotool("click", "1")
        if wait_for(lambda: len(windows(run)) > 1, 2):
            break
    popup = [w for w in windows(run) if w != run.window]
    if not checks.check(bool(popup), "the dictionary choice opens its menu", str(windows(run))):
        return False
    display.xdotool("key", "Down")
    display.xdotool("key", "Return")
    sheet = window_named(run, "Select the Dictionaries", timeout)
    if not checks.check(sheet is not None, '"some dictionaries" opens the selection sheet',
                        str(windows(run))):
        return False
    time.sleep(0.5)
    g = window_geometry(display, sheet)
    display.xdotool("mousemove", g[0] + SHEET_NONE[0], g[1] + SHEET_NONE[1])
    display.xdotool("click", "1")
    # The list has the focus on its first row: the space bar ticks a row, Down goes to the next.
    focus_and_key(display, sheet, "space", "Down", "space")
    time.sleep(0.3)
    display.xdotool("mousemove", g[0] + SHEET_OK[0], g[1] + SHEET_OK[1])
    display.xdotool("click", "1")
    return checks.check(bool(wait_for(run.only_main_window, timeout)), "OK closes the sheet")


def book_ids(database):
    try:
        books = E.sqlite(database, "SELECT RecID AS id, fileName AS name FROM books")
    except (OSError, RuntimeError):
        books = E.sqlite(database, "SELECT rowid AS id, fileName AS name FROM books")
    return {b["name"]: b["id"] for b in books}


def check_selection(checks, prefs_path, expected, when):
    try:
        with open(prefs_path, "rb") as f:
            prefs = E.read_preferences(f.read()).get(E.SECTION, {})
    except (OSError, ValueError) as e:
        checks.check(False, "the preferences file reads %s" % when, str(e))
        return
    got = prefs.get("selectedDictionaries")
    checks.check(got is not None and got[0] == "IntArray" and sorted(got[1]) == sorted(expected),
                 "selectedDictionaries holds the two ticked books %s" % when,
                 "%s, expected %s" % (got, expected))
    for key, kind in (("WINheight", "Integer"), ("WINkindOfSearch", "Integer"), ("WINshowAbbr", "Boolean")):
        v = prefs.get(key)
        checks.check(v is not None and v[0] == kind, "%s is stored %s" % (key, when), str(v))


def main():
    args = E.parse_arguments(__doc__, 900)
    with E.scene(args, "commands-") as sc:
        checks, log = sc.checks, sc.log
        if not sc.copy_dictionaries():
            return 1
        with open(os.path.join(sc.dictionaries, EXTRA_BOOK[0]), "w", encoding="utf-8") as f:
            f.write(EXTRA_BOOK[1])
        prefs_path = os.path.join(sc.data, "Preferences")
        startup_path = os.path.join(sc.data, "Application Startup Settings")
        database_path = os.path.join(sc.data, "dictionary_02.vdb")
        pdf = os.path.join(sc.work, "print.pdf")
        wav = os.path.join(sc.work, "speech.wav")
        display, env = sc.start_display(QUORVEL_PRINT_OUTPUT_FILE=pdf,
                                        QUORVEL_SPEECH_OUTPUT_FILE=wav)

        run = E.Run(args, display, env, log)
        try:
            if not checks.check(run.find_window(args.timeout), "the main window opens"):
                return 1
            started = time.monotonic()
            checks.check(display.wait_still(2.0, args.timeout * 4, run.only_main_window),
                         "the splash and the import sheet close",
                         "%.0f s" % (time.monotonic() - started))

            if checks.check(look_up(run, display, SHORT_WORD, startup_path, args.timeout),
                            "a lookup of %r" % SHORT_WORD):
                pages = print_results(checks, run, display, pdf, SHORT_WORD, args.timeout)
                checks.check(pages == 1, "a short result prints on one page", str(pages))
            if checks.check(look_up(run, display, LONG_WORD, startup_path, args.timeout),
                            "a lookup of %r" % LONG_WORD):
                pages = print_results(checks, run, display, pdf, LONG_WORD, args.timeout)
                checks.check(pages is not None and pages > 1, "a long result prints on several pages",
                             str(pages))

            speak(checks, run, display, wav, args.timeout)
            find_in_field(checks, run, display, LONG_WORD, args.timeout)
            selected = select_two_dictionaries(checks, run, display, args.timeout)
            checks.check(run.quit(args.timeout), "Ctrl+Q quits the program")
        finally:
            run.stop()

        ids = book_ids(database_path)
        expected = [ids.get("Phrase Book"), ids.get("Main Dictionary")]
        checks.check(None not in expected and len(ids) == 3, "the database holds the three books", str(ids))
        if selected:
            check_selection(checks, prefs_path, expected, "after the first run")

        # The next start keeps the selection and stores it again at quit.
        run = E.Run(args, display, env, log)
        try:
            if checks.check(run.find_window(args.timeout), "the main window opens again"):
                checks.check(display.wait_still(2.0, args.timeout, run.only_main_window),
                             "the second start settles")
                checks.check(run.quit(args.timeout), "Ctrl+Q quits the second run")
        finally:
            run.stop()
        if selected:
            check_selection(checks, prefs_path, expected, "after the restart")
    return sc.status()


if __name__ == "__main__":
    sys.exit(main())
