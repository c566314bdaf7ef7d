#pragma once
// The SQL functions the layer's statements use, installed on each of its connections:
//   vx_fold(text)                the fold of the text (VTextFold.h); a blank gives ''
//   vx_words(text, term, equal)  whether the folded term begins a word of the folded text
//                                (equal = 0) or stands there as whole words (equal = 1)
//   vx_regexp(text, pattern, caseless)  whether the PCRE2 pattern matches anywhere in the text

#include <QString>

struct sqlite3;

namespace VSqlFunctions {

void install(sqlite3* db);
// Empty when the pattern compiles, else PCRE2's message with the offset.
QString patternError(const QString& pattern);

} // namespace VSqlFunctions
