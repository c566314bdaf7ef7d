#!/usr/bin/env python3
"""Tests of make_main_dictionary.py on small sources made here: a dictd file, and transducers
compiled with lttoolbox's lt-comp from tiny bilingual dictionaries."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_main_dictionary as mk  # noqa: E402
from test_freedict_to_tsv import Dictd  # noqa: E402

LT_COMP = shutil.which("lt-comp")
LT_PRINT = shutil.which("lt-print")

SDEFS = ["n", "np", "loc", "m", "f", "mf", "GD", "pl", "sg", "vblex", "adj", "adv", "num", "ij", "pr"]


def bidix(pairs, sections=()):
    """A bilingual dictionary: pairs of (left, right) written in lttoolbox's markup, in a main
    section, and further sections of raw entries."""
    def side(text):
        # "ice~cream" -> ice<b/>cream; "make#~ends~meet" -> make<g><b/>ends<b/>meet</g>
        head, _, queue = text.partition("#")
        tags = "".join('<s n="%s"/>' % t for t in re.findall(r"<(\w+)>", queue or head))
        head = re.sub(r"<\w+>", "", head).replace("~", "<b/>")
        queue = re.sub(r"<\w+>", "", queue).replace("~", "<b/>")
        return head + ("<g>%s</g>" % queue if queue else "") + tags
    entries = "\n".join("<e><p><l>%s</l><r>%s</r></p></e>" % (side(l), side(r)) for l, r in pairs)
    more = "\n".join('<section id="s%d" type="standard">%s</section>' % (i, body)
                     for i, body in enumerate(sections))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<dictionary><alphabet/><sdefs>%s</sdefs>'
            '<section id="main" type="standard">\n%s\n'
            # A pattern of letters that loops, and numbers: neither may make the walk run away.
            '<e><re>x[a-z]*</re><p><l><s n="n"/></l><r><s n="n"/></r></p></e>'
            '<e><re>[0-9]+</re><p><l><s n="num"/></l><r><s n="num"/></r></p></e>'
            '</section>%s</dictionary>\n'
            % ("".join('<sdef n="%s"/>' % s for s in SDEFS), entries, more))


ENG_SPA = [
    ("house<n>", "casa<n><f>"),
    ("house<n>", "hogar<n><m>"),
    ("house<vblex>", "alojar<vblex>"),
    ("ice~cream<n>", "helado<n><m>"),
    ("make#~ends~meet<vblex>", "llegar#~a~fin~de~mes<vblex>"),
    ("singer<n>", "cantante<n><mf>"),
    ("glasses<n>", "gafas<n><f><pl>"),
    ("lawyer<n>", "abogado<n><GD>"),
    ("quick<adj>", "rápido<adj>"),
    ("quickly<adv>", "rápidamente<adv>"),
    ("hello<ij>", "hola<ij>"),
    ("Pole_person<n>", "polaco<n><GD>"),
    ("african<adj>", "africano<adj>"),
    ("Turkey<np><loc>", "Turquía<np><loc><f>"),
    ("turkey<n>", "pavo<n><m>"),
]
# The other direction, Spanish first: an extra sense of "house", "casa" without its gender,
# and a headword that only the inversion gives.
SPA_ENG = [
    ("casa<n>", "house<n>"),
    ("vivienda<n><f>", "house<n>"),
    ("zapato<n><m>", "shoe<n>"),
]
PATTERN_SECTION = '<e><re>[a-z]+</re><p><l><s n="np"/></l><r><s n="np"/></r></p></e>'

ARTICLES = [
    ("00databaseshort", "English-Spanish Test Dictionary ver. 1\n"),
    ("00databaseurl", "http://example.org/\n"),
    ("house", "house /haus/\n1. casa, morada\n2. tartademanzana\n"),
    ("home", "home /houm/\ncasa\n"),
    ("apple", "apple /æpl/\nmanzana, salsademalzanas\n"),
    ("quick", "quick /kwik/\nveloz\n"),
    ("african", "African /æfrikən/\nafricano\n"),
]
WORDS = ["tarta", "manzana", "morada", "veloz", "salsa", "casa", "de"]


class MakeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (LT_COMP and LT_PRINT):
            raise AssertionError("lt-comp and lt-print of lttoolbox-dev are needed "
                                 "(bash scripts/setup.sh installs them)")

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        self.eng_spa = self.compile("eng-spa", "lr", ENG_SPA)
        self.spa_eng = self.compile("spa-eng", "lr", SPA_ENG)
        self.words = os.path.join(self.folder, "words")
        with open(self.words, "w", encoding="utf-8") as f:
            f.write("\n".join(WORDS) + "\n")

    def tearDown(self):
        self.tmp.cleanup()

    def compile(self, name, direction, pairs):
        source = os.path.join(self.folder, name + ".dix")
        with open(source, "w", encoding="utf-8") as f:
            f.write(bidix(pairs, [PATTERN_SECTION]))
        binary = os.path.join(self.folder, name + ".bin")
        result = subprocess.run([LT_COMP, direction, source, binary], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return binary

    def run_tool(self, eng_spa=None, articles=ARTICLES, expect_ok=True):
        dictd = Dictd(self.folder, articles)
        out = os.path.join(self.folder, "Main Dictionary.tsv")
        result = subprocess.run(
            [sys.executable, os.path.join(HERE, "make_main_dictionary.py"),
             "--freedict", dictd.index, dictd.data, "--eng-spa", eng_spa or self.eng_spa,
             "--spa-eng", self.spa_eng, "--words", self.words, "--lt-print", LT_PRINT, out],
            capture_output=True, text=True)
        if not expect_ok:
            self.assertNotEqual(result.returncode, 0)
            self.assertFalse(os.path.exists(out))
            return None
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read()

    def entries(self, raw):
        lines = raw.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")
        self.assertNotIn("\t", lines[0])
        return {l.split("\t")[0]: l.split("\t")[1] for l in lines[1:-1]}

    def test_both_sources_merge_per_headword_grouped_by_part_of_speech(self):
        e = self.entries(self.run_tool())
        cases = [
            # casa: in both directions and in FreeDict, so first; vivienda from the inversion;
            # "morada" has no known part of speech and keeps a group of its own; the run
            # "tartademanzana" is mended.
            ("house", "n. casa f., hogar m., vivienda f.; v. alojar; morada; tarta de manzana"),
            ("ice cream", "n. helado m."),                    # a multi-word lemma kept whole
            ("make ends meet", "v. llegar a fin de mes"),     # the markers gone
            ("singer", "n. cantante m./f."),
            ("glasses", "n. gafas f. pl."),
            ("lawyer", "n. abogado m."),
            ("quick", "adj. rápido; veloz"),                  # a word the lexicon lacks: apart
            ("quickly", "adv. rápidamente"),
            ("hello", "interj. hola"),
            ("Pole", "n. polaco m."),                          # the homograph mark gone
            ("shoe", "n. zapato m."),                          # a headword of the inversion
            ("home", "n. casa f."),                            # FreeDict's, its noun known
            ("apple", "manzana"),                              # the wrong run dropped
            ("African", "adj. africano"),                      # one with "african"
            ("african", None),
            ("Turkey", "n. Turquía"),                          # a name: apart, no gender
            ("turkey", "n. pavo m."),
        ]
        for headword, translations in cases:
            with self.subTest(headword=headword):
                self.assertEqual(e.get(headword), translations)
        self.assertEqual(list(e), sorted(e, key=lambda h: (h.casefold(), h)))
        for headword in e:
            self.assertFalse(re.search(r"[\d#<>_]", headword), headword)

    def test_header_names_both_sources_and_their_licences(self):
        first = self.run_tool().decode("utf-8").split("\n")[0]
        for part in ("English-Spanish Test Dictionary ver. 1 (http://example.org/)",
                     "version 2 or later", "Apertium", "apertium-eng-spa",
                     "GNU General Public License version 2"):
            with self.subTest(part=part):
                self.assertIn(part, first)

    def test_same_sources_give_the_same_bytes(self):
        self.assertEqual(self.run_tool(), self.run_tool())

    def test_labels_are_those_of_the_abbreviation_panel(self):
        with open(os.path.join(HERE, "..", "src", "resources", "TEXT", "168.txt"),
                  encoding="utf-8", newline="") as f:
            section = re.search(r"<ese>([^<]+)</ese>", f.read()).group(1)
        lines = section.split("\r")
        self.assertLessEqual(len(lines), 12)          # what the panel shows
        panel = {line.split("\t")[0] for line in lines}
        used = set(mk.PART_OF_SPEECH.values()) | {"pl."}
        for g in mk.GENDER.values():
            used.update(g.split("/"))
        self.assertEqual(used - panel, set())

    def test_a_cycle_through_the_start_stays_bounded(self):
        printed = "\n".join([
            "0\t1\ta\ta\t0.0", "1\t0\tb\tb\t0.0",          # back to the start
            "1\t2\t<n>\t<n>\t0.0", "1\t1\tc\tc\t0.0",        # and a loop on itself
            "2\t0.0", "--", "0\t0\tz\tz\t0.0", "0\t0.0"])  # a section that is not walked
        arcs, finals = mk.read_first_section(printed)
        self.assertEqual(list(mk.walk(arcs, finals)), [("a<n>", "a<n>")])

    def test_too_many_paths_is_an_error(self):
        # A chain of 30 forks has 2**30 paths: far more than a lexicon.
        printed = "\n".join(["%d\t%d\t%s\t%s\t0.0" % (i, i + 1, c, c)
                             for i in range(30) for c in "ab"] + ["30\t0.0"])
        arcs, finals = mk.read_first_section(printed)
        limit = mk.MAX_PATHS
        mk.MAX_PATHS = 1000
        try:
            with self.assertRaises(mk.TransducerError):
                for _ in mk.walk(arcs, finals):
                    pass
        finally:
            mk.MAX_PATHS = limit

    def test_broken_sources_fail_without_output(self):
        garbage = os.path.join(self.folder, "garbage.bin")
        with open(garbage, "wb") as f:
            f.write(b"not a transducer")
        cases = [("missing", os.path.join(self.folder, "none.bin")), ("garbage", garbage)]
        for name, path in cases:
            with self.subTest(name):
                self.run_tool(eng_spa=path, expect_ok=False)


if __name__ == "__main__":
    unittest.main()
