// The preferences file's byte layout: the two reference files, sections carried over, type
// tags, and what the reader refuses.
#include "core/QuorvelPrefs.h"
#include "platform/Exceptions.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file holding only the section "684" with "LastPanel" = 2.
const QByteArray kExample1 = QByteArray::fromHex("09C41637470516E656C6" "0200000002" "03638343" "0000000F");
// A section "683" with "update510" = True, then "684" with "LastPanel" = 2.
const QByteArray kExample2 = QByteArray::fromHex("095707461647565313030B01"
                                                 "09C41637470516E656C60200000002"
                                                 "036383330000000C036383430000001B");

QByteArray be32(qint32 v)
{
    return QByteArray::fromHex(QByteArray::number(quint32(v), 16).rightJustified(8, '0'));
}

// A file of one section "684" holding the given entry bytes.
QByteArray oneSection(const QByteArray& entries)
{
    return entries + QByteArray::fromHex("03638343") + be32(qint32(entries.size()));
}

// The file form of a text: each byte's 4-bit halves swapped.
QByteArray scrambled(const QByteArray& text)
{
    QByteArray out = text;
    for (auto& c : out)
        c = char(quint8((quint8(c) << 4) | (quint8(c) >> 4)));
    return out;
}

class PrefsFileTest : public ::testing::Test {
protected:
    QByteArray bytes() const { return testsupport::readFile(file.path()); }
    void put(const QByteArray& b) const { testsupport::writeFile(file.path(), b); }
    QStringList folderEntries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
    FolderItem file{dir.filePath("Preferences")};
};

TEST_F(PrefsFileTest, ReferenceFilesComeOutByteForByte)
{
    ASSERT_EQ(kExample1.size(), 23);
    ASSERT_EQ(kExample2.size(), 43);
    {
        QuorvelPrefs prefs(file, "684");
        EXPECT_TRUE(prefs.isEmpty());
        prefs.setValue("LastPanel", 2);
        prefs.writeToFile();
        EXPECT_FALSE(prefs.changed());
    }
    EXPECT_EQ(bytes(), kExample1);
    EXPECT_EQ(folderEntries(), QStringList{"Preferences"}); // no temporary file is left

    // Into the file that holds only section 683 (the first 12 bytes of the second example and
    // its index record), the new section goes after it.
    put(kExample2.left(12) + QByteArray::fromHex("036383330000000C"));
    {
        QuorvelPrefs prefs(file, "684");
        EXPECT_TRUE(prefs.isEmpty());
        prefs.setValue("LastPanel", 2);
        prefs.writeToFile();
    }
    EXPECT_EQ(bytes(), kExample2);
}

TEST_F(PrefsFileTest, ReadsTheReferenceFiles)
{
    put(kExample2);
    QuorvelPrefs p684(file, "684");
    EXPECT_EQ(p684.getIntValue("LastPanel"), 2);
    EXPECT_FALSE(p684.getBoolValue("update510"));
    EXPECT_FALSE(p684.changed());
    QuorvelPrefs p683(file, "683");
    EXPECT_TRUE(p683.getBoolValue("update510"));
    EXPECT_EQ(p683.getIntValue("LastPanel"), 0);
    QuorvelPrefs other(file, "700");
    EXPECT_TRUE(other.isEmpty()); // no section of this version: empty, no error
}

TEST_F(PrefsFileTest, RewritingAnEarlierSectionMovesTheLaterOnes)
{
    put(kExample2);
    {
        QuorvelPrefs p683(file, "683");
        p683.setValue("PageSetupSettings", "a longer value");
        p683.writeToFile();
    }
    const QByteArray after = bytes();
    const QByteArray section684 = kExample2.mid(12, 15);
    const qsizetype newEnd683 = after.indexOf(section684);
    ASSERT_GT(newEnd683, 12);
    // Index: "683" at its new end, "684" moved by the size difference; the 684 bytes unchanged.
    EXPECT_EQ(after.mid(newEnd683 + 15), QByteArray::fromHex("03638333") + be32(qint32(newEnd683)) +
                                             QByteArray::fromHex("03638343") + be32(qint32(newEnd683 + 15)));
    QuorvelPrefs p684(file, "684");
    EXPECT_EQ(p684.getIntValue("LastPanel"), 2);
    QuorvelPrefs p683(file, "683");
    EXPECT_EQ(p683.getStrValue("PageSetupSettings"), "a longer value");
    EXPECT_TRUE(p683.getBoolValue("update510"));
}

TEST_F(PrefsFileTest, TypeTagsAndValueBytes)
{
    {
        QuorvelPrefs prefs(file, "684");
        auto ids = std::make_shared<PrefsIntArray>();
        ids->arr = {3, 7};
        prefs.setValue("a", 1);
        prefs.setValue("b", std::make_shared<Date>(Date::fromTotalSeconds(1.5)));
        prefs.setValue("c", ids);
        prefs.setValue("d", std::make_shared<PrefsIntArray>());
        prefs.setValue("e", 0.25);
        prefs.setValue("f", "abc");
        prefs.setValue("g", false);
        prefs.setValue("h", PrefsValue()); // a value of no type is not written
        prefs.writeToFile();
    }
    const QByteArray expected = QByteArray::fromHex(
        "0116" "02" "00000001"
        "0126" "07" "3FF8000000000000"
        "0136" "14" "00000001" "00000003" "00000007"
        "0146" "14" "FFFFFFFF"
        "0156" "05" "3FD0000000000000"
        "0166" "08" "0003" "162636"
        "0176" "0B" "00"
        "03638343" "0000003F");
    EXPECT_EQ(bytes(), expected);

    QuorvelPrefs back(file, "684");
    EXPECT_EQ(back.getIntValue("a"), 1);
    EXPECT_EQ(back.getDateValue("b")->totalSeconds(), 1.5);
    EXPECT_EQ(back.getIntArrValue("c")->arr, (std::vector<qint32>{3, 7}));
    EXPECT_TRUE(back.getIntArrValue("d")->arr.empty());
    EXPECT_EQ(back.getVariantValue("d").type(), PrefsValue::Type::IntArray);
    EXPECT_EQ(back.getDblValue("e"), 0.25);
    EXPECT_EQ(back.getStrValue("f"), "abc");
    EXPECT_EQ(back.getVariantValue("g"), PrefsValue(false));
    EXPECT_EQ(back.getVariantValue("h"), PrefsValue(QString(""))); // was never written
}

TEST_F(PrefsFileTest, TextsComeBackExactly)
{
    const QString key = QString::fromUtf8("Clé MixedCase ñ 😀");
    const QString value = QString::fromUtf8("Señor \"Baskerville\" \t\r\n") + QString(500, QChar(0x4E2D));
    {
        QuorvelPrefs prefs(file, "Ver684x");
        prefs.setValue(key, value);
        prefs.setValue("MainWDTextFont", "");
        prefs.setValue("min", std::numeric_limits<qint32>::min());
        prefs.setValue("neg", -1.0e300);
        prefs.writeToFile();
    }
    QuorvelPrefs back(file, "ver684X"); // the section name is found without regard to case
    EXPECT_EQ(back.getStrValue(key), value);
    EXPECT_EQ(back.getVariantValue("MainWDTextFont"), PrefsValue(QString("")));
    EXPECT_EQ(back.getIntValue("min"), std::numeric_limits<qint32>::min());
    EXPECT_EQ(back.getDblValue("neg"), -1.0e300);
    EXPECT_EQ(back.getStrValue(key.toLower()), ""); // keys keep their case
    back.setValue("x", 1);
    back.writeToFile();
    EXPECT_TRUE(bytes().contains(char(7) + scrambled("Ver684x"))); // the section keeps its name
    QuorvelPrefs again(file, "Ver684x");
    EXPECT_EQ(again.getIntValue("x"), 1);
}

TEST_F(PrefsFileTest, ReaderRefusesFilesThatAreNotPreferencesFiles)
{
    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"7 bytes", QByteArray::fromHex("00000000000003")},
        {"4 bytes", QByteArray::fromHex("00000003")},
        {"index start 2", QByteArray::fromHex("0000000000000000000002")},
        {"index start above length - 5", QByteArray::fromHex("0000000000000000000007")},
        {"negative index start", QByteArray::fromHex("00000000000000FFFFFFFF")},
        {"tag 9", oneSection(QByteArray::fromHex("01160900"))},
    };
    for (const auto& [name, b] : refused) {
        SCOPED_TRACE(name);
        put(b);
        EXPECT_THROW(QuorvelPrefs(file, "684"), UnsupportedFormatException);
    }
    // Files from which no index start can be read, and files that break off, load empty.
    const std::vector<std::pair<const char*, QByteArray>> empty = {
        {"no bytes", QByteArray()},
        {"3 bytes", QByteArray::fromHex("000003")},
        {"string longer than the file", oneSection(QByteArray::fromHex("011608" "0020"))},
        {"negative string length", oneSection(QByteArray::fromHex("011608" "FFFF"))},
        {"huge array bound", oneSection(QByteArray::fromHex("011614" "7FFFFFFE"))},
        {"array bound below -1", oneSection(QByteArray::fromHex("011614" "FFFFFFF0"))},
        {"index record breaks off", QByteArray::fromHex("01160B01" "09") + be32(4)},
        {"good entry, then a broken one", oneSection(QByteArray::fromHex("0116" "0B01" "0126" "08" "0040"))},
    };
    for (const auto& [name, b] : empty) {
        SCOPED_TRACE(name);
        put(b);
        QuorvelPrefs prefs(file, "684");
        EXPECT_TRUE(prefs.isEmpty());
    }
    // A folder, or a file that cannot be read, gives an empty store too.
    EXPECT_TRUE(QuorvelPrefs(FolderItem(dir.path()), "684").isEmpty());
}

} // namespace
