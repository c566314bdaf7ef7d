#pragma once
// Text folding and the word rules of the database layer. The fold of a text is what comparisons
// "without regard to case or accents" compare: every character decomposed (NFD), its combining
// marks dropped, case-folded, and a few letters written out: ß -> ss, æ -> ae, œ -> oe, ø -> o,
// đ/ð -> d, ł -> l, þ -> th, ı -> i. The fold works character by character, so the fold of a
// concatenation is the concatenation of the folds.
//
// Words live in the folded text: a word starts at the text's start or after a character that is
// neither a letter nor a digit (a "word character": letter, digit or spacing mark), and ends at the
// text's end or before such a character. A word run is a maximal stretch of word characters.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace VTextFold {

// The version of the folding rules; indexes built under another version are rebuilt.
constexpr int Version = 1;

// Appends the fold of the UTF-8 text `in` to `out` (UTF-8).
void foldUtf8(std::string_view in, std::string& out);
std::string fold(std::string_view utf8);
QString fold(const QString& text);

// The fold of one code point (UTF-8; empty for a combining mark).
const std::string& foldCodePoint(char32_t cp);

bool isWordChar(char32_t cp);

// The plain code points: ASCII, the Latin-1 letters that are an ASCII letter with accents (à, ñ,
// ç, ý, ÿ, ...) and Latin-1's characters that are no letters (×, «, NBSP, ...). Each folds to
// exactly one code point, so a plain text and its fold have their code points one to one, the
// fold of the k-th being the k-th. Not plain: the other Latin-1 letters (ß, æ, ø, ð, þ, µ, ª),
// everything beyond Latin-1 (combining marks too).
bool isPlain(char32_t cp);
// Whether the UTF-8 text is valid and every code point of it plain.
bool isPlain(std::string_view utf8);

// Decodes the code point at `pos` of valid UTF-8 and moves `pos` past it.
char32_t decode(std::string_view s, size_t& pos);
void appendUtf8(std::string& out, char32_t cp);
// Appends `in` in lower case (character by character, as QChar::toLower).
void lowerUtf8(std::string_view in, std::string& out);

// The word runs of folded UTF-8 text, in order.
void wordRuns(std::string_view folded, std::vector<std::string_view>& out);

// True when `term` (folded) begins at the start of a word of `text` (folded).
bool beginsWord(std::string_view text, std::string_view term);
// True when `term` (folded) begins at the start of a word of `text` and ends at the end of a word.
bool equalsWords(std::string_view text, std::string_view term);

} // namespace VTextFold
