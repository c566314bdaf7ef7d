#!/usr/bin/env python3
"""Tests of freedict_to_tsv.py on small dictd files made here."""

import gzip
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import freedict_to_tsv as conv  # noqa: E402


def number(n):
    digits = ""
    while True:
        digits = conv.BASE64[n % 64] + digits
        n //= 64
        if n == 0:
            return digits


class Dictd:
    """Writes an index and a data file from (index word, article) pairs."""

    def __init__(self, folder, articles, compress=True, extra_index_lines=()):
        data = b""
        lines = []
        for word, article in articles:
            body = article.encode("utf-8")
            lines.append("%s\t%s\t%s" % (word, number(len(data)), number(len(body))))
            data += body
        lines += extra_index_lines
        self.index = os.path.join(folder, "d.index")
        self.data = os.path.join(folder, "d.dict.dz" if compress else "d.dict")
        with open(self.index, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        with open(self.data, "wb") as f:
            f.write(gzip.compress(data, mtime=0) if compress else data)


ARTICLES = [
    ("00databaseshort", "English-Spanish Test Dictionary ver. 1\n"),
    ("00databaseurl", "http://example.org/\n"),
    ("apple", "apple /æpl/\n1. manzana\n2. manzano\n"),
    ("apple", "apple /æpldʒuːs/\njugodemanzana\n"),     # "apple juice", cut to its first word
    ("ear", "ear /ˈiə/\npendiente\n"),
    ("ear", "ear /iər/\n1. oreja\n2. pendiente\n"),        # another form of the same word
    ("gods acre", "God's Acre /gɔdzeikər/\ncamposanto\n"),
    ("arch", "arch /ˈɑːtʃ/\narchi\u2010, arzo\u2010\n"),
    ("sleep", "sleep /sliːp/\nsueño <f>\n"),
    ("pie", "pie /pai/\ntartademanzana, pastel\n"),
    ("zealander", "Zealander /ziləndər/\n1. zelandés\n2. %h...ago\n"),
    ("empty", "empty /empti/\n"),
    ("be", "be /bəfreidɔf/\ntemer\n"),                 # "be afraid of" and "be alive", with
    ("be", "be /bəlaiv/\nvivir\n"),                     # no article of "be" itself
]


class ConvertTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_tool(self, dictd, *extra):
        out = os.path.join(self.folder, "Main Dictionary.tsv")
        result = subprocess.run([sys.executable, os.path.join(HERE, "freedict_to_tsv.py"), *extra,
                                 dictd.index, dictd.data, out], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read()

    def entries(self, raw):
        lines = raw.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")
        self.assertNotIn("\t", lines[0])
        self.assertFalse(lines[0].startswith("@"))
        return {l.split("\t")[0]: l.split("\t")[1:] for l in lines[1:-1]}

    def test_articles_become_clean_entries(self):
        e = self.entries(self.run_tool(Dictd(self.folder, ARTICLES)))
        cases = [
            ("apple", ["manzana; manzano"]),               # numbering gone, cut phrase dropped
            ("ear", ["pendiente; oreja"]),                  # articles merged, senses unique
            ("God's Acre", ["camposanto", "gods acre"]),    # index word as extra search text
            ("arch", ["archi-, arzo-"]),                    # a hyphen the result text can show
            ("sleep", ["sueño f."]),                        # a grammar tag as its abbreviation
            ("Zealander", ["zelandés"]),                    # a broken template sense dropped
        ]
        for headword, fields in cases:
            with self.subTest(headword=headword):
                self.assertEqual(e[headword], fields)
        self.assertNotIn("empty", e)
        self.assertNotIn("be", e)
        self.assertEqual(list(e)[:2], ["apple", "ear"])   # the index's order

    def test_header_names_source_and_licence(self):
        first = self.run_tool(Dictd(self.folder, ARTICLES)).decode("utf-8").split("\n")[0]
        self.assertIn("English-Spanish Test Dictionary ver. 1 (http://example.org/)", first)
        self.assertIn("General Public License", first)

    def test_plain_and_compressed_data_give_the_same_bytes_every_time(self):
        a = self.run_tool(Dictd(self.folder, ARTICLES, compress=True))
        b = self.run_tool(Dictd(self.folder, ARTICLES, compress=True))
        c = self.run_tool(Dictd(self.folder, ARTICLES, compress=False))
        self.assertEqual(a, b)
        self.assertEqual(a, c)

    def test_word_list_puts_back_lost_blanks_only_around_linking_words(self):
        words = os.path.join(self.folder, "words")
        with open(words, "w", encoding="utf-8") as f:
            f.write("tarta\nmanzana\npastel\nmanzano\n")
        e = self.entries(self.run_tool(Dictd(self.folder, ARTICLES), "--words", words))
        self.assertEqual(e["pie"], ["tarta de manzana, pastel"])
        r = conv.Resplitter({"ahora", "mismo", "caballo", "tarta", "de"}, set())
        cases = [
            ("ahoramismo", "ahoramismo"),      # two words, no linking word: left alone
            ("caballos", "caballos"),          # a plural of a listed word
            ("GranBretaña", "Gran Bretaña"),   # a name splits at its capitals only
            ("Tartade", "Tartade"),
            ("tartadecaballo", "tarta de caballo"),
        ]
        for run, expected in cases:
            with self.subTest(run=run):
                self.assertEqual(r.split_run(run), expected)

    def test_runs_are_mended_where_plain_and_dropped_where_wrong(self):
        words = {"hasta", "la", "vista", "luego", "tratar", "tarta", "manzana", "salsa", "bolas",
                 "ahora", "mismo", "lavar", "platos", "favor", "has", "tala", "terminar",
                 "estación", "servicio", "deservicio", "dar", "tono"}
        r = conv.Resplitter(words, set(), phrases={"por favor"})
        cases = [
            ("hastalavista", "hasta la vista"),     # of two divisions, the one with "la"
            ("hastaluego", "hasta luego"),          # a long preposition opens a phrase
            ("tratarde", "tratar de"),              # a verb and its preposition
            ("porfavor", "por favor"),              # a phrase known elsewhere
            ("estacióndeservicio", "estación de servicio"),   # not "estación deservicio"
            ("darsetono", None),                    # not "dar se tono"
            ("terminado", "terminado"),             # the participle of a listed verb
            ("ahoramismo", "ahoramismo"),           # two words or one compound: kept
            ("salsademalzanas", None),              # a word, "de", and a misspelling
            ("abolas", None),                       # "a bolas", not plain enough to split
            ("tarta de manzana, abolas", None),
        ]
        for run, expected in cases:
            with self.subTest(run=run):
                self.assertEqual(r.mend(run), expected)

    def test_broken_index_lines_are_skipped(self):
        d = Dictd(self.folder, ARTICLES, extra_index_lines=[
            "nofields", "badnumber\t!!\tB", "pastend\tzzzz\tB"])
        e = self.entries(self.run_tool(d))
        self.assertIn("apple", e)
        self.assertNotIn("pastend", e)

    def test_long_translations_are_cut_at_a_sense(self):
        senses = ["sentido número %d" % i for i in range(40)]
        joined = conv.join_translations(senses)
        self.assertLessEqual(len(joined), conv.TRANSLATED_MAX)
        self.assertTrue(joined.endswith(senses[joined.count("; ")]))
        one = conv.join_translations(["palabra, " * 40])
        self.assertLessEqual(len(one), conv.TRANSLATED_MAX)
        self.assertTrue(one.endswith("palabra"))

    def test_an_index_without_entries_fails(self):
        d = Dictd(self.folder, ARTICLES[:2])
        out = os.path.join(self.folder, "out.tsv")
        result = subprocess.run([sys.executable, os.path.join(HERE, "freedict_to_tsv.py"),
                                 d.index, d.data, out], capture_output=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
