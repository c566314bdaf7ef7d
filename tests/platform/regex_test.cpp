// RegEx and RegExMatch on UTF-8 text, single-byte Windows-1252 text and binary bytes.
#include "platform/Encodings.h"
#include "platform/Exceptions.h"
#include "platform/RegEx.h"

#include <gtest/gtest.h>

namespace {

using Mode = RegEx::Mode;

// The tests set SearchPattern and Options on a RegEx and then call Search or Replace, which use
// the values as they stand at that call. Search gives an optional match whose positions count
// bytes, and a caller goes on from the match's start plus its length. In the default mode the
// bytes are UTF-8, so an accented letter takes two; in Windows-1252 mode each character is one
// byte. This helper turns the UTF-8 literals of the source into such single-byte text.
QByteArray cp(const char* utf8)
{
    return platform::toWindows1252(QString::fromUtf8(utf8));
}

TEST(RegExTest, GroupsAndSubExpressionCount)
{
    RegEx re;
    re.SearchPattern = "(a)|(b)|(c)";
    auto m = re.Search(QString("xxb"));
    ASSERT_TRUE(m);
    // The count is the highest group that took part, plus one for the whole match. Here "b"
    // matches group 2, which gives 3.
    EXPECT_EQ(m->SubExpressionCount(), 3); // group 2 was the last to take part
    EXPECT_EQ(m->SubExpressionString(0), "b");
    EXPECT_EQ(m->SubExpressionStartB(0), 2);
    EXPECT_EQ(m->SubExpressionString(1), "");
    // Group 1 lies below the last group that took part, so it may be asked for: it has empty text
    // and the start -1. Group 3 lies beyond the count and raises.
    EXPECT_EQ(m->SubExpressionStartB(1), -1);
    EXPECT_EQ(m->SubExpressionString(2), "b");
    EXPECT_THROW(m->SubExpressionString(3), OutOfBoundsException);
    EXPECT_THROW(m->SubExpressionStartB(-1), OutOfBoundsException);

    re.SearchPattern = "x+";
    m = re.Search(QString("abxx"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->SubExpressionCount(), 1);
    EXPECT_EQ(m->MatchText(), "xx");
    EXPECT_EQ(m->MatchStartB(), 2);
    EXPECT_EQ(m->MatchLengthB(), 2);
}

TEST(RegExTest, FoldingGroupsTellWhichAlternativeMatched)
{
    // The accent-folding expression of the lookup: the group that matched is told by the count.
    RegEx re(Mode::Windows1252);
    re.SearchPattern = QString::fromUtf8("([aáàâäãå])|([eéèêë])|([iíìîï])|([oóòôöõ])|([uúùûü])|([nñ])|(ss|ß)|([yÿ])|([cç])");
    re.Options.CaseSensitive = true;
    const QByteArray text = cp("xaeiounßyç");
    std::vector<int> counts;
    // No alternative can match empty text, so each round moves forward and the loop ends.
    for (auto m = re.Search(text); m; m = re.Search(text, m->MatchStartB() + m->MatchLengthB()))
        counts.push_back(m->SubExpressionCount());
    // The "x" is skipped. Then "a" matches group 1 and counts 2, and so on up to "ç", which
    // matches group 9 and counts 10.
    EXPECT_EQ(counts, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(RegExTest, Utf8OffsetsAreByteOffsets)
{
    RegEx re;
    re.SearchPattern = QString::fromUtf8("ñ");
    const QByteArray text = QString::fromUtf8("ñandú ñu").toUtf8();
    auto first = re.Search(text);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->MatchStartB(), 0);
    EXPECT_EQ(first->MatchLengthB(), 2);
    auto second = re.Search(text, first->MatchStartB() + first->MatchLengthB());
    ASSERT_TRUE(second);
    // In bytes, "ñandú " is 2 + 1 + 1 + 1 + 2 + 1 = 8 long, although it has only six characters.
    EXPECT_EQ(second->MatchStartB(), 8);
    EXPECT_EQ(second->MatchText(), QString::fromUtf8("ñ"));
    // Byte 9 is the second half of the last "ñ", so that letter is no longer found.
    EXPECT_FALSE(re.Search(text, 9));
    // A start inside a character, and invalid bytes in the subject, do no harm.
    re.SearchPattern = "a";
    EXPECT_EQ(re.Search(text, 1)->MatchStartB(), 2);
    // The length is given so that the array holds exactly these five bytes. Three invalid ones and
    // the "z" put the "a" at 4.
    EXPECT_EQ(re.Search(QByteArray("\xff\xfe\xc3za", 5))->MatchStartB(), 4);
    // Unicode-aware word boundaries and case.
    re.SearchPattern = QString::fromUtf8("\\bárbol\\b");
    // This needs "Á" to be a word character and to equal "á" when case is ignored.
    EXPECT_EQ(re.Search(QString::fromUtf8("el Árbol")).value().MatchStartB(), 3);
}

TEST(RegExTest, Windows1252LettersAreWordCharactersWithCase)
{
    RegEx re(Mode::Windows1252);
    struct Case {
        const char* pattern;
        const char* text;
        bool caseSensitive;
        int at; // -1: no match
    };
    // In Windows-1252 "É" and "é" lie 32 apart, but "Œ" and "œ" only 16, and "Ÿ" and "ÿ" 96, so a
    // fixed shift cannot fold case. "cafés" fails because the "s" after "é" leaves no word
    // boundary. "ß" does not match "SS", as one byte folds to one byte.
    const std::vector<Case> cases = {
        {"\\b[aáàâäãå]rbol", "  árbol", false, 2},
        {"\\b[aáàâäãå]rbol", "  Árbol", false, 2},
        {"\\b[aáàâäãå]rbol", "  Árbol", true, -1},
        {"\\bcaf[eé]\\b", "un café solo", false, 3},
        {"\\bcaf[eé]\\b", "cafés", false, -1},
        {"\\bnino\\b", "niño nino", false, 5},
        {"ñ", "AÑO", false, 1},
        {"ÿ", "Ÿ", false, 0},
        {"œ", "Œuvre", false, 0},
        {"\\w+", "¡ñandú!", false, 1},
        {"\\s", "a\xc2\xa0" "b", false, 1}, // no-break space
        {"ß", "SS", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        re.SearchPattern = QString::fromUtf8(c.pattern);
        // The same object serves all the cases, so the option is set each time and does not carry
        // over from the case before.
        re.Options.CaseSensitive = c.caseSensitive;
        auto m = re.Search(cp(c.text));
        EXPECT_EQ(m ? m->MatchStartB() : -1, c.at);
    }
    re.SearchPattern = "\\w+";
    re.Options.CaseSensitive = false;
    EXPECT_EQ(re.Search(cp("¡ñandú!"))->MatchText(), QString::fromUtf8("ñandú"));
}

TEST(RegExTest, BinaryBytesInSingleByteMode)
{
    // The cipher escape layer: control bytes and "%" become "%" and two hex digits.
    RegEx enc(Mode::Windows1252);
    // Group 1 takes the plain bytes up to the next one to escape and may be empty, as between 09
    // and 25. Group 2 takes exactly one byte.
    enc.SearchPattern = "([^\\x00-\\x1F\\x7F%]*)([\\x00-\\x1F\\x7F%])";
    enc.Options.CaseSensitive = true;
    // The zero byte in the middle shows that the length counts and not a terminator. The last two
    // bytes lie above 7F and pass unchanged.
    const QByteArray cipher = QByteArray::fromHex("4109250d420081ff");
    QByteArray escaped;
    qsizetype at = 0;
    while (auto m = enc.Search(cipher, at)) {
        // The groups are taken as bytes, so no text conversion can alter them. The padding turns
        // the hex digit "9" into "09", as decoding expects two digits.
        escaped += m->SubExpressionBytes(1) + '%' +
                   QByteArray::number(uchar(m->SubExpressionBytes(2).at(0)), 16).rightJustified(2, '0').toUpper();
        at = m->MatchStartB() + m->MatchLengthB();
    }
    // The loop stops after the last escaped byte, so the rest, 81 and FF, has to be added here.
    escaped += cipher.mid(at);
    EXPECT_EQ(escaped, QByteArray("A%09%25%0DB%00\x81\xff"));

    RegEx dec(Mode::Windows1252);
    dec.SearchPattern = "([^%]*)%([0-9A-F]{2})";
    auto m = dec.Search(escaped);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->SubExpressionString(1), "A");
    EXPECT_EQ(m->SubExpressionString(2), "09");
}

TEST(RegExTest, StartOffsets)
{
    RegEx re;
    re.SearchPattern = "a";
    // A negative start counts as 0.
    EXPECT_EQ(re.Search(QString("aXa"), -5)->MatchStartB(), 0);
    EXPECT_EQ(re.Search(QString("aXa"), 1)->MatchStartB(), 2);
    // A start at the end of the text, or far beyond it, gives no match and raises nothing.
    EXPECT_FALSE(re.Search(QString("aXa"), 3));
    EXPECT_FALSE(re.Search(QString("aXa"), 100));
    re.SearchPattern = "\\ba";
    EXPECT_FALSE(re.Search(QString("ba"), 1)); // the byte before the start still counts for \b
}

TEST(RegExTest, OptionsAndLineEnds)
{
    RegEx re;
    re.SearchPattern = "<.+>";
    EXPECT_EQ(re.Search(QString("<a><b>"))->MatchText(), "<a><b>");
    // With Greedy off a quantifier takes as little as it can, so the match stops at the first ">".
    re.Options.Greedy = false;
    EXPECT_EQ(re.Search(QString("<a><b>"))->MatchText(), "<a>");

    re.SearchPattern = "^b$";
    EXPECT_EQ(re.Search(QString("a\rb\rc"))->MatchStartB(), 2); // CR ends a line
    EXPECT_EQ(re.Search(QString("a\r\nb\r\n"))->MatchStartB(), 3);
    // Now ^ and $ no longer hold at the inner line ends, so the "b" in the middle is out of reach.
    re.Options.TreatTargetAsOneLine = true;
    EXPECT_FALSE(re.Search(QString("a\rb\rc")));

    re.SearchPattern = "a.b";
    // CR counts as a line end for the dot as well, until DotMatchAll is set.
    EXPECT_FALSE(re.Search(QString("a\rb")));
    re.Options.DotMatchAll = true;
    EXPECT_TRUE(re.Search(QString("a\rb")));

    re.SearchPattern = "ABC"; // case-insensitive unless asked
    EXPECT_TRUE(re.Search(QString("xabc")));
    re.Options.CaseSensitive = true;
    EXPECT_FALSE(re.Search(QString("xabc")));
}

TEST(RegExTest, BadPatternRaises)
{
    for (const char* bad : {"(", "[a", "a{2,1}", "(?<n>a)(?<n>b)", "\\"}) {
        SCOPED_TRACE(bad);
        RegEx re;
        re.SearchPattern = bad;
        // Assigning a bad pattern raises nothing; the error comes when Search or Replace uses it.
        EXPECT_THROW(re.Search(QString("a")), RegExSearchPatternException);
        EXPECT_THROW(re.Replace(QString("a")), RegExException);
        re.SearchPattern = "a"; // usable again after a new pattern
        EXPECT_TRUE(re.Search(QString("a")));
    }
}

TEST(RegExTest, Replace)
{
    struct Case {
        const char* pattern;
        const char* replacement;
        bool all;
        const char* text;
        int start;
        const char* result;
    };
    // Both \2 and $1 insert a group, $0 the whole match, and a group that took no part inserts
    // nothing. A backslash before "$" or "q" gives the plain character. "x*" matches empty text at
    // 0, 1, 2 and 3 of "abc", hence four dashes. Text before the start is kept, and a start past
    // the end changes nothing.
    const std::vector<Case> cases = {
        {"[\\\\\\.\\+\\*\\?\\^\\$\\{\\}\\(\\)\\[\\]\\|'\"]", "\\\\$0", true, "c++ o'clock", 0, "c\\+\\+ o\\'clock"},
        {"(\\n\\r|\\r)", "\\n", false, "a\rb\rc", 0, "a\nb\rc"},
        {"(\\n\\r|\\r)", "\\n", true, "a\n\rb\rc", 0, "a\nb\nc"},
        {"(\\w+)@(\\w+)", "\\2 at $1", false, "me@home you@work", 0, "home at me you@work"},
        {"(\\w+)@(\\w+)", "<\\2>", true, "me@home you@work", 3, "me@home <work>"},
        {"(a)|(b)", "[\\2]", true, "ab", 0, "[][b]"},
        {"x*", "-", true, "abc", 0, "-a-b-c-"},
        {"o", "0", true, "foo", 10, "foo"},
        {"z", "y", true, "abc", 0, "abc"},
        {"a", "\\$1 \\q", false, "a", 0, "$1 q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement + " on " + c.text);
        RegEx re;
        re.SearchPattern = c.pattern;
        re.ReplacementPattern = c.replacement;
        re.Options.ReplaceAllMatches = c.all;
        EXPECT_EQ(re.Replace(QString(c.text), c.start), QString(c.result));
    }
}

TEST(RegExTest, ReplaceKeepsEachModesCharacters)
{
    RegEx utf;
    utf.SearchPattern = QString::fromUtf8("é");
    utf.ReplacementPattern = QString::fromUtf8("[ñ]");
    utf.Options.ReplaceAllMatches = true;
    EXPECT_EQ(utf.Replace(QString::fromUtf8("éaé")), QString::fromUtf8("[ñ]a[ñ]"));
    utf.SearchPattern = "";
    utf.ReplacementPattern = "-";
    // The empty pattern matches at bytes 0, 2 and 3. Stepping by single bytes would put a dash
    // inside "é".
    EXPECT_EQ(utf.Replace(QString::fromUtf8("éa")), QString::fromUtf8("-é-a-")); // whole characters

    RegEx single(Mode::Windows1252);
    single.SearchPattern = QString::fromUtf8("é");
    single.ReplacementPattern = QString::fromUtf8("€");
    // ReplaceAllMatches is off by default, so the second "é" stays. Pattern, replacement and
    // result are all single-byte here.
    EXPECT_EQ(single.Replace(cp("caféé")), cp("caf€é"));
}

} // namespace
