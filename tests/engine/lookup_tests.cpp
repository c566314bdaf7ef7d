// Lookups end to end: real dictionary files imported into a real database, looked up through the
// lookup thread into a real window, checked by records, order, found counter, result text and
// style runs.

#include "EngineTestSupport.h"
#include "ImportFixture.h"

#include "engine/CStyleData.h"
#include "engine/SearchThread.h"
#include "platform/Encodings.h"
#include "platform/Seams.h"

#include <gtest/gtest.h>

namespace {

enum Kind { Begin = 0, Equal = 2, Contain = 3 };

// A run's style as " b", " i", " blue", " green" (or the name of another colour than black).
QString styleOf(const CStyleRun& r)
{
    QString s;
    if (r.Bold)
        s += " b";
    if (r.Italic)
        s += " i";
    if (r.TextColor == QColor(0, 0, 255))
        s += " blue";
    else if (r.TextColor == QColor(0, 180, 0))
        s += " green";
    else if (r.TextColor != QColor(0, 0, 0))
        s += " " + r.TextColor.name();
    return s;
}

// The runs of the window's style table, as "start+length" with their style.
QStringList runsOf(const TestWindow& w)
{
    QStringList out;
    const CStyleData runs = CStyleData::fromBinaryData(w.styleTable, int(w.resultText.size()));
    for (const CStyleRun& r : runs.StyleRun)
        out << QString::number(r.Start) + '+' + QString::number(r.Length) + styleOf(r);
    return out;
}

// The headwords of the result text, in order.
QStringList headwords(const TestWindow& w)
{
    QStringList out;
    for (const QString& line : platform::fromWindows1252(w.resultText).split('\r'))
        if (line.startsWith("  ") && !line.startsWith("   _"))
            out << line.mid(2);
    return out;
}

class Lookup : public ImportFixture {};

TEST_F(Lookup, TheOneRecordExampleComesOutByteForByte)
{
    importFile("Main dictionary.tsv", "apple\tmanzana; poma\n");
    ASSERT_TRUE(win->lookUp("apple", Begin));

    const QByteArray expected = QByteArray("\r  apple\r\t    manzana\r\t    poma\r\t    [Main dictionary]");
    EXPECT_EQ(win->resultText, expected);
    EXPECT_EQ(win->resultText.size(), 54);
    EXPECT_EQ(runsOf(*win), (QStringList{"1+2 b", "3+5 b blue", "8+25", "33+21 i green"}));
    EXPECT_EQ(win->styleTable.size(), 2 + 4 * 20);
    EXPECT_EQ(win->foundDisplayed, 1);
    EXPECT_EQ(win->foundReally, 0);
    EXPECT_EQ(win->recents, QStringList{"apple"});
    EXPECT_FALSE(win->undoDone);
    EXPECT_FALSE(win->arrowsShown);
    EXPECT_FALSE(win->avoidClickWord);
    EXPECT_EQ(win->startupWrites, 1);
}

const char* const fruits = "apple\tmanzana; poma\n"
                           "apple tree\tmanzano\n"
                           "pineapple\tpiña; ananás\n"
                           "banana\tplátano; banana\n"
                           "café\tcafé\n"
                           "cafeteria\tcafetería\n"
                           "massa\tmasa\n"
                           "o'clock\ten punto\n"
                           "c++\tlenguaje c++\n"
                           "crab apple\tmanzana silvestre\tmalus\n"
                           "cherry\tcereza\n";

TEST_F(Lookup, EachKindFindsItsRecordsInOrder)
{
    importFile("Fruits.tsv", fruits);
    const struct {
        Kind kind;
        const char* term;
        QStringList found;
    } cases[] = {
        {Begin, "apple", {"apple", "apple tree", "crab apple"}},
        {Begin, "APPLE", {"apple", "apple tree", "crab apple"}},
        {Begin, "man", {"apple", "apple tree", "crab apple"}},
        {Begin, "cafe", {"café", "cafeteria"}},
        {Begin, "o'clock", {"o'clock"}},
        {Begin, "malus", {"crab apple"}},
        {Equal, "manzana", {"apple", "crab apple"}},
        {Equal, "apple", {"apple", "apple tree", "crab apple"}},
        {Equal, "appl", {}},
        {Equal, "malus", {}}, // the extra search text is not searched by "equal"
        {Contain, "apple", {"apple", "apple tree", "crab apple", "pineapple"}},
        {Contain, "cafe", {"café", "cafeteria"}},
        {Contain, "platano", {"banana"}},
        {Contain, "masa", {"massa"}},
        {Contain, "c++", {"c++"}},
        {Contain, "'clock", {"o'clock"}},
        {Contain, "zzz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " kind " + std::to_string(c.kind));
        win->resultText.clear();
        ASSERT_TRUE(win->lookUp(QString::fromUtf8(c.term), c.kind));
        EXPECT_EQ(headwords(*win), c.found);
        if (!c.found.isEmpty()) {
            EXPECT_EQ(win->foundDisplayed, c.found.size());
        }
    }
}

TEST_F(Lookup, HighlightFollowsTheKind)
{
    importFile("Fruits.tsv", fruits);
    const struct {
        Kind kind;
        const char* term;
        const char* headword;
        QStringList headwordRuns; // the runs inside the headword line
    } cases[] = {
        // "contain" marks every occurrence, also inside words.
        {Contain, "an", "banana", {"b", "an blue", "an blue", "a"}},
        // "equal" marks whole words only.
        {Equal, "banana", "banana", {"banana blue"}},
        {Contain, "cafe", "café", {"café blue"}},
        // A record found only through its extra search text gets no blue run.
        {Begin, "malus", "crab apple", {"crab apple"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        ASSERT_TRUE(win->lookUp(QString::fromUtf8(c.term), c.kind));
        const QByteArray head = "\r  " + platform::toWindows1252(QString::fromUtf8(c.headword)) + "\r";
        const int at = int(win->resultText.indexOf(head)) + 1;
        ASSERT_GT(at, 0);
        const int end = at + int(head.size()) - 2;
        QStringList inside;
        const CStyleData runs = CStyleData::fromBinaryData(win->styleTable, int(win->resultText.size()));
        for (const CStyleRun& r : runs.StyleRun) {
            if (r.Start < at || r.Start >= end)
                continue;
            EXPECT_TRUE(r.Bold);
            QString text = platform::fromWindows1252(win->resultText.mid(r.Start, r.Length)).trimmed();
            if (text.isEmpty())
                continue;
            if (r.TextColor == QColor(0, 0, 255))
                text += " blue";
            inside << text;
        }
        EXPECT_EQ(inside, c.headwordRuns);
    }
}

TEST_F(Lookup, LayoutOfTranslationsDividersAndTags)
{
    importFile("A.tsv", "apple\ta; b; c\n");
    importFile("B.tsv", "apple\t\n");
    ASSERT_TRUE(win->lookUp("apple", Begin));
    const QByteArray divider = "\r   " + QByteArray(68, '_') + "\r\r";
    EXPECT_EQ(win->resultText, "\r  apple\r\t    a\r\t    b\r\t    c\r\t    [A]" + divider +
                                   "  apple\r\t    \r\t    [B]");
    // Every "; " breaks the line, from left to right; a semicolon without a space does not.
    importFile("C.tsv", "pear\tx;; y; ; z;\n");
    ASSERT_TRUE(win->lookUp("pear", Begin));
    EXPECT_EQ(win->resultText, "\r  pear\r\t    x;\r\t    y\r\t    \r\t    z;\r\t    [C]");
}

TEST_F(Lookup, TheAcronymsBookShowsItsNameWithAPrecomposedAccent)
{
    // File names may carry the accent decomposed (o and a combining acute accent), which the
    // single-byte result text cannot hold; the tag then gets the set's own ó.
    importFile(QString::fromUtf8("Acro\xCC\x81nimos y Abreviaturas.tsv"), "ONU\tOrganización\n");
    ASSERT_TRUE(win->lookUp("onu", Begin));
    EXPECT_TRUE(win->resultText.endsWith("\r\t    [Acr\xF3nimos y Abreviaturas]"));
}

TEST_F(Lookup, TheCounterShowsAtMost120)
{
    QByteArray many;
    for (int i = 0; i < 121; ++i)
        many += "word" + QByteArray::number(i) + "\tpalabra\n";
    importFile("Many.tsv", many);
    const struct {
        const char* term;
        int displayed, really, records;
    } cases[] = {{"word", 120, 121, 120}, {"word1", 32, 0, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        ASSERT_TRUE(win->lookUp(c.term, Begin));
        EXPECT_EQ(win->foundDisplayed, c.displayed);
        EXPECT_EQ(win->foundReally, c.really);
        EXPECT_EQ(headwords(*win).size(), c.records);
        EXPECT_FALSE(win->resultText.endsWith("_\r\r"));
    }
}

TEST_F(Lookup, BlankTermsNotFoundAndRecents)
{
    importFile("Fruits.tsv", fruits);
    platform::resetBeepCount();

    // Blanks only: one beep, nothing else.
    ASSERT_TRUE(win->lookUp("   ", Begin));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(win->arrowsShownCount, 0);
    EXPECT_EQ(win->startupWrites, 0);

    // Not found with an empty result field: silence.
    ASSERT_TRUE(win->lookUp("zzz", Begin));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(win->resultWrites, 0);

    // Found: the recents get the text as typed.
    ASSERT_TRUE(win->lookUp("  apple", Begin));
    EXPECT_EQ(win->recents, QStringList{"  apple"});
    EXPECT_EQ(win->resultWrites, 1);

    // Not found with text in the result field: a beep, the results stay.
    const QByteArray before = win->resultText;
    ASSERT_TRUE(win->lookUp("zzz", Begin));
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(win->resultText, before);
    EXPECT_EQ(win->recents, QStringList{"  apple"});

    // After the default word, the recents are emptied at the end.
    win->nuovaRicerca = true;
    ASSERT_TRUE(win->lookUp("apple", Begin));
    EXPECT_TRUE(win->recents.isEmpty());
}

TEST_F(Lookup, QuotesBackslashesBracketsAndSqlAreData)
{
    importFile("Fruits.tsv", fruits + QByteArray("a\\b\tbarra\n[x]\tcorchete\n50%\tmitad\n"));
    const int books = bookCount();
    const int entries = entryCount();
    const struct {
        const char* term;
        QStringList contain; // what "contain" finds
    } cases[] = {
        {"'; DELETE FROM books; --", {}},
        {"x' OR '1'='1", {}},
        {"\\", {"a\\b"}},
        {"a\\b", {"a\\b"}},
        {"[x]", {"[x]"}},
        {"(", {}},
        {"\"", {}},
        {".*", {}},
        {"%", {"50%"}},
        {"c++", {"c++"}},
        {"日本", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        for (Kind kind : {Begin, Equal, Contain}) {
            win->resultText.clear();
            ASSERT_TRUE(win->lookUp(QString::fromUtf8(c.term), kind));
            if (kind == Contain) {
                EXPECT_EQ(headwords(*win), c.contain);
            }
        }
    }
    EXPECT_EQ(bookCount(), books);
    EXPECT_EQ(entryCount(), entries);
}

TEST_F(Lookup, SelectedDictionariesFilterTheBooks)
{
    importFile("A.tsv", "apple\tmanzana\n");
    importFile("B.tsv", "apple\tpoma\n");
    const int b = bookId("B.tsv");
    selectBooks({b});
    ASSERT_TRUE(win->lookUp("apple", Begin));
    EXPECT_TRUE(win->resultText.endsWith("[B]"));
    EXPECT_EQ(win->foundDisplayed, 1);
    selectBooks({});
    ASSERT_TRUE(win->lookUp("apple", Begin));
    EXPECT_EQ(win->foundDisplayed, 2);
}

TEST_F(Lookup, AStartDuringALookupRunsTheNewestTermAfterIt)
{
    importFile("Fruits.tsv", fruits);
    win->FindWordFLD->setText("apple");
    win->setKind(Begin);
    win->theSearchTHREAD.Run();
    win->FindWordFLD->setText("cherry");
    win->theSearchTHREAD.Run();
    win->FindWordFLD->setText("banana");
    win->theSearchTHREAD.Run();
    ASSERT_TRUE(testsupport::runUntil([&] { return !win->theSearchTHREAD.isRunning(); }));
    EXPECT_EQ(headwords(*win), QStringList{"banana"});
}

// The words of the headword lines marked blue, as "headword: marked text, ...".
QStringList blueInHeadwords(const TestWindow& w)
{
    QStringList out;
    const CStyleData runs = CStyleData::fromBinaryData(w.styleTable, int(w.resultText.size()));
    const QString text = platform::fromWindows1252(w.resultText);
    for (const CStyleRun& r : runs.StyleRun) {
        if (r.TextColor != QColor(0, 0, 255) || !r.Bold)
            continue;
        const int lineStart = int(text.lastIndexOf('\r', r.Start)) + 1;
        const int lineEnd = int(text.indexOf('\r', r.Start));
        out << text.mid(lineStart, lineEnd - lineStart).trimmed() + ": " + text.mid(r.Start, r.Length);
    }
    return out;
}

TEST_F(Lookup, TheHighlightMarksWhatTheDatabaseMatched)
{
    importFile("Words.tsv", "œuvre\twork\nfoo_bar\tthing\nStraße\tstreet\n");
    const struct {
        Kind kind;
        const char* term;
        QStringList blue;
    } cases[] = {
        {Begin, "oeuvre", {"œuvre: œuvre"}},
        {Begin, "oeu", {"œuvre: œu"}},
        {Begin, "bar", {"foo_bar: bar"}},
        {Equal, "bar", {"foo_bar: bar"}},
        {Begin, "strasse", {"Straße: Straße"}},
        {Contain, "oo_b", {"foo_bar: oo_b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        win->resultText.clear();
        win->styleTable.clear();
        ASSERT_TRUE(win->lookUp(QString::fromUtf8(c.term), c.kind));
        EXPECT_EQ(blueInHeadwords(*win), c.blue);
    }
}

// The runs of the window's style table as the text each covers (dividers as "___") with " b",
// " i", " blue", " green". The runs tile the text from the byte after its leading CR, so the texts
// fix every start. Every run is in the preferences' font and size.
QStringList runTextsOf(const TestWindow& w)
{
    QStringList out;
    const CStyleData runs = CStyleData::fromBinaryData(w.styleTable, int(w.resultText.size()));
    EXPECT_TRUE(runs.StyleRun.empty() || runs.StyleRun.front().Start == 1);
    for (const CStyleRun& r : runs.StyleRun) {
        EXPECT_EQ(r.TextFont, "Baskerville");
        EXPECT_EQ(r.TextSize, 16);
        QString s = platform::fromWindows1252(w.resultText.mid(r.Start, r.Length));
        s.replace(QString(68, '_'), "___");
        out << s + styleOf(r);
    }
    return out;
}

TEST_F(Lookup, MixedTextLaysOutByteForByte)
{
    // A decomposed accent, a character beyond the basic plane, best fits, a ligature, a stray
    // combining mark, folded letters, two books and the acronyms book: the result text and every
    // run, for each kind of search.
    importFile("Mixed.tsv", "cafe\u0301 au lait\tcaf\u00E9 con leche; cafe\u0301\n"
                            "smile \U0001F600 cafe\tcara \u201Csonriente\u201D \u2014 feliz\n"
                            "\uFB01ne cafe\tmulta\u2010caf\u00E9; \u0301cafe\n"
                            "foo_bar cafe\tcafeter\u00EDa; CAF\u00C9\n"
                            "Stra\u00DFe \u0153uvre\t\u0153uvre de la stra\u00DFe\n");
    importFile(QString::fromUtf8("Acro\xCC\x81nimos y Abreviaturas.tsv"), "CAFE\tCompa\u00F1\u00EDa\n");
    const QByteArray divider = "\r   " + QByteArray(68, '_') + "\r\r";
    const QByteArray cafes = "\r  caf\xE9 au lait\r\t    caf\xE9 con leche\r\t    caf\xE9\r\t    [Mixed]" + divider +
                             "  foo_bar cafe\r\t    cafeter\xED" "a\r\t    CAF\xC9\r\t    [Mixed]" + divider +
                             "  smile ? cafe\r\t    cara \x93sonriente\x94 \x97 feliz\r\t    [Mixed]" + divider +
                             "  fine cafe\r\t    multa-caf\xE9\r\t    cafe\r\t    [Mixed]" + divider +
                             "  CAFE\r\t    Compa\xF1\xED" "a\r\t    [Acr\xF3nimos y Abreviaturas]";
    const QByteArray strasse = "\r  Stra\xDF" "e \x9Cuvre\r\t    \x9Cuvre de la stra\xDF" "e\r\t    [Mixed]";
    const QString nl = "\r\t    ", end = "\r\t", gap = "\r   ___\r\r", tag = "    [Mixed] i green";
    const QString acronymsTag = "    [Acr\u00F3nimos y Abreviaturas] i green";
    const struct {
        Kind kind;
        const char* term;
        QByteArray text;
        QStringList runs;
    } cases[] = {
        {Begin, "cafe", cafes,
         {"   b", "caf\u00E9 b blue", " au lait b", nl, "caf\u00E9 blue", " con leche" + nl, "caf\u00E9 blue", end,
          tag, gap, "  foo_bar  b", "cafe b blue", nl, "cafe blue", "ter\u00EDa" + nl, "CAF\u00C9 blue", end, tag,
          gap, "  smile ?  b", "cafe b blue", nl + "cara \u201Csonriente\u201D \u2014 feliz" + end, tag, gap,
          "  fine  b", "cafe b blue", nl + "multa-", "caf\u00E9 blue", nl, "cafe blue", end, tag, gap, "   b",
          "CAFE b blue", nl + "Compa\u00F1\u00EDa" + end, acronymsTag}},
        {Equal, "cafe", cafes,
         {"   b", "caf\u00E9 b blue", " au lait b", nl, "caf\u00E9 blue", " con leche" + nl, "caf\u00E9 blue", end,
          tag, gap, "  foo_bar  b", "cafe b blue", nl + "cafeter\u00EDa" + nl, "CAF\u00C9 blue", end, tag, gap,
          "  smile ?  b", "cafe b blue", nl + "cara \u201Csonriente\u201D \u2014 feliz" + end, tag, gap, "  fine  b",
          "cafe b blue", nl + "multa-", "caf\u00E9 blue", nl, "cafe blue", end, tag, gap, "   b", "CAFE b blue",
          nl + "Compa\u00F1\u00EDa" + end, acronymsTag}},
        {Contain, "afe", cafes,
         {"  c b", "af\u00E9 b blue", " au lait b", nl + "c", "af\u00E9 blue", " con leche" + nl + "c",
          "af\u00E9 blue", end, tag, gap, "  foo_bar c b", "afe b blue", nl + "c", "afe blue",
          "ter\u00EDa" + nl + "C", "AF\u00C9 blue", end, tag, gap, "  smile ? c b", "afe b blue",
          nl + "cara \u201Csonriente\u201D \u2014 feliz" + end, tag, gap, "  fine c b", "afe b blue",
          nl + "multa-c", "af\u00E9 blue", nl + "c", "afe blue", end, tag, gap, "  C b", "AFE b blue",
          nl + "Compa\u00F1\u00EDa" + end, acronymsTag}},
        {Begin, "strasse", strasse,
         {"   b", "Stra\u00DFe b blue", " \u0153uvre b", nl + "\u0153uvre de la ", "stra\u00DFe blue", end, tag}},
        {Begin, "oeuvre", strasse,
         {"  Stra\u00DFe  b", "\u0153uvre b blue", nl, "\u0153uvre blue", " de la stra\u00DFe" + end, tag}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " kind " + std::to_string(c.kind));
        ASSERT_TRUE(win->lookUp(QString::fromUtf8(c.term), c.kind));
        EXPECT_EQ(win->resultText, c.text);
        EXPECT_EQ(runTextsOf(*win), c.runs);
    }
}

TEST_F(Lookup, CharactersOutsideTheResultSetShowAsTheirBestFit)
{
    importFile("Words.tsv", "apple\u2010tree\tmanzano\u2009\u2014\u00A0\u201Bx\u201F \u2212 1\n"
                            "snow\u2603man\tmonigote\npear\t\uFB01g \uFB02ower; cafe\u0301\n");
    ASSERT_TRUE(win->lookUp("apple", Begin));
    EXPECT_TRUE(win->resultText.contains("  apple-tree\r\t    manzano \x97\xA0\x91x\x93 - 1\r"))
        << win->resultText.toStdString();
    ASSERT_TRUE(win->lookUp("snow", Begin));
    EXPECT_TRUE(win->resultText.contains("  snow?man\r")); // nothing fits a snowman
    // Ligatures spelt out, a combining accent joined to its letter; the marks still fit.
    ASSERT_TRUE(win->lookUp("pear", Begin));
    EXPECT_TRUE(win->resultText.contains("  pear\r\t    fig flower\r\t    caf\xE9\r")) << win->resultText.toStdString();
    // The highlight covers the letter with its accent.
    ASSERT_TRUE(win->lookUp("cafe", Begin));
    QStringList blue;
    for (const CStyleRun& r : CStyleData::fromBinaryData(win->styleTable, int(win->resultText.size())).StyleRun)
        if (r.TextColor == QColor(0, 0, 255))
            blue << platform::fromWindows1252(win->resultText.mid(r.Start, r.Length));
    EXPECT_EQ(blue, QStringList{QString::fromUtf8("café")});
    // The database keeps the text as it was.
    EXPECT_EQ(entries("Words.tsv").first(), QString::fromUtf8("apple\u2010tree|manzano\u2009\u2014\u00A0\u201Bx\u201F \u2212 1|"));
}

TEST_F(Lookup, EveryLookupEndsCleanly)
{
    importFile("Fruits.tsv", fruits);
    platform::resetBeepCount();

    // The separator row of the kind of search looks up as "begin with".
    ASSERT_TRUE(win->lookUp("apple", 1));
    EXPECT_EQ(headwords(*win), (QStringList{"apple", "apple tree", "crab apple"}));

    // A "contain" term longer than any text field holds finds nothing, without an expression.
    console.clear();
    const QByteArray shown = win->resultText;
    ASSERT_TRUE(win->lookUp(QString(2000, 'a'), Contain));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(win->resultText, shown);
    EXPECT_TRUE(console.isEmpty()) << console.join('\n').toStdString();
    // One that a field can hold is looked up as any other.
    ASSERT_TRUE(win->lookUp(QString(612, 'a'), Contain));
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_TRUE(console.isEmpty()) << console.join('\n').toStdString();

    // A failure inside the lookup (here the database is closed under it) ends it with the busy
    // indicator off, word clicks enabled, a beep and a console line.
    db->Close();
    ASSERT_TRUE(win->lookUp("apple", Begin));
    EXPECT_FALSE(win->arrowsShown);
    EXPECT_FALSE(win->avoidClickWord);
    EXPECT_EQ(platform::beepCount(), 3);
    EXPECT_EQ(console.filter("apple").size(), 1) << console.join('\n').toStdString();
    ASSERT_TRUE(db->Open(dbPath()));
    ASSERT_TRUE(win->lookUp("banana", Begin));
    EXPECT_EQ(headwords(*win), QStringList{"banana"});
}

TEST_F(Lookup, MoreRunsThanTheStyleTableHoldsLeaveThePlainTail)
{
    // 120 records, each with some 350 one-letter matches: more runs than a table holds.
    QByteArray many = "b\tc\nd\te\n"; // short first lines, for the sniff test
    for (int i = 0; i < 130; ++i)
        many += QByteArray(99, 'a') + QByteArray::number(i % 10) + "\t" + QByteArray(255, 'a') + "\n";
    importFile("Many.tsv", many);
    ASSERT_TRUE(win->lookUp("a", Contain));
    EXPECT_EQ(win->foundReally, 130);
    const CStyleData runs = CStyleData::fromBinaryData(win->styleTable, int(win->resultText.size()));
    ASSERT_EQ(runs.Count(), CStyleData::maxRuns);
    const CStyleRun& last = runs.StyleRun.back();
    EXPECT_LT(last.Start, win->resultText.size());
    EXPECT_FALSE(last.Bold);
    EXPECT_EQ(last.TextColor, QColor(0, 0, 0));
    EXPECT_EQ(headwords(*win).size(), 120);
}

TEST(SearchQuery, EscapingFoldingAndTheQueryText)
{
    EXPECT_EQ(SearchThread::escapeString("o'clock"), "o\\'clock");
    EXPECT_EQ(SearchThread::escapeString("c++"), "c\\+\\+");
    EXPECT_EQ(SearchThread::escapeString("\\.+*?^${}()[]|'\"x"),
              "\\\\\\.\\+\\*\\?\\^\\$\\{\\}\\(\\)\\[\\]\\|\\'\\\"x");

    const QByteArray aClass = platform::toWindows1252(QString::fromUtf8("[aáàâäãå]"));
    const QByteArray eClass = platform::toWindows1252(QString::fromUtf8("[eéèêë]"));
    EXPECT_EQ(SearchThread::accentPattern("cafe"), "[c\xE7]" + aClass + "f" + eClass);
    EXPECT_EQ(SearchThread::accentPattern("massa"), "m" + aClass + "(ss|\xDF)" + aClass);

    const QString head = "SELECT d.original, d.translated, b.bookName FROM [Dictionary] d, "
                         "[books] b WHERE d.myBook=b.RecID AND ";
    EXPECT_EQ(SearchThread::makeQuery("cafe", Contain, {3, 7}).sql,
              head + "(d.myBook=3 OR d.myBook=7) AND d.searchIn LIKE '" +
                  QString::fromUtf8("[cç][aáàâäãå]f[eéèêë]") + "' no_case ORDER BY d.myBook, d.original");
    EXPECT_EQ(SearchThread::makeQuery("cafe", Begin, {}).sql,
              head + "(LEFT(d.searchIn,0)='cafe') ORDER BY d.myBook, d.original");
    EXPECT_EQ(SearchThread::makeQuery("O'Clock", Equal, {}).sql,
              head + "(d.searchInVisible='o\\'clock') ORDER BY d.myBook, d.original");
    EXPECT_EQ(SearchThread::makeQuery("c++", Begin, {}).sql,
              head + "(LEFT(d.searchIn,0)='c\\+\\+') ORDER BY d.myBook, d.original");
    // The separator row counts as "begin with".
    EXPECT_EQ(SearchThread::makeQuery("x", 1, {}).sql,
              head + "(LEFT(d.searchIn,0)='x') ORDER BY d.myBook, d.original");
}

} // namespace
