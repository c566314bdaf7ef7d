#!/usr/bin/env python3
"""Makes "Main Dictionary.tsv", the shipped English-Spanish dictionary file, from two free
lexicons merged per English headword:

- the FreeDict English-Spanish dictionary in dictd form (read by freedict_to_tsv.py), and
- the bilingual dictionaries of Apertium's English-Spanish pair, compiled letter transducers
  (eng-spa.autobil.bin and spa-eng.autobil.bin of apertium-eng-spa), read through lt-print.

Each line is "headword TAB translations [TAB extra search text]" after a first comment line
that names both sources and their licences. The translations are grouped by part of speech,
one group per alternative ("; "), each group opening with the abbreviation of its part of
speech and each noun followed by its gender ("n. casa f., hogar m.; v. alojar"), in the
abbreviations of the main window's panel. Translations of FreeDict whose part of speech cannot
be told keep their own groups, without an abbreviation, after the others. The output depends
only on the input files: two runs give the same bytes.

usage: make_main_dictionary.py --freedict INDEX DICT --eng-spa BIN --spa-eng BIN
                               [--words WORDLIST] [--lt-print PROGRAM] OUTPUT
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import freedict_to_tsv as freedict  # noqa: E402

EPSILON = "\u03b5"        # lt-print's empty symbol
MAX_PATH_SYMBOLS = 400    # no pair of the lexicon is longer; a longer path is a runaway
MAX_PATHS = 2000000       # ten times the paths of the real lexicon

# The abbreviation of each part of speech that the lexicon's first tag names. Determiners and
# numerals are written as adjectives, as traditional grammars of both languages class them.
PART_OF_SPEECH = {
    "n": "n.", "np": "n.",
    "vblex": "v.", "vbser": "v.", "vbhaver": "v.", "vbmod": "v.", "vaux": "v.", "vbdo": "v.",
    "adj": "adj.", "det": "adj.", "predet": "adj.", "num": "adj.",
    "adv": "adv.", "preadv": "adv.",
    "pr": "prep.",
    "prn": "pron.", "rel": "pron.",
    "cnjcoo": "conj.", "cnjsub": "conj.", "cnjadv": "conj.",
    "ij": "interj.",
}
# Groups of equal weight come in this order.
ORDER = ["n.", "v.", "adj.", "adv.", "pron.", "prep.", "conj.", "interj."]
# Gender of a Spanish noun; "GD" (given by the context) is the masculine form the lemma shows.
GENDER = {"m": "m.", "f": "f.", "mf": "m./f.", "GD": "m."}

TAG = re.compile(r"<([^<>]+)>")


class TransducerError(Exception):
    pass


def read_first_section(text):
    """The arcs (state -> [(target, input, output)], in the printed order) and the final
    states of the first section of lt-print's output."""
    arcs, finals = {}, set()
    for number, line in enumerate(text.split("\n"), 1):
        if line == "--":
            break
        if not line:
            continue
        fields = line.split("\t")
        try:
            if len(fields) >= 4:
                arcs.setdefault(int(fields[0]), []).append((int(fields[1]), fields[2], fields[3]))
            elif len(fields) <= 2:
                finals.add(int(fields[0]))
            else:
                raise ValueError
        except ValueError:
            raise TransducerError("line %d is not an arc or a final state: %r" % (number, line))
    return arcs, finals


def symbol(s):
    return "" if s == EPSILON else s


def walk(arcs, finals, start=0):
    """Yields the (input, output) pairs of the paths from start to a final state whose first
    input is a letter and that hold no digit: the words of the lexicon, not its number and
    date patterns. A path never comes back to a state it has passed (a cycle is a pattern),
    nor grows past MAX_PATH_SYMBOLS; past MAX_PATHS paths the lexicon is not one."""
    ins, outs = [], []
    on_path = {start}
    stack = [(start, iter(a for a in arcs.get(start, ()) if a[1].isalpha()))]
    paths = 0
    while stack:
        state, todo = stack[-1]
        arc = next(todo, None)
        if arc is None:
            stack.pop()
            on_path.discard(state)
            if stack:
                ins.pop()
                outs.pop()
            continue
        target, a, b = arc
        if (target in on_path or len(stack) > MAX_PATH_SYMBOLS
                or (len(a) == 1 and a.isdigit()) or (len(b) == 1 and b.isdigit())):
            continue
        ins.append(symbol(a))
        outs.append(symbol(b))
        on_path.add(target)
        if target in finals:
            paths += 1
            if paths > MAX_PATHS:
                raise TransducerError("more than %d paths" % MAX_PATHS)
            yield "".join(ins), "".join(outs)
        stack.append((target, iter(arcs.get(target, ()))))


def lemma_and_tags(analysis):
    """"punto# de calor<n><m>" -> ("punto de calor", ["n", "m"]): the lexicon's markers go."""
    tags = TAG.findall(analysis)
    text = TAG.sub("", analysis).replace("#", "")
    return re.sub(r"\s+", " ", text).strip(" ,;"), tags


def encodable(text):
    try:
        text.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def pair(english, spanish):
    """One pair of the lexicon as (headword, part-of-speech abbreviation, translation, gender
    and number, whether it is a name), or None for what the dictionary cannot show."""
    headword, en_tags = lemma_and_tags(english)
    translation, es_tags = lemma_and_tags(spanish)
    # "Pole_person": the part after an underscore tells homographs apart inside the lexicon.
    headword = re.sub(r"_\w+", "", headword).strip()
    if not headword or not translation or not headword[0].isalpha():
        return None
    if len(headword) > freedict.HEADWORD_MAX or not encodable(headword + translation):
        return None
    first = en_tags[0] if en_tags else (es_tags[0] if es_tags else "")
    label = PART_OF_SPEECH.get(first)
    if label is None:
        return None
    grammar = ""
    # Nouns take their gender and number; names do without ("Wigner", "Atenas").
    if first == "n":
        grammar = next((GENDER[t] for t in es_tags if t in GENDER), "")
        if "pl" in es_tags:
            grammar = (grammar + " pl.").strip()
    return headword, label, translation, grammar, first == "np"


def read_lexicon(printed, english_first):
    """The pairs of one direction of the lexicon from lt-print's text."""
    arcs, finals = read_first_section(printed)
    pairs = []
    for a, b in walk(arcs, finals):
        p = pair(a, b) if english_first else pair(b, a)
        if p:
            pairs.append(p)
    return pairs


def print_transducers(program, paths):
    """lt-print's text of each compiled transducer, the runs side by side."""
    runs = [subprocess.Popen([program, p], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            for p in paths]
    texts = []
    for p, run in zip(paths, runs):
        out, err = run.communicate()
        if run.returncode != 0:
            raise TransducerError("%s %s failed: %s" % (program, p, err.decode(errors="replace")))
        texts.append(out.decode("utf-8"))
    return texts


class Entry:
    def __init__(self):
        self.senses = {}     # (label, translation) -> [grammar, set of sources], in order
        self.plain = []      # FreeDict senses whose part of speech is not known: [[t, ...]]
        self.alt = ""
        self.names = False   # the lexicon gives it as a name

    def add(self, label, translation, grammar, source):
        """One sense; a sense known already takes the gender that it lacked (the Spanish-English
        transducer gives some nouns without one)."""
        sense = self.senses.setdefault((label, translation), [grammar, set()])
        if not sense[0]:
            sense[0] = grammar
        sense[1].add(source)

    def translations(self):
        """The groups, the best attested first, joined as the field holds them."""
        groups = {}
        for (label, translation), (grammar, sources) in self.senses.items():
            groups.setdefault(label, []).append(((label, translation, grammar), len(sources)))
        ordered = sorted(groups.items(),
                         key=lambda g: (-sum(n for _, n in g[1]), ORDER.index(g[0])))
        texts = []
        for label, members in ordered:
            members = sorted(members, key=lambda m: -m[1])     # stable: first seen first
            words = [t + (" " + g if g else "") for (_, t, g), _ in members]
            texts.append((label + " ", words))
        texts += [("", sense) for sense in self.plain]
        out = ""
        for prefix, words in texts:
            group = ""
            for w in words:
                candidate = prefix + w if not group else group + ", " + w
                line = candidate if not out else out + "; " + candidate
                if len(line) > freedict.TRANSLATED_MAX:
                    break
                group = candidate
            if not group:
                break
            out = group if not out else out + "; " + group
        return out


def merge(eng_spa, spa_eng, freedict_entries):
    entries = {}
    spanish = {}     # translation in lower case -> {label: {grammar, ...}}, from the lexicon
    for source, pairs in (("eng-spa", eng_spa), ("spa-eng", spa_eng)):
        for headword, label, translation, grammar, name in pairs:
            entry = entries.setdefault(headword, Entry())
            entry.add(label, translation, grammar, source)
            entry.names = entry.names or name
            spanish.setdefault(translation.lower(), {}).setdefault(label, set()).add(grammar)

    for headword, fd in freedict_entries.items():
        entry = entries.setdefault(headword, Entry())
        entry.alt = fd["alt"]
        labels = {k[0] for k in entry.senses}
        for sense in fd["senses"]:
            plain = []
            for t in freedict.split_sense(sense):
                same = [k for k in entry.senses if k[1].lower() == t.lower()]
                if same:
                    for k in same:
                        entry.add(k[0], k[1], "", "freedict")
                    continue
                # The part of speech of a translation that the lexicon knows, when it has
                # one only among those of the headword (or of the lexicon, for a new headword).
                known = spanish.get(t.lower(), {})
                fitting = [l for l in known if not labels or l in labels]
                if len(fitting) == 1:
                    grammars = known[fitting[0]] - {""}
                    grammar = next(iter(grammars)) if len(grammars) == 1 else ""
                    entry.add(fitting[0], t, grammar, "freedict")
                elif t not in plain:
                    plain.append(t)
            if plain and plain not in entry.plain:
                entry.plain.append(plain)
    return join_case_variants(entries)


def join_case_variants(entries):
    """"African" and "african", "Afghan" and "afghan": the lexicon writes some words in small
    letters that English capitalises, and FreeDict capitalises them. Two headwords that differ
    only in case, neither of them a name ("Turkey" and "turkey" stay apart), become one under
    the capitalised spelling."""
    for headword in sorted(entries):
        low = headword.lower()
        if headword == low or low not in entries:
            continue
        upper, lower = entries[headword], entries[low]
        if upper.names or lower.names:
            continue
        for (label, translation), (grammar, sources) in lower.senses.items():
            for source in sorted(sources):
                upper.add(label, translation, grammar, source)
        upper.plain += [p for p in lower.plain if p not in upper.plain]
        upper.alt = upper.alt or lower.alt
        del entries[low]
    return entries


def spanish_vocabulary(pairs):
    """The single words and the phrases of the lexicon's translations, in lower case."""
    words, phrases = set(), set()
    for _, _, translation, _, _ in pairs:
        low = translation.lower()
        words.update(freedict.LETTERS.findall(low))
        if " " in low:
            phrases.add(low)
    return words, phrases


def make(freedict_index, freedict_dict, eng_spa_text, spa_eng_text, words=None):
    eng_spa = read_lexicon(eng_spa_text, english_first=True)
    spa_eng = read_lexicon(spa_eng_text, english_first=False)
    if not eng_spa:
        raise TransducerError("no pairs in the English-Spanish transducer")
    lexicon_words, phrases = spanish_vocabulary(eng_spa + spa_eng)
    fd_entries, info = freedict.read_entries(freedict_index, freedict_dict,
                                             (words or set()) | lexicon_words, phrases)
    entries = merge(eng_spa, spa_eng, fd_entries)

    lines = ["# Main Dictionary, English-Spanish, merged from the %s under the GNU General Public "
             "License version 2 or later and from Apertium's English-Spanish bilingual dictionary "
             "(apertium-eng-spa, https://apertium.org/) under the GNU General Public License "
             "version 2; this file is under the GNU GPL version 2; made by "
             "tools/make_main_dictionary.py" % freedict.source_name(info)]
    count = 0
    for headword in sorted(entries, key=lambda h: (h.casefold(), h)):
        entry = entries[headword]
        translations = entry.translations()
        if not translations:
            continue
        fields = [headword, translations]
        if entry.alt:
            fields.append(entry.alt)
        lines.append("\t".join(fields))
        count += 1
    return "\n".join(lines) + "\n", count


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--freedict", nargs=2, metavar=("INDEX", "DICT"), required=True)
    parser.add_argument("--eng-spa", required=True, help="eng-spa.autobil.bin")
    parser.add_argument("--spa-eng", required=True, help="spa-eng.autobil.bin")
    parser.add_argument("--words", help="a Spanish word list, one word a line")
    parser.add_argument("--lt-print", default="lt-print", help="lttoolbox's lt-print")
    parser.add_argument("output")
    args = parser.parse_args(argv[1:])
    words = freedict.read_word_list(args.words) if args.words else None
    try:
        eng_spa_text, spa_eng_text = print_transducers(args.lt_print, [args.eng_spa, args.spa_eng])
        text, count = make(args.freedict[0], args.freedict[1], eng_spa_text, spa_eng_text, words)
    except (OSError, TransducerError, UnicodeDecodeError) as e:
        print("make_main_dictionary: %s" % e, file=sys.stderr)
        return 1
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, args.output)
    print("%s: %d headwords" % (args.output, count))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
