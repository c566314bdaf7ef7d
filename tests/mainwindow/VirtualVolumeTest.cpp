// The single-file volume: a tree written and read back, and files that are not volumes.
#include "platform/Exceptions.h"
#include "platform/VirtualVolume.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The tests work on real files in a temporary directory that is removed with the fixture. A volume
// is built by Create, filled through Root and Child, and published by Commit, which also closes
// it; Open then reads the result back through a second object. The middle test also watches the
// directory itself, to pin down which files a write puts beside the target and what becomes of
// them on commit or drop. The last test gives Open foreign content, then paths with no file to
// read, and expects a different exception type for each.
class VirtualVolumeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in declaration order, and this initialiser
    // calls dir.filePath().
    QString file = dir.filePath("volume");
};

TEST_F(VirtualVolumeTest, TreeRoundTrip)
{
    {
        // The block destroys the writer before the same path is opened, so the checks further down
        // read what reached the disk.
        auto vol = VirtualVolume::Create(file);
        auto root = vol->Root();
        // The length is needed because the data starts with a zero byte: without it QByteArray
        // would stop there and hold nothing.
        root.Child("Found").Write(QByteArray("\x00\x00\x00\x07\x00\x00\x00\x00", 8), "virtualvolume/data");
        root.Child("MainFLD").CreateAsFolder();
        // This entry and the next are both empty, one text and one bytes, so the kind checks below
        // pass only if the kind itself is stored.
        root.Child("MainFLD").Child("text").WriteText(QString());
        root.Child("MainFLD").Child("style").Write(QByteArray(), "virtualvolume/data");
        root.Child("Recents").WriteText(QString::fromUtf8("año\nmañana\n"));
        vol->Commit();
    }
    auto vol = VirtualVolume::Open(file);
    auto root = vol->Root();
    EXPECT_TRUE(root.Directory());
    EXPECT_EQ(root.Child("Found").ReadAll(), QByteArray("\x00\x00\x00\x07\x00\x00\x00\x00", 8));
    EXPECT_EQ(root.Child("Found").Type(), "virtualvolume/data");
    EXPECT_TRUE(root.Child("MainFLD").Directory());
    EXPECT_EQ(root.Child("MainFLD").Child("text").kind(), VirtualVolume::Kind::Text);
    EXPECT_TRUE(root.Child("MainFLD").Child("text").ReadAll().isEmpty());
    EXPECT_EQ(root.Child("MainFLD").Child("style").kind(), VirtualVolume::Kind::Bytes);
    EXPECT_EQ(root.Child("Recents").ReadText(), QString::fromUtf8("año\nmañana\n"));
    EXPECT_FALSE(root.Child("Missing").Exists());
    EXPECT_THROW(root.Child("Missing").ReadAll(), IOException);
    EXPECT_THROW(root.Child("MainFLD").ReadAll(), IOException);
    // Opened for reading, the volume takes no write.
    EXPECT_THROW(root.Child("New").WriteText("x"), IOException);
}

TEST_F(VirtualVolumeTest, CreateReplacesTheWholeFileAtCommitAndChecksFolders)
{
    {
        auto old = VirtualVolume::Create(file);
        old->Root().Child("Old").WriteText("old");
        old->Commit();
        EXPECT_THROW(old->Root().Child("Old").ReadText(), IOException); // closed by its Commit
        EXPECT_THROW(old->Commit(), IOException);
    }
    const QByteArray oldBytes = testsupport::readFile(file);
    // Lists the directory afresh at each call; QDir::Hidden makes names with a leading dot count
    // too.
    const auto others = [&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    {
        auto vol = VirtualVolume::Create(file);
        // Create starts from an empty tree even though a committed volume already exists at this
        // path.
        EXPECT_FALSE(vol->Root().Child("Old").Exists());
        // Missing parent folders are not made on the way: CreateAsFolder has to come first.
        EXPECT_THROW(vol->Root().Child("NoFolder").Child("text").WriteText("x"), IOException);
        vol->Root().Child("Entry").WriteText("x");
        EXPECT_THROW(vol->Root().Child("Entry").CreateAsFolder(), IOException);
        // A slash does not step down a level; Child itself throws, before anything is read or
        // written.
        EXPECT_THROW(vol->Root().Child("a/b"), IOException);
        vol->Root().Child("Entry").WriteText("y"); // an entry may be rewritten
        EXPECT_EQ(vol->Root().Child("Entry").ReadText(), "y");
        // Until its Commit the old file stays as it was; the new one is written beside it.
        EXPECT_EQ(testsupport::readFile(file), oldBytes);
        EXPECT_EQ(others().size(), 2);
    }
    // Dropped without Commit: the old file stays and the new one is gone.
    EXPECT_EQ(testsupport::readFile(file), oldBytes);
    EXPECT_EQ(others(), QStringList{"volume"});

    // A new file that a killed write left is deleted by the next write, nothing else is.
    testsupport::writeFile(dir.filePath(".volume.Xy12Z9"), "half a volume");
    // A near miss: seven characters follow ".volume." here against six in the leftover above, so a
    // cleanup going by the prefix alone would fail the last check.
    testsupport::writeFile(dir.filePath(".volume.notours"), "kept");
    auto vol = VirtualVolume::Create(file);
    vol->Root().Child("Entry").WriteText("new");
    vol->Commit();
    EXPECT_EQ(VirtualVolume::Open(file)->Root().Child("Entry").ReadText(), "new");
    EXPECT_FALSE(VirtualVolume::Open(file)->Root().Child("Old").Exists());
    EXPECT_EQ(others(), (QStringList{".volume.notours", "volume"}));
}

// Files that are not volumes are refused as such.
TEST_F(VirtualVolumeTest, NotAVolume)
{
    const QString sqliteOther = dir.filePath("other.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_open(sqliteOther.toUtf8().constData(), &db);
        // A valid, filled SQLite database: being readable by SQLite is not enough to count as a
        // volume.
        sqlite3_exec(db, "CREATE TABLE entries (path TEXT, kind INTEGER, type TEXT, bytes BLOB);"
                         "INSERT INTO entries VALUES ('Found', 1, 'x', x'00');", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The last two give their size because they contain zero bytes, for example 8 + 4 + 4 = 16 for
    // the PNG one. The empty case matters because SQLite itself accepts a zero-byte file as an
    // empty database.
    struct Case { const char* name; QByteArray bytes; } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("Found\t7\nRecents\tapple\n")},
        {"png header", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"sqlite header only", QByteArray("SQLite format 3\0", 16)},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        testsupport::writeFile(path, c.bytes);
        EXPECT_THROW(VirtualVolume::Open(path), UnsupportedFormatException) << c.name;
    }
    EXPECT_THROW(VirtualVolume::Open(sqliteOther), UnsupportedFormatException);
    EXPECT_THROW(VirtualVolume::Open(dir.filePath("nothing")), IOException);
    EXPECT_THROW(VirtualVolume::Open(dir.path()), IOException);
}

} // namespace
