// The regular expressions of lookups on stored text: well-formed UTF-8 is matched whatever its
// mix of ASCII and other letters, and text that is not well-formed UTF-8 matches nothing (it is
// never handed to the matcher as if it were valid).
#include "platform/db/VSqlFunctions.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Regexp, MatchesOnlyWellFormedText)
{
    const struct {
        const char* name;
        std::string text;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"ASCII past a word of eight", "xxxxxxxxxxxA", "a", true},
        {"ASCII, no match", "xxxxxxxxxxxxxxxx", "a", false},
        {"letters with accents, folded case", "gato ñandú ÁRBOL", "árbol", true},
        {"two-byte letter right after eight ASCII", "abcdefgh\xc3\xb1", "ñ", true},
        {"four-byte character", "\xf0\x9f\x98\x80 casa", "casa", true},
        {"three-byte character at the end", "casa \xe2\x82\xac", "€", true},
        {"overlong form", "\xc0\x81 casa", "casa", false},
        {"surrogate", "casa \xed\xa0\x80", "casa", false},
        {"past U+10FFFF", "casa \xf4\x90\x80\x80", "casa", false},
        {"sequence cut at the end", "casa \xc3", "casa", false},
        {"sequence cut by ASCII", "casa \xe2\x82z", "casa", false},
        {"stray continuation byte", "\x80 casa", "casa", false},
        {"five-byte lead", "casa \xf8\x88\x80\x80\x80", "casa", false},
        {"invalid after eight ASCII", "casacasa\xff", "casa", false},
        {"two-byte letter inside a word of eight", "abc\xc3\xb1" "defgh casa", "casa", true},
        {"sequence cut inside a word of eight", "abc\xc3" "(defgh casa", "casa", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VSqlFunctions::Pattern pattern(c.pattern, true);
        ASSERT_TRUE(pattern.valid());
        VSqlFunctions::Pattern::Matcher matcher(pattern);
        EXPECT_EQ(matcher.matches(c.text), c.matches);
        // The same matcher again: nothing of one text stays for the next.
        EXPECT_EQ(matcher.matches(c.text), c.matches);
    }
}

} // namespace
