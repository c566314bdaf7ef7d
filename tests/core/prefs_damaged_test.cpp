// Damaged preferences files: every prefix and every one-byte change of the reference files and
// random bytes (fixed seed). Each file either loads, loads empty, or is refused with
// UnsupportedFormatException; none is read out of bounds (run under AddressSanitizer). Writing
// over any of them leaves a valid file that holds exactly the store's values.
#include "core/QuorvelPrefs.h"
#include "platform/Exceptions.h"
#include "common/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// The same bytes as the reference files in prefs_file_test.cpp: section "684" alone, and section
// "683" followed by "684".
const QByteArray kExample1 = QByteArray::fromHex("09C41637470516E656C6" "0200000002" "03638343" "0000000F");
const QByteArray kExample2 = QByteArray::fromHex("095707461647565313030B01"
                                                 "09C41637470516E656C60200000002"
                                                 "036383330000000C036383430000001B");

enum class Outcome { Loaded, Empty, Refused };

class DamagedPrefsTest : public ::testing::Test {
protected:
    // Loads the bytes as section 684 and 683; then writes a store over them and reads it back.
    Outcome check(const QByteArray& bytes)
    {
        // Covers both sections, with the later one overriding: a file that loads for "684" but is
        // refused for "683" counts as Refused. Empty remains if neither section loaded anything or
        // was refused.
        Outcome outcome = Outcome::Empty;
        for (const char* section : {"684", "683"}) {
            testsupport::writeFile(file.path(), bytes);
            try {
                // The constructor reads the file, so a refusal comes from here. Any other
                // exception leaves check and fails the test.
                QuorvelPrefs prefs(file, section);
                if (!prefs.isEmpty())
                    outcome = Outcome::Loaded;
                // The results are dropped on purpose. The calls have to cope with a missing key or
                // a value of another type without throwing.
                for (const char* key : {"LastPanel", "update510", "x"}) { // every getter on whatever loaded
                    prefs.getIntValue(key);
                    prefs.getStrValue(key);
                    prefs.getBoolValue(key);
                    prefs.getDblValue(key);
                    prefs.getIntArrValue(key);
                    prefs.getDateValue(key);
                }
            } catch (const UnsupportedFormatException&) {
                outcome = Outcome::Refused;
            }
        }
        // Without a file the store below starts empty, so no value from the damaged bytes can get
        // into it by loading.
        file.deleteItem();
        {
            QuorvelPrefs store(file, "684");
            auto ids = std::make_shared<PrefsIntArray>();
            ids->arr = {4, 9};
            store.setValue("selectedDictionaries", ids);
            store.setValue("MainWDTextFont", QString::fromUtf8("Baskerville ñ"));
            // The damage arrives between setValue and writeToFile, so writing meets bytes that
            // this store did not load and has to work out by itself what can be carried over.
            testsupport::writeFile(file.path(), bytes); // damaged under the store
            store.writeToFile();
        }
        QuorvelPrefs back(file, "684");
        EXPECT_EQ(back.getIntArrValue("selectedDictionaries")->arr, (std::vector<qint32>{4, 9}));
        EXPECT_EQ(back.getStrValue("MainWDTextFont"), QString::fromUtf8("Baskerville ñ"));
        // "LastPanel" stands in section "684" of the reference files. The rewritten section must
        // not inherit it, and a missing key reads as an empty text.
        EXPECT_EQ(back.getVariantValue("LastPanel"), PrefsValue(QString("")));
        return outcome;
    }

    QTemporaryDir dir;
    // Built from dir, so it has to be declared after it.
    FolderItem file{dir.filePath("Preferences")};
};

TEST_F(DamagedPrefsTest, EveryPrefixOfTheReferenceFiles)
{
    for (const QByteArray& example : {kExample1, kExample2}) {
        // Runs up to and including the full size, so the last round is the undamaged file.
        for (qsizetype n = 0; n <= example.size(); ++n) {
            SCOPED_TRACE(example.left(n).toHex().toStdString());
            const Outcome outcome = check(example.left(n));
            // Below 4 bytes there is no room for the index start at the end of a file, so it loads
            // empty; 4 to 7 bytes are refused. Longer fragments may end in any of the three ways,
            // and the whole file must load.
            if (n < 4) {
                EXPECT_EQ(outcome, Outcome::Empty);
            } else if (n < 8) {
                EXPECT_EQ(outcome, Outcome::Refused);
            } else if (n == example.size()) {
                EXPECT_EQ(outcome, Outcome::Loaded);
            }
        }
    }
}

TEST_F(DamagedPrefsTest, EveryOneByteChangeOfTheReferenceFiles)
{
    int loaded = 0, refused = 0;
    for (const QByteArray& example : {kExample1, kExample2}) {
        for (qsizetype i = 0; i < example.size(); ++i) {
            // Among these, 0x02, 0x07, 0x0B and 0x14 are type tags of the format, and 0x7F and
            // 0x80 lie on either side of the sign bit. The rest make lengths and offsets very
            // small or negative.
            for (const quint8 value : {0x00, 0x01, 0x02, 0x07, 0x0B, 0x14, 0x7F, 0x80, 0xFF}) {
                QByteArray bytes = example;
                bytes[i] = char(value);
                SCOPED_TRACE(bytes.toHex().toStdString());
                const Outcome outcome = check(bytes);
                loaded += outcome == Outcome::Loaded;
                refused += outcome == Outcome::Refused;
            }
        }
    }
    // Which change leads to which outcome is left open. The counts just show that the changes
    // reach both the loading and the refusing path.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(DamagedPrefsTest, RandomBytes)
{
    std::mt19937 random(20240601);
    // Takes the low byte of the generator directly. The standard fixes the output of mt19937 but
    // not that of its distributions, so the files are the same with any library.
    auto byte = [&] { return char(random() & 0xFF); };
    for (int round = 0; round < 900; ++round) {
        QByteArray bytes;
        switch (round % 3) {
        case 0: { // plain noise
            bytes.resize(qsizetype(random() % 80));
            for (auto& b : bytes)
                b = byte();
            break;
        }
        case 1: { // a reference file with a few random bytes
            bytes = kExample2;
            for (int k = 1 + int(random() % 4); k > 0; --k)
                bytes[qsizetype(random() % bytes.size())] = byte();
            break;
        }
        case 2: { // random entries with a valid index around them
            QByteArray entries;
            for (int k = 1 + int(random() % 6); k > 0; --k) {
                // Six tags that the reader knows and 9, which it refuses.
                const quint8 tags[] = {2, 5, 7, 8, 11, 20, 9};
                entries += char(random() % 4);
                for (int j = 0; j < entries.back(); ++j)
                    entries += byte();
                entries += char(tags[random() % 7]);
                // The value gets 0 to 11 bytes whatever its tag asks for, so values break off or
                // run into the next entry.
                for (int j = int(random() % 12); j > 0; --j)
                    entries += byte();
            }
            // The index record starts where the entries end, so this one number serves both as the
            // section's end and as the index start in the last four bytes. With 20 bytes of
            // entries it is 20 and the file has 28.
            const auto end = quint32(entries.size());
            bytes = entries + QByteArray::fromHex("03638343") + char(end >> 24) + char(end >> 16) +
                    char(end >> 8) + char(end);
            break;
        }
        }
        SCOPED_TRACE(bytes.toHex().toStdString());
        // The outcome is not looked at, since noise may end in any of them; the expectations
        // inside check still apply.
        check(bytes);
    }
}

} // namespace
