// The preferences store in memory and its writes: getters and their defaults, shared objects,
// the changed flag, the destructor, the second constructor, atomic replacement.
#include "core/QuorvelPrefs.h"
#include "platform/Exceptions.h"
#include "platform/Seams.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PrefsStoreTest : public ::testing::Test {
protected:
    QStringList folderEntries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
    FolderItem file{dir.filePath("Preferences")};
};

TEST_F(PrefsStoreTest, MissingFileGivesAnEmptyStoreWithDefaults)
{
    QuorvelPrefs prefs(file, "684");
    EXPECT_TRUE(prefs.isEmpty());
    EXPECT_FALSE(prefs.changed());
    EXPECT_EQ(prefs.version(), "684");
    EXPECT_EQ(prefs.defaultEncoding(), platform::TextEncoding::UTF8);
    EXPECT_EQ(prefs.getIntValue("WINleft"), 0);
    EXPECT_EQ(prefs.getStrValue("MainWDTextFont"), "");
    EXPECT_FALSE(prefs.getBoolValue("WINshowAbbr"));
    EXPECT_EQ(prefs.getDblValue("VOICErate"), 0.0);
    EXPECT_EQ(prefs.getVariantValue("x"), PrefsValue(QString("")));
    const double now = Date().totalSeconds();
    EXPECT_NEAR(prefs.getDateValue("LastUpdateCheck")->totalSeconds(), now, 5);
    EXPECT_TRUE(prefs.isEmpty()); // the getters store nothing
    EXPECT_FALSE(prefs.changed());
}

TEST_F(PrefsStoreTest, GettersConvert)
{
    QuorvelPrefs prefs(file, "684");
    prefs.setValue("MainWDTextSize", 16);
    prefs.setValue("VOICErate", 200);
    prefs.setValue("neg", -42);
    prefs.setValue("rate", 180.75);
    prefs.setValue("text", "12");
    prefs.setValue("word", "Baskerville");
    prefs.setValue("flag", true);
    prefs.setValue("date", std::make_shared<Date>(Date::fromTotalSeconds(0)));
    prefs.setValue("ids", std::make_shared<PrefsIntArray>());
    EXPECT_TRUE(prefs.changed());

    EXPECT_EQ(prefs.getStrValue("MainWDTextSize"), "16");
    EXPECT_EQ(prefs.getIntValue("MainWDTextSize"), 16);
    EXPECT_EQ(prefs.getDblValue("VOICErate"), 200.0);
    EXPECT_EQ(prefs.getStrValue("neg"), "-42");
    EXPECT_EQ(prefs.getIntValue("rate"), 180);
    EXPECT_EQ(prefs.getIntValue("text"), 12);
    EXPECT_EQ(prefs.getIntValue("word"), 0); // does not convert: the default
    EXPECT_EQ(prefs.getDblValue("word"), 0.0);
    EXPECT_FALSE(prefs.getBoolValue("word"));
    EXPECT_TRUE(prefs.getBoolValue("flag"));
    EXPECT_EQ(prefs.getStrValue("date"), "");
    EXPECT_EQ(prefs.getIntValue("ids"), 0);
    EXPECT_TRUE(prefs.getIntArrValue("date")->arr.empty());
    EXPECT_NEAR(prefs.getDateValue("ids")->totalSeconds(), Date().totalSeconds(), 5);
}

TEST_F(PrefsStoreTest, DatesAndArraysAreTheStoredObjects)
{
    QuorvelPrefs prefs(file, "684");
    auto ids = std::make_shared<PrefsIntArray>();
    auto when = std::make_shared<Date>(Date::fromTotalSeconds(0));
    prefs.setValue("selectedDictionaries", ids);
    prefs.setValue("LastUpdateCheck", when);
    prefs.writeToFile();
    EXPECT_FALSE(prefs.changed());

    EXPECT_EQ(prefs.getIntArrValue("selectedDictionaries"), ids);
    EXPECT_EQ(prefs.getDateValue("LastUpdateCheck"), when);
    prefs.getIntArrValue("selectedDictionaries")->arr.push_back(5); // changed in place
    EXPECT_EQ(prefs.getIntArrValue("selectedDictionaries")->arr, std::vector<qint32>{5});
    EXPECT_FALSE(prefs.changed());
    prefs.writeToFile(); // every write carries the current contents
    EXPECT_EQ(QuorvelPrefs(file, "684").getIntArrValue("selectedDictionaries")->arr, std::vector<qint32>{5});

    // A key never stored gives a new empty array at every call, and stores none.
    auto a = prefs.getIntArrValue("missing"), b = prefs.getIntArrValue("missing");
    EXPECT_NE(a, b);
    a->arr.push_back(1);
    EXPECT_TRUE(prefs.getIntArrValue("missing")->arr.empty());

    auto copy = ids->clone();
    EXPECT_NE(copy, ids);
    EXPECT_EQ(copy->arr, ids->arr);
}

TEST_F(PrefsStoreTest, RemoveValues)
{
    QuorvelPrefs prefs(file, "684");
    prefs.setValue("a", 1);
    prefs.setValue("b", 2);
    prefs.writeToFile();
    prefs.removeValue("a");
    EXPECT_TRUE(prefs.changed());
    EXPECT_EQ(prefs.getIntValue("a"), 0);
    prefs.writeToFile();
    prefs.removeValue("not there");
    EXPECT_TRUE(prefs.changed());
    prefs.removeAllValues();
    EXPECT_TRUE(prefs.isEmpty());
    EXPECT_TRUE(prefs.changed());
}

TEST_F(PrefsStoreTest, WriteRewritesEvenWhenUnchanged)
{
    QuorvelPrefs prefs(file, "684");
    prefs.setValue("LastPanel", 2);
    prefs.writeToFile();
    const QByteArray good = testsupport::readFile(file.path());
    testsupport::writeFile(file.path(), "spoiled");
    prefs.writeToFile();
    EXPECT_EQ(testsupport::readFile(file.path()), good);
}

TEST_F(PrefsStoreTest, DestructorWritesOnlyWhenChanged)
{
    {
        QuorvelPrefs prefs(file, "684");
        prefs.setValue("LastPanel", 1);
    }
    EXPECT_EQ(QuorvelPrefs(file, "684").getIntValue("LastPanel"), 1);
    file.deleteItem();
    {
        QuorvelPrefs prefs(file, "684");
        prefs.setValue("LastPanel", 1);
        prefs.writeToFile();
        file.deleteItem();
    } // unchanged since the write: nothing written
    EXPECT_FALSE(file.exists());
    {
        QuorvelPrefs prefs(FolderItem(dir.filePath("no/such/folder/Preferences")), "684");
        prefs.setValue("x", 1);
    } // the write fails; the destructor drops the failure
}

TEST_F(PrefsStoreTest, SecondConstructorTakesOverAnOlderSection)
{
    {
        QuorvelPrefs old(file, "683");
        old.setValue("MainWDTextFont", "Palatino");
        old.writeToFile();
    }
    {
        QuorvelPrefs prefs(file, "684", "683");
        EXPECT_EQ(prefs.version(), "684");
        EXPECT_EQ(prefs.getStrValue("MainWDTextFont"), "Palatino");
        EXPECT_FALSE(prefs.changed());
        prefs.setValue("MainWDTextFont", "Baskerville");
        prefs.writeToFile();
    }
    EXPECT_EQ(QuorvelPrefs(file, "684").getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_EQ(QuorvelPrefs(file, "683").getStrValue("MainWDTextFont"), "Palatino"); // the old section stays
    // A store that has its own section ignores the old one; with neither, it stays empty.
    EXPECT_EQ(QuorvelPrefs(file, "684", "683").getStrValue("MainWDTextFont"), "Baskerville");
    EXPECT_TRUE(QuorvelPrefs(file, "900", "800").isEmpty());
}

TEST_F(PrefsStoreTest, AValueTheFileCannotHoldIsLeftOutAndNamedAndTheRestIsWritten)
{
    QStringList console;
    const auto previous = platform::setConsoleHook([&](const QString& line) { console << line; });
    QuorvelPrefs prefs(file, "684");
    prefs.setValue("LastPanel", 2);
    const QString longKey(256, 'k');
    prefs.setValue(longKey, 1);
    prefs.setValue("PageSetupSettings", QString(32768, 'x'));
    prefs.setValue("PrinterName", QString(16384, QChar(0xE9))); // 32,768 UTF-8 bytes
    prefs.writeToFile();
    EXPECT_FALSE(prefs.changed());
    EXPECT_EQ(folderEntries(), QStringList{"Preferences"}); // no temporary file is left
    {
        QuorvelPrefs back(file, "684");
        EXPECT_EQ(back.getIntValue("LastPanel"), 2);
        EXPECT_EQ(back.getVariantValue(longKey), PrefsValue(QString("")));
        EXPECT_EQ(back.getVariantValue("PageSetupSettings"), PrefsValue(QString("")));
        EXPECT_EQ(back.getVariantValue("PrinterName"), PrefsValue(QString("")));
    }
    ASSERT_EQ(console.size(), 3) << console.join("\n").toStdString();
    EXPECT_TRUE(console.filter(longKey).size() == 1);
    EXPECT_TRUE(console.filter("\"PageSetupSettings\"").size() == 1);
    EXPECT_TRUE(console.filter("\"PrinterName\"").size() == 1);
    // The store keeps them in memory; the next write says so again and saves the rest again.
    EXPECT_EQ(prefs.getIntValue(longKey), 1);
    prefs.setValue("LastPanel", 1);
    prefs.writeToFile();
    EXPECT_EQ(QuorvelPrefs(file, "684").getIntValue("LastPanel"), 1);
    EXPECT_EQ(console.size(), 6);
    platform::setConsoleHook(previous);

    // The longest key and text that fit.
    prefs.removeAllValues();
    prefs.setValue(QString(255, 'k'), QString(32767, 'x'));
    prefs.writeToFile();
    EXPECT_EQ(QuorvelPrefs(file, "684").getStrValue(QString(255, 'k')).size(), 32767);

    QuorvelPrefs nowhere(FolderItem(dir.filePath("missing/Preferences")), "684");
    nowhere.setValue("a", 1);
    EXPECT_THROW(nowhere.writeToFile(), IOException);
}

// A key of bytes that are not UTF-8 (another program's, or damage) reads back as a longer text
// (each bad byte becomes U+FFFD, three bytes); once over 255 bytes it cannot be written again.
// It alone is left out: the values beside it are written, now and at every later write.
TEST_F(PrefsStoreTest, AKeyOfInvalidUtf8NoLongerStopsEveryWrite)
{
    const auto swap = [](QByteArray bytes) {
        for (char& c : bytes)
            c = char(quint8((quint8(c) << 4) | (quint8(c) >> 4)));
        return bytes;
    };
    const QByteArray badKey(100, '\xff');
    QByteArray section;
    section += char(badKey.size()) + swap(badKey) + char(2) + QByteArray("\0\0\0\7", 4);
    section += char(9) + swap("LastPanel") + char(2) + QByteArray("\0\0\0\2", 4);
    QByteArray bytes = section;
    bytes += char(3) + swap("684");
    bytes += QByteArray(3, '\0') + char(section.size()); // its end, the index start
    testsupport::writeFile(file.path(), bytes);

    QStringList console;
    const auto previous = platform::setConsoleHook([&](const QString& line) { console << line; });
    {
        QuorvelPrefs prefs(file, "684");
        ASSERT_EQ(prefs.getIntValue("LastPanel"), 2);
        prefs.setValue("WINleft", 40);
        prefs.writeToFile();
    }
    platform::setConsoleHook(previous);
    QuorvelPrefs back(file, "684");
    EXPECT_EQ(back.getIntValue("LastPanel"), 2);
    EXPECT_EQ(back.getIntValue("WINleft"), 40);
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console[0].contains(QString(100, QChar(0xFFFD)))) << console[0].toStdString();
}

// A write killed between its new file and the rename leaves ".Preferences.XXXXXX" beside the
// file; the next start removes such files, and nothing else.
TEST_F(PrefsStoreTest, LeftoversOfKilledWritesAreRemovedAtStart)
{
    {
        QuorvelPrefs prefs(file, "684");
        prefs.setValue("LastPanel", 2);
        prefs.writeToFile();
    }
    const QStringList leftovers = {".Preferences.aB3dE9", ".Preferences.000000"};
    const QStringList kept = {".Preferences.tooLong1", ".Preferences.short", "Preferences.aB3dE9",
                              ".Other.aB3dE9", ".Preferences.aB3dE9.x"};
    for (const QString& name : leftovers + kept)
        testsupport::writeFile(dir.filePath(name), "half a write");
    QuorvelPrefs prefs(file, "684");
    EXPECT_EQ(prefs.getIntValue("LastPanel"), 2);
    QStringList expected = kept;
    expected << "Preferences";
    expected.sort();
    QStringList now = folderEntries();
    now.sort();
    EXPECT_EQ(now, expected);
}

TEST_F(PrefsStoreTest, LockedFileIsReplacedAndNotLockedAfter)
{
    QuorvelPrefs prefs(file, "684");
    prefs.setValue("LastPanel", 1);
    prefs.writeToFile();
    file.setLocked(true);
    prefs.setValue("LastPanel", 2);
    prefs.writeToFile();
    EXPECT_FALSE(file.locked());
    EXPECT_EQ(QuorvelPrefs(file, "684").getIntValue("LastPanel"), 2);
}

TEST_F(PrefsStoreTest, WritingOverADamagedFileKeepsOnlyThisSection)
{
    // An index whose end offsets do not add up is not trusted: nothing of it is copied.
    const std::vector<QByteArray> damaged = {
        "not a preferences file at all",
        QByteArray::fromHex("0116" "0B01" "03638333" "7FFFFFF0" "03638343" "00000004"), // offset past the index
        QByteArray::fromHex("0116" "0B01" "03638333" "00000004" "03638343" "00000000"), // falls back
        QByteArray::fromHex("0116" "0B01" "FF638333" "00000004"),                      // record breaks off
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        if (file.exists())
            file.deleteItem();
        QuorvelPrefs onto(file, "684");
        testsupport::writeFile(file.path(), bytes); // damaged after the store was made
        onto.setValue("LastPanel", 2);
        onto.writeToFile();
        EXPECT_EQ(testsupport::readFile(file.path()), QByteArray::fromHex("09C41637470516E656C6" "0200000002" "03638343" "0000000F"));
    }
}

TEST_F(PrefsStoreTest, OtherSectionsAreCarriedOverByteForByte)
{
    // Another section with a name and text that are not valid UTF-8.
    const QByteArray foreignName = QByteArray::fromHex("02FFFE");
    const QByteArray foreign = QByteArray::fromHex("02FF0F" "08" "0002" "FFC0");
    testsupport::writeFile(file.path(), foreign + foreignName + QByteArray::fromHex("00000008"));
    {
        QuorvelPrefs prefs(file, "684");
        EXPECT_TRUE(prefs.isEmpty());
        prefs.setValue("LastPanel", 2);
        prefs.writeToFile();
    }
    const QByteArray after = testsupport::readFile(file.path());
    EXPECT_EQ(after.left(8), foreign);
    EXPECT_EQ(after.mid(23, 3), foreignName);
    EXPECT_EQ(QuorvelPrefs(file, "684").getIntValue("LastPanel"), 2);
}

} // namespace
