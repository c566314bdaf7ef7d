#!/usr/bin/env python3
"""Checks the built "Main Dictionary.tsv": a dictionary that a user keeps knows the common
vocabulary. usage: test_main_dictionary_file.py PATH"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MIN_HEADWORDS = 30000
MIN_EVERYDAY_SHARE = 0.99
PATH = None


def everyday_words():
    with open(os.path.join(HERE, "fixtures", "everyday_words.txt"), encoding="utf-8") as f:
        return [w.strip() for w in f if w.strip() and not w.startswith("#")]


class MainDictionaryFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PATH, "rb") as f:
            raw = f.read()
        cls.text = raw.decode("utf-8")
        lines = cls.text.split("\n")
        cls.header, cls.lines = lines[0], [l for l in lines[1:] if l]

    def test_header_names_both_sources_and_licences(self):
        self.assertNotIn("\t", self.header)
        for part in ("FreeDict", "Apertium", "General Public License"):
            with self.subTest(part=part):
                self.assertIn(part, self.header)

    def test_entries_fit_the_fields_and_the_result_text(self):
        self.text.encode("cp1252")          # every character shows in the result field
        for line in self.lines:
            fields = line.split("\t")
            self.assertGreaterEqual(len(fields), 2, line)
            self.assertLessEqual(len(fields[0]), 100, line)
            self.assertLessEqual(len(fields[1]), 255, line)
            self.assertTrue(fields[1].strip(), line)

    def test_headwords_are_many_and_hold_the_everyday_words(self):
        headwords = {l.split("\t")[0].lower() for l in self.lines}
        self.assertGreaterEqual(len(headwords), MIN_HEADWORDS)
        words = everyday_words()
        missing = [w for w in words if w.lower() not in headwords]
        self.assertGreaterEqual(1 - len(missing) / len(words), MIN_EVERYDAY_SHARE,
                                "missing: %s" % ", ".join(missing))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        sys.exit(2)
    PATH = sys.argv.pop(1)
    unittest.main()
