#!/usr/bin/env python3
"""Converts a FreeDict dictionary in dictd form (a .index file and a .dict or .dict.dz file) into a
dictionary file of the English-Spanish Dictionary: one line per headword,

    headword TAB translations joined by "; " [TAB extra search text]

in UTF-8 with LF line ends, after a first comment line (no TAB) that names the source and its
licence. The output depends only on the input files, so two runs give the same bytes.

Some translations of the source lost the blanks between their words ("tartademanzana"). Given a
word list of the target language (--words, one word a line, such as /usr/share/dict/spanish),
such a run of letters is split again where that is plain: the run is no word itself, and its
division into the fewest known words has a short linking word (de, en, la, ...) inside it.

usage: freedict_to_tsv.py [--words WORDLIST] INDEX DICT OUTPUT
"""

import functools
import gzip
import os
import re
import sys

BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
HEADWORD_MAX = 100      # field widths of the dictionary table
TRANSLATED_MAX = 255
SEARCH_ALT_MAX = 255

# Characters the result text cannot show (it is single-byte Windows-1252), with a stand-in.
REPLACEMENTS = {"\u2010": "-", "\u2011": "-", "\u00a0": " "}


def decode_number(text):
    """A dictd index number: base64 digits, most significant first."""
    if not text:
        raise ValueError("empty number")
    value = 0
    for ch in text:
        digit = BASE64.find(ch)
        if digit < 0:
            raise ValueError("bad digit %r" % ch)
        value = value * 64 + digit
    return value


def read_dict_data(path):
    with open(path, "rb") as f:
        data = f.read()
    # A .dict.dz is dictzip, a gzip file with an extra header field that gzip reads past.
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


def read_index(path):
    """Yields (index word, offset, length) for each well-formed line of the index."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip("\r\n").split("\t")
            if len(fields) < 3:
                print("%s:%d: skipped, not three fields" % (path, number), file=sys.stderr)
                continue
            try:
                yield fields[0], decode_number(fields[1]), decode_number(fields[2])
            except ValueError as e:
                print("%s:%d: skipped, %s" % (path, number, e), file=sys.stderr)


def clean_text(text):
    for bad, good in REPLACEMENTS.items():
        text = text.replace(bad, good)
    # Grammar tags such as <f> become the abbreviation f., other markup goes.
    text = re.sub(r"<(\w{1,6})>", r"\1.", text)
    text = re.sub(r"<[^>]*>", "", text)
    text = re.sub(r"[\t\r\n]+", " ", text)
    text = re.sub(r" {2,}", " ", text)
    return text.strip()


def parse_article(body):
    """An article is 'headword /pronunciation/' on its first line, then one sense per line,
    numbered '1. ' and so on when there are several. Returns (headword, pronunciation, senses)
    or None when the article has no headword or no sense."""
    lines = [l for l in body.split("\n") if l.strip()]
    if len(lines) < 2:
        return None
    m = re.match(r"^(.*?)\s*/([^/]*)/\s*$", lines[0])
    headword, pronunciation = (m.group(1), m.group(2)) if m else (lines[0], "")
    headword = clean_text(headword)
    senses = []
    for line in lines[1:]:
        sense = clean_text(re.sub(r"^\s*\d+\.\s+", "", line))
        # Senses with template leftovers ("%h...ago") are broken in the source.
        if sense and "%" not in sense and sense not in senses:
            senses.append(sense)
    if not headword or not senses:
        return None
    return headword, pronunciation, senses


def plain_pronunciation(p):
    return p.replace("\u02c8", "").replace("\u02cc", "").replace(" ", "")


def drop_cut_phrases(articles):
    """Some articles of a phrase carry only its first word as headword: "a /ədei/" stands for
    "a day". Their pronunciation is that of another article of the same headword with more
    after it (two characters at least, so that "iə" and "iər" stay two forms of one word), or
    far longer than the headword; such articles are dropped, since their translations do not
    belong to the word."""
    by_headword = {}
    for a in articles:
        by_headword.setdefault(a[0], []).append(plain_pronunciation(a[1]))
    kept = []
    for a in articles:
        p = plain_pronunciation(a[1])
        if any(q and len(p) - len(q) >= 2 and p.startswith(q) for q in by_headword[a[0]]):
            continue
        # Without such a shorter article ("be /bəfreidɔf/" is "be afraid of", and no "be"
        # article is there), a pronunciation longer than the spelling by more than two sounds
        # is that of a phrase, among articles of one headword.
        letters = sum(ch.isalpha() for ch in a[0])
        if len(by_headword[a[0]]) >= 2 and len(p) > letters + 2:
            continue
        kept.append(a)
    return kept


# Short words that link the parts of a phrase; a run that splits around one of them is a phrase.
LINKING_WORDS = {"a", "y", "de", "del", "la", "el", "los", "las", "al", "en", "con", "por", "para",
                 "sin", "un", "una", "su", "que", "es", "se", "lo", "le"}
# Linking words that stand between two words of a phrase: not the pronouns "se", "lo", "le" and
# not "al", that as often end a word ("darse", "caballo", "carnes al ada").
MIDDLE_LINKS = {"de", "del", "en", "con", "por", "para", "sin", "que", "es", "la", "el", "los",
                "las"}
# Prepositions long enough that a run beginning with one and ending in a word is a phrase.
LEADING_PREPOSITIONS = {"hasta", "desde", "para", "entre", "sobre", "contra", "según"}
INFINITIVE = re.compile(r"(ar|er|ir|ír)(se)?$")
LETTERS = re.compile(r"[^\W\d_]+")


PARTICIPLE = re.compile(r"(ad|id)[oa]s?$")


def is_word(w, words):
    """w, in lower case, is in words, or is a plural, a reflexive infinitive or a past
    participle of one there."""
    if (w in words or (w.endswith("s") and w[:-1] in words)
            or (w.endswith("es") and w[:-2] in words) or (w.endswith("rse") and w[:-2] in words)):
        return True
    m = PARTICIPLE.search(w)
    if m:
        stem = w[:m.start()]
        return (stem + "ar" in words if m.group(1) == "ad"
                else stem + "er" in words or stem + "ir" in words)
    return False


class Resplitter:
    def __init__(self, words, vocabulary, phrases=frozenset()):
        self.words = words                  # the word list
        self.known = words | vocabulary     # plus every word that the translations hold
        self.phrases = phrases              # phrases known to be right, in lower case

    def division(self, low, known):
        """The best division of the lower-case run into pieces that are linking words or
        words of known (three letters at least), as a tuple, or None:
        the fewest pieces, and of as few the one with the most linking words, so that
        "hastalavista" is "hasta la vista" rather than "has tala vista"."""
        def rank(pieces):
            return len(pieces), -sum(p in LINKING_WORDS for p in pieces)

        @functools.lru_cache(maxsize=None)
        def best_from(i):
            if i == len(low):
                return ()
            best = None
            for j in range(i + 1, len(low) + 1):
                piece = low[i:j]
                if piece in LINKING_WORDS or (len(piece) >= 3 and piece != low
                                              and is_word(piece, known)):
                    rest = best_from(j)
                    if rest is not None and (best is None or rank((piece,) + rest) < rank(best)):
                        best = (piece,) + rest
            return best

        return best_from(0)

    def division_around_link(self, low):
        """The run as two listed words around a linking word of MIDDLE_LINKS, for runs
        where fewer pieces hide it: "estacióndeservicio" is "estación deservicio" by the count
        of pieces, though "estación de servicio" is meant. None unless there is one such."""
        found = []
        for link in sorted(MIDDLE_LINKS):
            i = low.find(link, 3)
            while 0 < i and i + len(link) <= len(low) - 3:
                left, right = low[:i], low[i + len(link):]
                if is_word(left, self.words) and is_word(right, self.words):
                    found.append((left, link, right))
                i = low.find(link, i + 1)
        return found[0] if len(found) == 1 else None

    def split_run(self, run):
        """The run of letters with blanks put back, or the run unchanged."""
        low = run.lower()
        if is_word(low, self.words):
            return run
        if run[0].isupper():
            # Names: only where a capital follows a small letter ("GranBretaña").
            return re.sub(r"(?<=[a-záéíóúñü])(?=[A-ZÁÉÍÓÚÑ])", " ", run)
        # The listed words first; the words of other translations only where they fail.
        pieces = self.division(low, self.words)
        if not self.confident(pieces):
            pieces = self.division(low, self.known)
        if not self.confident(pieces):
            pieces = self.division_around_link(low)
        if not self.confident(pieces):
            return run
        out, i = [], 0
        for p in pieces:
            out.append(run[i:i + len(p)])
            i += len(p)
        return " ".join(out)

    def confident(self, pieces):
        """The division is plainly a phrase whose blanks were lost."""
        return bool(pieces) and bool(
                (len(pieces) >= 3 and any(p in LINKING_WORDS for p in pieces[1:-1]))
                # A preposition of four letters or more opens a phrase ("hastaluego").
                or (len(pieces) == 2 and pieces[0] in LEADING_PREPOSITIONS)
                # A verb and the preposition it takes ("tratarde").
                or (len(pieces) == 2 and pieces[1] in LINKING_WORDS
                    and INFINITIVE.search(pieces[0]) and is_word(pieces[0], self.words))
                # A phrase that is known elsewhere ("por favor").
                or (len(pieces) >= 2 and " ".join(pieces) in self.phrases))

    def is_run_together(self, run):
        """The run is no word but divides into listed words around a linking word ("abolas"),
        or begins so: words whose blanks were lost and that split_run did not put back. A run
        of two words without one ("ahoramismo") may as well be a compound missing from the
        list ("lavaplatos"), and is kept."""
        low = run.lower()
        if run[0].isupper() or is_word(low, self.words):
            return False
        pieces = self.division(low, self.words)
        if pieces and len(pieces) >= 2 and any(p in LINKING_WORDS for p in pieces):
            return True
        # A word and a linking word of two letters or more before the rest, which holds a
        # misspelling ("salsademalzanas").
        for i in range(3, len(low) - 4):
            if is_word(low[:i], self.words):
                for link in LINKING_WORDS:
                    if len(link) >= 2 and low.startswith(link, i) and len(low) - i - len(link) >= 3:
                        return True
        return False

    def __call__(self, text):
        return LETTERS.sub(lambda m: self.split_run(m.group(0)), text)

    def mend(self, translation):
        """The translation with its lost blanks put back, or None when some of its words are
        still run together: such a translation is wrong as it stands and is dropped."""
        mended = self(translation)
        if any(self.is_run_together(m.group(0)) for m in LETTERS.finditer(mended)):
            return None
        return mended


def read_word_list(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return {line.strip().lower() for line in f if line.strip()}


def join_translations(senses):
    """The senses joined by "; ", as many whole senses as fit the field."""
    out = ""
    for s in senses:
        candidate = s if not out else out + "; " + s
        if len(candidate) > TRANSLATED_MAX:
            break
        out = candidate
    if not out:
        # A single sense longer than the field: cut it at its last comma that fits.
        first = senses[0][:TRANSLATED_MAX]
        out = first.rsplit(",", 1)[0] if "," in first else first
    return out


def read_entries(index_path, dict_path, words=None, phrases=frozenset()):
    """The articles of the dictionary merged per headword, in the index's order: a dict of
    headword -> {"senses": [...], "alt": text}, and the source's 00database texts by name
    ("00databaseshort", "00databaseurl", ...). With a word list, translations whose words ran
    together are mended, or dropped where that cannot be done with confidence; phrases are
    known right phrases (in lower case) that such a run may be split into."""
    data = read_dict_data(dict_path)
    articles = []
    info = {}
    for word, offset, length in read_index(index_path):
        if offset + length > len(data):
            print("%s: skipped %r, past the end of the data" % (index_path, word), file=sys.stderr)
            continue
        try:
            body = data[offset:offset + length].decode("utf-8")
        except UnicodeDecodeError:
            print("%s: skipped %r, not UTF-8" % (index_path, word), file=sys.stderr)
            continue
        if word.startswith("00database") or word.startswith("00-database"):
            info[word.replace("-", "")] = body.strip()
            continue
        parsed = parse_article(body)
        if parsed is None:
            continue
        headword, pronunciation, senses = parsed
        if len(headword) > HEADWORD_MAX:
            continue
        articles.append((headword, pronunciation, senses, word))

    entries = {}
    for headword, _, senses, word in drop_cut_phrases(articles):
        entry = entries.setdefault(headword, {"senses": [], "alt": ""})
        entry["senses"] += [s for s in senses if s not in entry["senses"]]
        # The index word is the dictd search form ("gods acre" for "God's Acre"); keep it as
        # extra search text when it differs from the headword.
        if word != headword.lower() and not entry["alt"] and len(word) <= SEARCH_ALT_MAX:
            entry["alt"] = clean_text(word)

    if words:
        vocabulary = {w.lower() for e in entries.values() for s in e["senses"]
                      for w in LETTERS.findall(s)}
        resplit = Resplitter(words, vocabulary, phrases)
        for headword, e in entries.items():
            senses = []
            for sense in e["senses"]:
                kept = []
                for t in split_sense(sense):
                    mended = resplit.mend(t)
                    if mended is None:
                        print("%r: dropped %r, its words run together" % (headword, t),
                              file=sys.stderr)
                    elif mended not in kept:
                        kept.append(mended)
                sense = ", ".join(kept)
                if sense and sense not in senses:
                    senses.append(sense)
            e["senses"] = senses
        for headword in [h for h, e in entries.items() if not e["senses"]]:
            del entries[headword]
    return entries, info


def split_sense(sense):
    """The alternatives of one sense, which the source separates by commas."""
    return [t.strip() for t in sense.split(", ") if t.strip()]


def source_name(info):
    """The source's name and address as its 00database texts give them."""
    short = info.get("00databaseshort", "FreeDict dictionary").splitlines()[0]
    url = info.get("00databaseurl", "").splitlines()[0] if info.get("00databaseurl") else ""
    return short + (" (%s)" % url if url else "")


def convert(index_path, dict_path, words=None):
    entries, info = read_entries(index_path, dict_path, words)
    lines = ["# %s, under the GNU General Public License version 2 or later; "
             "converted by tools/freedict_to_tsv.py" % source_name(info)]
    for headword, entry in entries.items():
        fields = [headword, join_translations(entry["senses"])]
        if entry["alt"]:
            fields.append(entry["alt"])
        lines.append("\t".join(fields))
    return "\n".join(lines) + "\n", len(entries)


def main(argv):
    words = None
    if len(argv) > 2 and argv[1] == "--words":
        words = read_word_list(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    text, count = convert(argv[1], argv[2], words)
    if count == 0:
        print("no entries found in %s" % argv[1], file=sys.stderr)
        return 1
    tmp = argv[3] + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
