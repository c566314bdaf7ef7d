#!/usr/bin/env python3
"""End-to-end test of File > Check for Updates in the real program under Xvfb.

A small HTTP server on the loopback interface serves a version file that announces a newer
version; QUORVEL_UPDATE_HOST points the program at it. The test starts the program with a new
configuration folder, waits for the import, runs File > Check for Updates from the menu bar, sees
the update dialog with the version file's title, presses Later (the cancel key), quits with Ctrl+Q
and checks the request lines the server received and the "LastUpdateCheck" stored at quit.

usage: e2e_update.py --program PATH/quorvel [--dictionaries DIR] [--keep] [--timeout S]
                     [--budget S] [--screenshot FILE.png]

Needs Xvfb and xdotool. Prints one line per check and ends with "N passed, N failed".
"""

import http.server
import os
import sys
import threading
import time

import e2e_test
from e2e_test import Run, read_preferences, wait_for, SECTION, DATA_FOLDER

TITLE_TEXT = "Version 6 is here"
VERSION_FILE = (
    "<itdictionary>\n\t<english>\n\t\t<lastversion>999</lastversion>\n\t</english>\n</itdictionary>\n"
    "<esdictionary>\n"
    "\t<english>\n"
    "\t\t<lastversion>6</lastversion>\n"
    "\t\t<downloadurl>https://example.org/download</downloadurl>\n"
    "\t\t<titletext>" + TITLE_TEXT + "</titletext>\n"
    "\t\t<infotext>More words.\nBetter speech.</infotext>\n"
    "\t</english>\n"
    "</esdictionary>\n").encode("utf-8")
# Seconds from 1904-01-01 to 1970-01-01, the epoch of the preferences' dates.
MAC_EPOCH = 2082844800


class VersionServer:
    """Serves the version file at /version_checking/versions.txt and keeps each request's lines."""

    def __init__(self):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                outer.requests.append([self.requestline] +
                                      ["%s: %s" % (k, v) for k, v in self.headers.items()])
                found = self.path == "/version_checking/versions.txt"
                body = VERSION_FILE if found else b"not found"
                self.send_response(200 if found else 404)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def other_windows(display, run):
    """The program's visible windows other than the main window."""
    ids = display.xdotool("search", "--onlyvisible", "--pid", run.proc.pid)
    return [w for w in (ids.split() if ids else []) if w != run.window]


def main():
    args = e2e_test.parse_arguments(
        __doc__, 400, ("--screenshot", dict(help="write the update dialog to this PNG")))
    server = VersionServer()
    with e2e_test.scene(args, "update-", at_end=server.stop) as sc:
        checks, log = sc.checks, sc.log
        if not sc.copy_dictionaries():
            return 1
        prefs_path = os.path.join(sc.config, DATA_FOLDER, "Preferences")
        display, env = sc.start_display(QUORVEL_UPDATE_HOST="127.0.0.1:%d" % server.port)

        started = time.time()
        run = Run(args, display, env, log)
        try:
            if not checks.check(run.find_window(args.timeout), "the main window opens"):
                return 1
            checks.check(display.wait_still(2.0, args.timeout * 2, run.only_main_window),
                         "the splash and the import sheet close")
            checks.check(not server.requests, "no request before the command",
                         str(server.requests))

            # File > Check for Updates: the File menu is the first of the menu bar inside the
            # window; the item is the one after Visit Us.
            display.xdotool("windowfocus", run.window)
            display.xdotool("mousemove", "--window", run.window, 20, 10)
            display.xdotool("click", "1")
            time.sleep(0.5)
            display.xdotool("key", "Down", "Down", "Return")
            dialog = wait_for(lambda: other_windows(display, run), args.timeout)
            checks.check(bool(dialog), "the update dialog opens")
            checks.check(len(server.requests) == 1, "the server received one request",
                         str(server.requests))
            if server.requests:
                checks.check(server.requests[0] == [
                    "GET /version_checking/versions.txt HTTP/1.1",
                    "Host: 127.0.0.1",
                    "User-Agent: English-Spanish Dictionary/510 (English)"],
                    "the request lines", str(server.requests[0]))
            if dialog:
                display.wait_still(1.0, 10)
                geometry = display.xdotool("getwindowgeometry", "--shell", dialog[0])
                g = dict(l.split("=", 1) for l in (geometry or "").splitlines() if "=" in l)
                checks.check(g.get("WIDTH") == "505" and g.get("HEIGHT") == "348",
                             "the dialog is 505 x 348", str(g))
                if args.screenshot and g:
                    display.screenshot((int(g["X"]), int(g["Y"]), 505, 348), args.screenshot)
                    print("screenshot: %s" % args.screenshot)
                # Later: the cancel key.
                display.xdotool("windowfocus", dialog[0])
                display.xdotool("key", "Escape")
                checks.check(wait_for(lambda: not other_windows(display, run), args.timeout),
                             "Later closes the dialog")
            checks.check(run.quit(args.timeout), "Ctrl+Q quits the program")
            checks.check(run.proc.returncode == 0, "the program exits with status 0",
                         "status %s" % run.proc.returncode)
        finally:
            run.stop()
        ended = time.time()

        try:
            with open(prefs_path, "rb") as f:
                prefs = read_preferences(f.read()).get(SECTION, {})
        except (OSError, ValueError) as e:
            checks.check(False, "the preferences file is well formed", str(e))
            prefs = {}
        last = prefs.get("LastUpdateCheck")
        ok = last is not None and last[0] == "Date"
        checks.check(ok, "LastUpdateCheck is a Date", str(last))
        if ok:
            when = last[1] - MAC_EPOCH
            checks.check(started - 2 <= when <= ended + 2,
                         "LastUpdateCheck is the time of the check",
                         "%.0f, run from %.0f to %.0f" % (when, started, ended))
        checks.check(prefs.get("AutoCheckForUpdates") == ("Boolean", True),
                     "Later leaves the automatic checks on", str(prefs.get("AutoCheckForUpdates")))
        checks.check(len(server.requests) == 1, "no other check ran", str(server.requests))
    return sc.status()


if __name__ == "__main__":
    sys.exit(main())
