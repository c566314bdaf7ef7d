#pragma once
// What the blue highlight of a lookup marks in a record's headword and translations: the
// occurrences of the term that made the database select the record, found by the database's own
// rules, so that every record shown shows why it matched.
//
// "begin with" and "equal" compare folded text (VTextFold: without regard to case or accents, œ
// as oe, ß as ss) under the database's word rule: a word starts at the text's start or after a
// character that is neither a letter nor a digit, so "bar" begins a word of "foo_bar"; "equal"
// also ends the occurrence at the end of a word. "contain" runs the query's own regular
// expression, ignoring case, as the database does.

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RegEx;

class ResultHighlight {
public:
    // term: the search term as the query reads it (unescaped); kind: 0 "begin with", 2 "equal",
    // 3 "contain" (any other row is taken as "begin with"); pattern: the accent pattern of
    // "contain" (UTF-8 text of the expression).
    ResultHighlight(const QString& term, int kind, const QString& pattern);
    ~ResultHighlight();

    // The stretches [start, end) of text (QString indices) to mark, in order, not overlapping.
    using Stretch = std::pair<int, int>;
    void find(const QString& text, std::vector<Stretch>& out);

private:
    // Folded text: its code points, each with the text index where the character it comes from
    // begins and ends; those are left empty while every character gives one code point
    // (oneToOne: code point k comes from character k).
    struct Folded {
        std::u32string cps;
        std::vector<int> from, to;
        bool oneToOne = true;
    };
    static void foldText(const QString& text, Folded& f);

    int kind_;
    Folded folded_; // the last text's, kept for its buffers
    std::u32string term_; // folded, for "begin with" and "equal"
    std::unique_ptr<RegEx> contain_;
};
