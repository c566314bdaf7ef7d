// Globals: placeholders, match collection, the sorted pop-up helpers, CInt, colours.
#include "core/Globals.h"
#include "platform/Encodings.h"

#include <QComboBox>
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(GlobalsTest, FormatStringReplacesTheFirstPlaceholderOnly)
{
    struct Case {
        const char* templ;
        const char* key;
        const char* value;
        const char* result;
    };
    // A key that does not occur leaves the template as it is, and a percent sign followed by
    // something else, as in "100% sure", is not taken for a placeholder.
    const std::vector<Case> cases = {
        {"Found %f, displayed %d", "f", "12", "Found 12, displayed %d"},
        {"Found %f, displayed %d", "x", "12", "Found %f, displayed %d"},
        {"%a %a", "a", "App", "App %a"},
        {"About %a", "a", "English-Spanish Dictionary", "About English-Spanish Dictionary"},
        {"100% sure %l", "l", "x", "100% sure x"},
        {"", "a", "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Globals::FormatString(c.templ, c.key, c.value), QString(c.result)) << c.templ;
}

// Reduces the matches to their starting positions in bytes, which is what the tests below compare.
std::vector<int> offsets(const std::vector<RegExMatch>& matches)
{
    std::vector<int> out;
    for (const auto& m : matches)
        out.push_back(m.MatchStartB());
    return out;
}

TEST(GlobalsTest, FindAllMatchesCollectsSuccessiveMatches)
{
    RegEx re;
    // The same list serves all the calls, so each result also shows that earlier matches were
    // dropped.
    std::vector<RegExMatch> matches;

    re.SearchPattern = QString::fromUtf8("ña");
    // "ñ" takes two bytes in UTF-8, so "ña" takes three: the matches start at 0 and 3, the space
    // is byte 6 and the last match starts at 7.
    const QByteArray text = QString::fromUtf8("ñaña ña").toUtf8();
    Globals::FindAllMatches(re, text, 0, matches);
    EXPECT_EQ(offsets(matches), (std::vector<int>{0, 3, 7})); // byte offsets, each match once
    // Byte 1 lies inside the first "ñ", so the match at 0 is out of reach and the next one found
    // is at 3.
    Globals::FindAllMatches(re, text, 1, matches);
    EXPECT_EQ(offsets(matches), (std::vector<int>{3, 7}));

    re.SearchPattern = "aa";
    Globals::FindAllMatches(re, "aaaaa", 0, matches);
    // After the match at 0 the search goes on at 2, and after that one a single "a" is left, which
    // is too short.
    EXPECT_EQ(offsets(matches), (std::vector<int>{0, 2})); // never overlapping

    re.SearchPattern = "zz";
    ASSERT_FALSE(matches.empty());
    Globals::FindAllMatches(re, "aaaaa", 0, matches);
    EXPECT_TRUE(matches.empty()); // emptied, not kept

    re.SearchPattern = "x*"; // matches empty text: still ends
    Globals::FindAllMatches(re, QString::fromUtf8("ñx").toUtf8(), 0, matches);
    // Empty match at 0, then a step over both bytes of "ñ" to the "x" at 2, then an empty match at
    // the end, 3. Without a step forward after an empty match the search would stay at 0.
    EXPECT_EQ(offsets(matches), (std::vector<int>{0, 2, 3}));
}

TEST(GlobalsTest, FindAllMatchesOnSingleByteResultText)
{
    // The highlight of a "contain" lookup for "an": every occurrence, accents folded.
    RegEx re(RegEx::Mode::Windows1252);
    // The pattern lists small letters, so finding "Añ" depends on the search ignoring case. In
    // Windows-1252 a character is one byte: "banana" starts at 3, which puts its matches at 4 and
    // 6, and "Año" starts at 15.
    re.SearchPattern = QString::fromUtf8("[aáàâäãå][nñ]");
    const QByteArray text = platform::toWindows1252(QString::fromUtf8("\r  banana\r\t    Año"));
    std::vector<RegExMatch> matches;
    Globals::FindAllMatches(re, text, 0, matches);
    EXPECT_EQ(offsets(matches), (std::vector<int>{4, 6, 15}));
    EXPECT_EQ(matches[2].MatchText(), QString::fromUtf8("Añ"));
    EXPECT_EQ(matches[2].MatchLengthB(), 2);
}

QStringList rows(const QComboBox& menu)
{
    QStringList out;
    for (int i = 0; i < menu.count(); ++i)
        out << menu.itemText(i);
    return out;
}

TEST(GlobalsTest, SortedInsertKeepsByteOrderWithoutDuplicates)
{
    struct Case {
        QStringList before;
        QString insert;
        QStringList after;
    };
    // Byte order puts capitals before small letters and accented letters after both: "Times" goes
    // before "arial", "a" after "C", and "Ärial" after "Zapf". A text already in the list is not
    // added again.
    const std::vector<Case> cases = {
        {{}, "B", {"B"}},
        {{"A", "C"}, "B", {"A", "B", "C"}},
        {{"A", "B", "C"}, "B", {"A", "B", "C"}},
        {{"A", "B", "C"}, "a", {"A", "B", "C", "a"}},
        {{"B", "C"}, "A", {"A", "B", "C"}},
        {{"Zapf", "arial"}, "Times", {"Times", "Zapf", "arial"}},
        {{"Arial", "Zapf"}, QString::fromUtf8("Ärial"), {"Arial", "Zapf", QString::fromUtf8("Ärial")}},
    };
    for (const auto& c : cases) {
        QComboBox menu;
        menu.addItems(c.before);
        Globals::SortedInsert(&menu, c.insert);
        EXPECT_EQ(rows(menu), c.after) << c.insert.toStdString();
    }
    // Building a list one by one sorts it.
    QComboBox menu;
    for (const char* s : {"Helvetica", "Baskerville", "Courier", "Baskerville", "Zapfino", "arial", "Times"})
        Globals::SortedInsert(&menu, s);
    EXPECT_EQ(rows(menu), (QStringList{"Baskerville", "Courier", "Helvetica", "Times", "Zapfino", "arial"}));
}

TEST(GlobalsTest, SearchesOnPopupRows)
{
    QComboBox menu;
    for (const char* s : {"Arial", "Baskerville", "Courier", "Times"})
        Globals::SortedInsert(&menu, s);
    // Both searches give the row number counted from 0, or -1 if the text is not there or the list
    // is empty.
    EXPECT_EQ(Globals::SearchWithListSorted(&menu, "Baskerville"), 1);
    EXPECT_EQ(Globals::SearchWithListSorted(&menu, "Times"), 3);
    EXPECT_EQ(Globals::SearchWithListSorted(&menu, "baskerville"), -1); // case matters
    EXPECT_EQ(Globals::Search(&menu, "Baskerville"), 1);
    EXPECT_EQ(Globals::Search(&menu, "baskerville"), 1); // case does not
    EXPECT_EQ(Globals::Search(&menu, "Palatino"), -1);
    QComboBox empty;
    EXPECT_EQ(Globals::SearchWithListSorted(&empty, "Baskerville"), -1);
    EXPECT_EQ(Globals::Search(&empty, "Baskerville"), -1);
}

TEST(GlobalsTest, CIntTruncatesTheLeadingNumber)
{
    // Leading spaces are skipped, the longest number at the start is read, and its fraction is cut
    // off towards zero, so "-3.9" gives -3. An exponent counts if it has digits: "1e3" is 1000 but
    // "2e" is 2. A comma ends the number, and values beyond the range of int stop at its limits.
    const std::vector<std::pair<const char*, int>> cases = {
        {"12.7", 12},    {"-3.9", -3},         {"", 0},      {"abc", 0},       {"  42px", 42},
        {"16", 16},      {"1e3", 1000},        {"2e", 2},    {"+7", 7},        {".5", 0},
        {"-", 0},        {"99999999999", std::numeric_limits<int>::max()},
        {"-1e20", std::numeric_limits<int>::min()},         {"1,5", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Globals::CInt(text), value) << text;
}

} // namespace
