// Dates (epoch, fields, carry-over) and the two text encodings.
#include "platform/Date.h"
#include "platform/Encodings.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(DateTest, EpochIsFarInThePast)
{
    const Date never = Date::fromTotalSeconds(0);
    EXPECT_EQ(never.toQDateTime().toUTC(), QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_GT(Date().totalSeconds(), 3.7e9); // now: after 2021
    EXPECT_LT(never.totalSeconds(), Date().totalSeconds());
}

TEST(DateTest, FieldsAndTotalSeconds)
{
    const Date d(2007, 3, 5, 8, 4, 9);
    EXPECT_EQ(d.year(), 2007);
    EXPECT_EQ(d.month(), 3);
    EXPECT_EQ(d.day(), 5);
    EXPECT_EQ(d.hour(), 8);
    EXPECT_EQ(d.minute(), 4);
    EXPECT_EQ(d.second(), 9);
    EXPECT_EQ(Date::fromTotalSeconds(d.totalSeconds()), d);
    EXPECT_EQ(Date(2007, 1, 2).totalSeconds() - Date(2007, 1, 1).totalSeconds(), 86400);

    Date f = Date::fromTotalSeconds(d.totalSeconds() + 0.75); // fractions are kept
    EXPECT_EQ(f.second(), 9);
    EXPECT_DOUBLE_EQ(f.totalSeconds() - d.totalSeconds(), 0.75);

    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_LE(std::abs(Date().toQDateTime().secsTo(now)), 2);
}

TEST(DateTest, FieldsCarryOver)
{
    struct Case {
        Date date;
        int y, mo, d, h, mi, s;
    };
    Date setters(2020, 1, 31, 10, 0, 0);
    setters.setMonth(2); // 31 February 2020 is 2 March
    const std::vector<Case> cases = {
        {Date(2006, 13, 1), 2007, 1, 1, 0, 0, 0},
        {Date(2007, 1, 1, 0, 0, -1), 2006, 12, 31, 23, 59, 59},
        {Date(2007, 1, 1, 25, 61, 0), 2007, 1, 2, 2, 1, 0},
        {Date(2007, 3, 0), 2007, 2, 28, 0, 0, 0},
        {setters, 2020, 3, 2, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toQDateTime().toString().toStdString());
        EXPECT_EQ(c.date.year(), c.y);
        EXPECT_EQ(c.date.month(), c.mo);
        EXPECT_EQ(c.date.day(), c.d);
        EXPECT_EQ(c.date.hour(), c.h);
        EXPECT_EQ(c.date.minute(), c.mi);
        EXPECT_EQ(c.date.second(), c.s);
    }
}

TEST(EncodingsTest, Windows1252BothWays)
{
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {"plain", "plain"},
        {QString::fromUtf8("€‚ƒŠŒŽ‘’“”•–—˜™šœžŸ"), QByteArray::fromHex("8082838a8c8e9192939495969798999a9c9e9f")},
        {QString::fromUtf8("Acrónimos ñ ÿ ß ¡"), QByteArray("Acr\xf3nimos \xf1 \xff \xdf \xa1")},
        {QString::fromUtf8("ā"), "?"},                          // outside the set
        {QString::fromUtf8("a😀b"), "a?b"},                     // a surrogate pair is one character
        {QString(QChar(0xD800)) + "x", "?x"},                  // a lone surrogate
        {QString(QChar(0x81)), "\x81"},                         // undefined byte: its C1 control
        {QString(QChar(0x80)), "?"},                            // U+0080 is not the byte 80 (that is €)
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(platform::toWindows1252(text), bytes);
        EXPECT_EQ(platform::encode(text, platform::TextEncoding::Windows1252), bytes);
    }
    EXPECT_EQ(platform::fromWindows1252(QByteArray("\x80\xe9", 2)), QString::fromUtf8("€é"));
}

TEST(EncodingsTest, EveryByteIsOneCharacterAndComesBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = platform::fromWindows1252(all);
    EXPECT_EQ(text.size(), 256); // byte offsets are character offsets
    EXPECT_EQ(platform::toWindows1252(text), all);
    EXPECT_EQ(platform::decode(all, platform::TextEncoding::Windows1252), text);
}

TEST(EncodingsTest, BestFitForShowingText)
{
    const struct {
        const char* utf8;
        QByteArray shown;
    } cases[] = {
        {"apple\u2010tree", "apple-tree"},
        {"\u2011\u2012\u2015\u2212", "--\x97-"},
        {"\u201B\u201F\u2032\u2033", "\x91\x93'\""},
        {"a\u2009b\u202Fc\u3000d", "a b\xA0" "c d"},
        {"\uFB01\uFB02\uFB03", "fiflffi"},
        {"\u0141\u00F3d\u017A \u0101", "L\xF3" "dz a"},
        {"cafe\u0301 nin\u0303o", "caf\xE9 ni\xF1o"},
        {"zero\u200Bwidth", "zerowidth"},
        {"snow\u2603man \U0001F600", "snow?man ?"},
        {"plain text \xC3\xA9\xE2\x82\xAC", "plain text \xE9\x80"},
        // A letter of the set with a mark it has no letter for, and the C1 controls.
        {"\u00E9\u0301 \u00F1\u0323x", "e n" "x"},
        {"\u0080\u009D\u00A0", "?\x9D\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::toWindows1252BestFit(QString::fromUtf8(c.utf8)), c.shown);
    }

    // Offsets: each character's first byte; inside a unit converted whole, the unit's end.
    std::vector<int> offsets;
    const QString text = QString::fromUtf8("\uFB01e\u0301\U0001F600x");
    EXPECT_EQ(platform::toWindows1252BestFit(text, &offsets), QByteArray("fi\xE9?x"));
    EXPECT_EQ(offsets, (std::vector<int>{0, 2, 3, 3, 4, 4, 5}));

    // Appended to bytes already there, offsets count from where they ended; a vector left from a
    // longer text is taken to this one's size.
    QByteArray out("ab");
    std::vector<int> reused(20, 99);
    platform::appendWindows1252BestFit(text, out, &reused);
    EXPECT_EQ(out, QByteArray("abfi\xE9?x"));
    EXPECT_EQ(reused, offsets);
}

TEST(EncodingsTest, Utf8)
{
    EXPECT_EQ(platform::toUtf8(QString::fromUtf8("año")), QByteArray("a\xc3\xb1o"));
    EXPECT_EQ(platform::fromUtf8(QByteArray("a\xc3\xb1o")), QString::fromUtf8("año"));
    const QString bad = platform::fromUtf8(QByteArray("a\xff", 2));
    EXPECT_EQ(bad, QString("a") + QChar(0xFFFD));
    EXPECT_EQ(platform::decode("x", platform::TextEncoding::UTF8), "x");
}

} // namespace
