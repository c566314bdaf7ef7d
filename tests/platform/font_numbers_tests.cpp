// Font family numbers: stable, 16-bit, and the way back gives the same family name.
#include "platform/FontNumbers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextCharFormat>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(FontNumbers, EveryInstalledAndKnownFamilyRoundTrips)
{
    QStringList names = QFontDatabase::families() + platform::knownFontFamilies();
    QSet<QString> folded;
    QSet<std::int16_t> numbers;
    for (const QString& name : names) {
        const std::int16_t n = platform::GetFNum(name);
        EXPECT_GE(n, 1024) << name.toStdString();
        EXPECT_EQ(platform::fontFamilyName(n).compare(name, Qt::CaseInsensitive), 0)
            << name.toStdString();
        folded.insert(name.toCaseFolded());
        numbers.insert(n);
    }
    EXPECT_EQ(numbers.size(), folded.size()) << "two families share a number";
}

TEST(FontNumbers, NamesCompareWithoutCaseAndKeepTheirSpelling)
{
    const std::int16_t n = platform::GetFNum(QStringLiteral("Baskerville"));
    EXPECT_EQ(platform::GetFNum(QStringLiteral("BASKERVILLE")), n);
    EXPECT_EQ(platform::fontFamilyName(n), QStringLiteral("Baskerville"));
}

TEST(FontNumbers, NumbersAreTheSameInEveryBuild)
{
    // Stored style tables carry these numbers: the derivation must not change.
    EXPECT_EQ(platform::GetFNum(QStringLiteral("Baskerville")), 30343);
}

// A book face that is not installed draws in an installed serif, not in the fallback's sans; the
// name itself is kept.
TEST(BookFonts, AMissingFamilyDrawsInAnInstalledSerifAndAnInstalledOneInItself)
{
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.contains("Baskerville", Qt::CaseInsensitive));
    ASSERT_TRUE(installed.contains("DejaVu Serif"));
    const QStringList urw{"C059", "P052", "Nimbus Roman"};
    QString expected = "DejaVu Serif";
    for (const QString& face : urw)
        if (installed.contains(face)) {
            expected = face;
            break;
        }
    for (const QString& missing : {QString("Baskerville"), QString("baskerville"), QString("Not A Font At All")}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_EQ(platform::bookFontFamily(missing), expected);
        QFont font(missing);
        EXPECT_EQ(font.family(), missing);
        EXPECT_EQ(QFontInfo(font).family(), expected);
        // Text formats, as the results use them, draw with it too.
        QTextCharFormat format;
        format.setFontFamilies({missing});
        EXPECT_EQ(QFontInfo(format.font()).family(), expected);
    }
    EXPECT_EQ(platform::bookFontFamily("DejaVu Sans Mono"), "DejaVu Sans Mono");
    EXPECT_EQ(platform::bookFontFamily("dejavu sans"), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(QFont("DejaVu Sans")).family(), "DejaVu Sans");
    EXPECT_EQ(platform::bookFontFamily(""), "");
}

TEST(FontNumbers, UnknownNamesAndNumbers)
{
    EXPECT_EQ(platform::GetFNum(QString()), 0);
    EXPECT_TRUE(platform::fontFamilyName(0).isEmpty());
    EXPECT_TRUE(platform::fontFamilyName(5).isEmpty());
    // A name that is neither installed nor known is registered at first use.
    const QString name = QStringLiteral("No Such Family Quorvel");
    const std::int16_t n = platform::GetFNum(name);
    EXPECT_EQ(platform::GetFNum(name), n);
    EXPECT_EQ(platform::fontFamilyName(n), name);
}

} // namespace
