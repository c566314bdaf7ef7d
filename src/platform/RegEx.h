#pragma once
// Regular expressions over PCRE2 (8-bit, JIT where available).
//
// An expression works in one of two modes, fixed at construction:
//  - UTF8: the pattern and the subject are UTF-8 text; \w, \b and caseless matching follow
//    Unicode; invalid bytes in a subject never match but do no harm.
//  - Windows1252: one byte per character, for the single-byte result text and for binary data;
//    \w, \b and caseless matching know the letters of Windows-1252 (á, Ñ, ß, ...).
// A QString pattern or subject is converted to the mode's encoding; a QByteArray is taken as
// bytes in it. Offsets (start positions, match offsets) are byte offsets into those bytes.
//
// Line ends: CR, LF and CRLF each end a line (for ^, $ and .).
// The pattern compiles at the first Search or Replace after it or the options change; a pattern
// that does not compile raises RegExSearchPatternException there.

#include "Encodings.h"
#include "RegExMatch.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct RegExOptions {
    bool CaseSensitive = false;        // false: letters match either case
    bool Greedy = true;                // false: quantifiers match as little as they can
    bool ReplaceAllMatches = false;    // Replace replaces every match, not only the first
    bool DotMatchAll = false;          // "." matches line ends too
    bool TreatTargetAsOneLine = false; // false: ^ and $ match at every line start and end

    bool operator==(const RegExOptions&) const = default;
};

class RegEx {
public:
    using Mode = platform::TextEncoding;

    explicit RegEx(Mode mode = Mode::UTF8);
    ~RegEx();
    RegEx(const RegEx&) = delete;
    RegEx& operator=(const RegEx&) = delete;

    Mode mode() const { return mode_; }

    QString SearchPattern;
    // The text that replaces a match: \0 to \9 and $0 to $9 stand for the match and its groups
    // (empty for a group that did not take part), \\ for a backslash, \n, \r and \t for LF, CR
    // and TAB; a backslash before any other character stands for that character.
    QString ReplacementPattern;
    RegExOptions Options;

    // The first match at or after byte offset start, or none. start < 0 counts as 0; a start
    // past the end finds nothing.
    std::optional<RegExMatch> Search(const QByteArray& subject, qsizetype start = 0);
    std::optional<RegExMatch> Search(const QString& subject, qsizetype start = 0);

    // The subject with the first match at or after start (every match, with
    // Options.ReplaceAllMatches) replaced by ReplacementPattern; text before start is kept.
    QByteArray Replace(const QByteArray& subject, qsizetype start = 0);
    QString Replace(const QString& subject, qsizetype start = 0);

    // The byte offset just after an empty match at offset: the next character's start.
    qsizetype nextCharacter(const QByteArray& subject, qsizetype offset) const;

private:
    struct Compiled;
    void compile();
    QByteArray expandReplacement(const RegExMatch& match) const;

    Mode mode_;
    std::unique_ptr<Compiled> compiled_;
};
