// Style runs: sum, deOverlap, the style table both ways and the runs applied to a document.
#include "engine/CStyleData.h"
#include "engine/MStyledText.h"
#include "platform/Exceptions.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 180, 0);

// Font and size are the same for all runs made here, so runs differ only in offsets, face and
// colour unless a test changes more.
CStyleRun run(int start, int length, bool bold = false, bool italic = false,
              QColor colour = kBlack)
{
    CStyleRun r(start, length);
    r.TextFont = QStringLiteral("Baskerville");
    r.TextSize = 16;
    r.Bold = bold;
    r.Italic = italic;
    r.TextColor = colour;
    return r;
}

// The runs go in as listed, with no sorting here; the tests list them by rising start.
CStyleData data(std::initializer_list<CStyleRun> runs)
{
    CStyleData d;
    for (const CStyleRun& r : runs)
        d.append(r);
    return d;
}

// Makes failure messages readable: a bold blue run at 3 of length 5 prints as "(3,5 b #0000ff) ".
// Font and size are left out, so runs that differ only in those print alike.
std::string show(const CStyleData& d)
{
    std::string s;
    for (const CStyleRun& r : d.StyleRun)
        s += "(" + std::to_string(r.Start) + "," + std::to_string(r.Length) + (r.Bold ? " b" : "")
             + (r.Italic ? " i" : "") + " " + r.TextColor.name().toStdString() + ") ";
    return s;
}

struct Case {
    const char* name;
    CStyleData in;
    CStyleData out;
};

TEST(StyleRunSum, CutsTwoRunsIntoMergedPieces)
{
    CStyleRun italicRed = run(0, 5, false, true, QColor(200, 0, 0));
    // In the first case bold covers 10 to 17 and blue 12 to 14, which cuts into 10 to 11, 12 to 14
    // and 15 to 17. The shared piece is bold or italic if either run is, and takes the second
    // run's colour. Equal ranges give one piece, with no empty ones beside it.
    const Case cases[] = {
        {"blue inside bold", data({run(10, 8, true), run(12, 3, false, false, kBlue)}),
         data({run(10, 2, true), run(12, 3, true, false, kBlue), run(15, 3, true)})},
        {"same start and end", data({run(4, 3, true), run(4, 3, false, true, kBlue)}),
         data({run(4, 3, true, true, kBlue)})},
        {"second ends later", data({italicRed, run(3, 6, true)}),
         data({run(0, 3, false, true, QColor(200, 0, 0)), run(3, 2, true, true), run(5, 4, true)})},
    };
    for (const Case& c : cases) {
        // The order of the two runs matters, as the colour of the shared piece comes from the
        // argument.
        const CStyleData got = c.in.StyleRun[0].sum(c.in.StyleRun[1]);
        EXPECT_EQ(got, c.out) << c.name << ": " << show(got);
    }
}

TEST(StyleDataDeOverlap, TilesTheTextFromTheFirstRunToTheLast)
{
    // In the first case the headword and its match both end at 8, so no bold piece is left over.
    // The gap from 8 to 33 gets a plain run of 25. Text before the first run gets none. With two
    // matches, the bold rest of the first cut, 6 to 8, has to be cut again by the second match,
    // leaving (8,1). Touching runs get no run of length zero between them.
    const Case cases[] = {
        // A headword with one match, the gap to the tag line, the tag.
        {"result of one record",
         data({run(1, 7, true), run(3, 5, false, false, kBlue), run(33, 21, false, true, kGreen)}),
         data({run(1, 2, true), run(3, 5, true, false, kBlue), run(8, 25),
               run(33, 21, false, true, kGreen)})},
        // "  banana" after a CR with both "an" matched: four pieces.
        {"two matches in one headword",
         data({run(1, 8, true), run(4, 2, false, false, kBlue), run(6, 2, false, false, kBlue)}),
         data({run(1, 3, true), run(4, 2, true, false, kBlue), run(6, 2, true, false, kBlue),
               run(8, 1, true)})},
        {"touching runs stay", data({run(0, 3, true), run(3, 4), run(7, 1, false, true)}),
         data({run(0, 3, true), run(3, 4), run(7, 1, false, true)})},
        {"one run", data({run(5, 3, true)}), data({run(5, 3, true)})},
        {"no run", CStyleData(), CStyleData()},
    };
    for (const Case& c : cases) {
        // deOverlap changes the data in place, so it works on a copy.
        CStyleData got = c.in;
        got.deOverlap();
        EXPECT_EQ(got, c.out) << c.name << ": " << show(got);
    }
}

TEST(StyleDataDeOverlap, GapRunTakesFontAndSizeOfTheRunBefore)
{
    // The first run ends at 2 and the next starts at 5, so the gap run lands at index 1. It
    // inherits font and size, but not the bold, italic or blue set here.
    CStyleRun first = run(0, 2, true, true, kBlue);
    first.TextFont = QStringLiteral("Courier");
    first.TextSize = 9;
    CStyleData d = data({first, run(5, 1)});
    d.deOverlap();
    ASSERT_EQ(d.Count(), 3);
    const CStyleRun& gap = d.StyleRun[1];
    EXPECT_EQ(gap.TextFont, QStringLiteral("Courier"));
    EXPECT_EQ(gap.TextSize, 9);
    EXPECT_EQ(gap.TextColor, kBlack);
    EXPECT_FALSE(gap.Bold || gap.Italic);
}

TEST(StyleDataInsertMany, KeepsTheOrderOfTheInsertedRuns)
{
    CStyleData d = data({run(0, 1), run(9, 1)});
    // Inserting the runs one at a time at the same index would turn their order round.
    d.insertMany(1, data({run(1, 2), run(3, 6)}));
    EXPECT_EQ(d, data({run(0, 1), run(1, 2), run(3, 6), run(9, 1)}));
}

TEST(StyleTable, HoldsTwentyBytesPerRunBigEndian)
{
    // No runs give an empty table, not a count of zero.
    EXPECT_TRUE(CStyleData().BinaryData().isEmpty());

    CStyleRun tag = run(33, 21, false, true, kGreen);
    // A start of 70000 does not fit in 16 bits, so it shows that the start takes four bytes.
    CStyleRun white = run(70000, 2, true, true, QColor(255, 255, 255));
    white.TextSize = 0;
    const QByteArray table = data({tag, white}).BinaryData();
    // Two bytes of count and two runs of 20 bytes make 42.
    ASSERT_EQ(table.size(), 42);

    // The font's ID is looked up, not written out, and then split with the high byte first, as the
    // table stores it.
    const std::int16_t font = MStyledText::GetFontFamilyID(QStringLiteral("Baskerville"));
    const auto hi = static_cast<char>(static_cast<quint16>(font) >> 8);
    const auto lo = static_cast<char>(font & 0xFF);
    // Line height and ascent are copied from the table itself, as they depend on the fonts
    // installed; those of run 0 are checked below. They sit after the count and the four-byte
    // start, at 2 + 4 = 6, and for run 1 at 22 + 4 = 26. Each colour part takes two bytes with its
    // value in the high one, so 180 is b400. Lengths are not stored.
    const QByteArray expected = QByteArray::fromHex("0002")
        // run 0: start 33, line height, ascent, font, face italic, 0, size 16, 0 / 180 / 0
        + QByteArray::fromHex("00000021") + table.mid(6, 4) + hi + lo
        + QByteArray::fromHex("0200" "0010" "0000" "b400" "0000")
        // run 1: start 70000, bold italic, size 0, white as ff00 each
        + QByteArray::fromHex("00011170") + table.mid(26, 4) + hi + lo
        + QByteArray::fromHex("0300" "0000" "ff00" "ff00" "ff00");
    EXPECT_EQ(table.toHex(' '), expected.toHex(' '));

    // Line height and ascent are the font's metrics at the run's size.
    QFont f(QStringLiteral("Baskerville"));
    // The size of a run is in pixels; metrics for a point size would differ.
    f.setPixelSize(16);
    const QFontMetrics fm(f);
    EXPECT_EQ(qFromBigEndian<qint16>(table.constData() + 6), fm.height());
    EXPECT_EQ(qFromBigEndian<qint16>(table.constData() + 8), fm.ascent());

    const QByteArray one = data({run(0, 1)}).BinaryData();
    ASSERT_EQ(one.size(), 22);
    EXPECT_EQ(one.left(2), QByteArray::fromHex("0001"));
}

TEST(StyleTable, ReadsBackIntoTheSameRuns)
{
    CStyleData d = data({run(1, 7, true), run(3, 5, false, false, kBlue),
                         run(33, 21, false, true, kGreen)});
    // The table keeps starts only, so a length is read back as the distance to the next start.
    // Runs with gaps or overlaps would not come back the same, hence deOverlap first.
    d.deOverlap();
    // Index 2 is the gap run (8,25). Another font there shows that each run keeps its own.
    CStyleRun courier = d.StyleRun[2];
    courier.TextFont = QStringLiteral("Courier");
    d.StyleRun[2] = courier;
    // The last run has no next start and ends with the text: 54 - 33 = 21.
    const CStyleData back = CStyleData::fromBinaryData(d.BinaryData(), 54);
    EXPECT_EQ(back, d) << show(back);
    EXPECT_EQ(CStyleData::fromBinaryData(QByteArray(), 10), CStyleData());
    EXPECT_EQ(CStyleData::fromBinaryData(QByteArray::fromHex("0000"), 10), CStyleData());
}

TEST(StyleTable, RefusesMalformedTables)
{
    const QByteArray good = data({run(0, 4), run(4, 6)}).BinaryData();
    QByteArray negative = good;
    // This is the high byte of the count, so 0x0002 becomes 0xFF02, which is -254 as a signed
    // 16-bit number.
    negative[0] = static_cast<char>(0xFF);
    QByteArray backwards = good;
    // The index skips the two count bytes and then the three high bytes of the first start.
    backwards[2 + 3] = 5; // the first run starts at 5, the second at 4
    // The table's size must match its count exactly, and no start may lie before the one ahead of
    // it. The last case leaves the table whole and shortens the text to 3, while the second run
    // starts at 4.
    const struct {
        const char* name;
        QByteArray table;
        int textLength;
    } cases[] = {
        {"one byte", QByteArray(1, '\0'), 10},
        {"a byte missing", good.chopped(1), 10},
        {"a byte more", good + 'x', 10},
        {"negative count", negative, 10},
        {"starts go backwards", backwards, 10},
        {"start beyond the text", good, 3},
    };
    for (const auto& c : cases)
        EXPECT_THROW(CStyleData::fromBinaryData(c.table, c.textLength), UnsupportedFormatException)
            << c.name;
}

TEST(StyleApply, FormatsTheDocumentAtTheRunsOffsets)
{
    // CR, "  apple", CR, TAB, "    manzana": the headword bold with "apple" blue, then plain.
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("\n  apple\n\t    manzana"));
    // "apple" stands at 3 to 7, the second line end at 8 and "manzana" at 14 to 20. deOverlap
    // fills 8 to 19 with a plain run. The last run is much longer than the text left, which
    // applyTo has to bear.
    CStyleData d = data({run(1, 7, true), run(3, 5, false, false, kBlue), run(20, 50)});
    d.deOverlap();
    d.applyTo(doc);

    // Line ends belong to no fragment, so for positions 0 and 8 the loop finds nothing and the
    // block's own character format is returned.
    const auto format = [&](int pos) {
        const QTextBlock block = doc.findBlock(pos);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().contains(pos))
                return it.fragment().charFormat();
        return block.charFormat(); // the line end
    };
    // The property is tested because fontWeight() returns Normal both for a plain run and for no
    // run at all.
    EXPECT_FALSE(format(0).hasProperty(QTextFormat::FontWeight)) << "the first CR has no run";
    for (const int pos : {1, 2}) {
        EXPECT_EQ(format(pos).fontWeight(), QFont::Bold);
        EXPECT_EQ(format(pos).foreground().color(), kBlack);
    }
    for (const int pos : {3, 7}) {
        EXPECT_EQ(format(pos).fontWeight(), QFont::Bold);
        EXPECT_EQ(format(pos).foreground().color(), kBlue);
        EXPECT_EQ(format(pos).fontFamilies().toStringList(), QStringList{"Baskerville"});
        EXPECT_EQ(format(pos).property(QTextFormat::FontPixelSize).toInt(), 16);
        // Only a pixel size may be set, with no point size beside it.
        EXPECT_FALSE(format(pos).hasProperty(QTextFormat::FontPointSize));
    }
    EXPECT_EQ(format(8).fontWeight(), QFont::Normal);
    EXPECT_FALSE(format(8).fontItalic());

    CStyleData italic = data({run(14, 7, false, true, kGreen)}); // reaches past the end
    // This goes over the formats applied before: position 20 was plain and is now green italic.
    // The text itself must not change.
    italic.applyTo(doc);
    EXPECT_TRUE(format(20).fontItalic());
    EXPECT_EQ(format(20).foreground().color(), kGreen);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("\n  apple\n\t    manzana"));
}

// A stored size beyond what a screen shows (a damaged preference or style table) is laid out
// within 4 to 200 points; the runs and their table keep the size they hold.
TEST(StyleApply, SizesAreShownWithinWhatAScreenCanShow)
{
    struct Case {
        // 200 and 201, and 4 and 3, lie on either side of the limits. 32767 is the largest size
        // that the table's signed 16-bit field holds.
        int stored;
        int shown;
    } cases[] = {{8000, 200}, {32767, 200}, {201, 200}, {200, 200}, {16, 16}, {4, 4}, {3, 4}, {1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("apple"));
        CStyleRun r = run(0, 5);
        r.TextSize = c.stored;
        const CStyleData d = data({r});
        d.applyTo(doc);
        // One run covers the whole text, so the first fragment of the first block carries its
        // format.
        const QTextCharFormat format = doc.begin().begin().fragment().charFormat();
        EXPECT_EQ(format.property(QTextFormat::FontPixelSize).toInt(), c.shown);
        // The table is made after applyTo, which shows that the limits affect the document only
        // and not the run.
        const QByteArray table = d.BinaryData();
        EXPECT_EQ(CStyleData::fromBinaryData(table, 5).StyleRun[0].TextSize, c.stored);
    }
}

} // namespace
