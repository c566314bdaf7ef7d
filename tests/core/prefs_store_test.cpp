// The preferences store in memory and its writes: getters and their defaults, shared objects,
// the changed flag, the destructor, the second constructor, atomic replacement.
#include "core/QuorvelPrefs.h"
#include "platform/Exceptions.h"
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

TEST_F(PrefsStoreTest, FailedWritesLeaveTheOldFile)
{
    QuorvelPrefs prefs(file, "684");
    prefs.setValue("LastPanel", 2);
    prefs.writeToFile();
    const QByteArray good = testsupport::readFile(file.path());

    for (const auto& [key, value] : std::vector<std::pair<QString, PrefsValue>>{
             {QString(256, 'k'), PrefsValue(1)},
             {"PageSetupSettings", PrefsValue(QString(32768, 'x'))},
             {"PageSetupSettings", PrefsValue(QString(16384, QChar(0xE9)))}}) { // 32,768 UTF-8 bytes
        prefs.setValue(key, value);
        EXPECT_THROW(prefs.writeToFile(), OutOfBoundsException);
        EXPECT_TRUE(prefs.changed());
        EXPECT_EQ(testsupport::readFile(file.path()), good);
        EXPECT_EQ(folderEntries(), QStringList{"Preferences"}); // the temporary file is gone
        prefs.removeValue(key);
    }
    // The longest key and text that fit.
    prefs.setValue(QString(255, 'k'), QString(32767, 'x'));
    prefs.writeToFile();
    EXPECT_EQ(QuorvelPrefs(file, "684").getStrValue(QString(255, 'k')).size(), 32767);

    QuorvelPrefs nowhere(FolderItem(dir.filePath("missing/Preferences")), "684");
    nowhere.setValue("a", 1);
    EXPECT_THROW(nowhere.writeToFile(), IOException);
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
