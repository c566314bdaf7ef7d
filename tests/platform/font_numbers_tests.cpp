// Font family numbers: stable, 16-bit, and the way back gives the same family name.
#include "platform/FontNumbers.h"

#include <QFontDatabase>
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
