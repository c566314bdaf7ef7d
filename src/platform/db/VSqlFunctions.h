#pragma once
// The SQL functions the layer's statements use, installed on each of its connections:
//   vx_fold(text)                the fold of the text (VTextFold.h); a blank gives ''
//   vx_words(text, term, equal)  whether the folded term begins a word of the folded text
//                                (equal = 0) or stands there as whole words (equal = 1)
//   vx_regexp(text, pattern, caseless)  whether the PCRE2 pattern matches anywhere in the text

#include <QString>
#include <string_view>

struct sqlite3;
struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace VSqlFunctions {

// The regular expression of vx_regexp, compiled once (with JIT) and matched from any number of
// threads, each with a Matcher of its own.
class Pattern {
public:
    // An invalid pattern gives a Pattern that is not valid() (see patternError for the reason).
    Pattern(std::string_view pattern, bool caseless);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
    bool valid() const { return code_ != nullptr; }

    class Matcher {
    public:
        explicit Matcher(const Pattern& p);
        ~Matcher();
        Matcher(const Matcher&) = delete;
        Matcher& operator=(const Matcher&) = delete;
        // True when the pattern matches anywhere in the UTF-8 text.
        bool matches(std::string_view text);

    private:
        const Pattern& p_;
        pcre2_real_match_data_8* data_;
    };

private:
    pcre2_real_code_8* code_;
    bool jit_ = false; // compiled to machine code
};

void install(sqlite3* db);
// Empty when the pattern compiles, else PCRE2's message with the offset.
QString patternError(const QString& pattern);

} // namespace VSqlFunctions
