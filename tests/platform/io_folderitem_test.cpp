// FolderItem on a real temporary folder.
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "common/TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exercises FolderItem inside a temporary folder that each test gets anew. An item is a path that
// may or may not exist: the tests build items with child, create the files behind them through
// testsupport, and compare what the items report with the real state of the disk. Questions about
// a missing item get a plain answer such as false, 0 or an empty list, whereas operations that
// cannot be carried out raise IOException.
class FolderItemTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    FolderItem dir{tmp.path()};
};

TEST_F(FolderItemTest, NamesPathsAndQueries)
{
    // Building a path creates nothing on disk, not even the folder in between.
    const FolderItem file = dir.child("Quorvel").child("Preferences");
    EXPECT_EQ(file.name(), "Preferences");
    EXPECT_EQ(file.path(), tmp.path() + "/Quorvel/Preferences");
    EXPECT_EQ(file.parent().parent(), dir);
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(file.isFolder());
    EXPECT_EQ(file.length(), 0);
    // The path is tidied as text: the folder a does not exist, yet "a/.." cancels out and the
    // final slash goes.
    EXPECT_EQ(FolderItem(tmp.path() + "/a/../b/").path(), tmp.path() + "/b");
    EXPECT_TRUE(FolderItem().isNull());
    EXPECT_FALSE(FolderItem().exists());
    // The root's parent is a null item, so a walk upwards has an end.
    EXPECT_TRUE(FolderItem("/").parent().isNull());

    file.parent().createAsFolder();
    file.parent().createAsFolder(); // already there: fine
    testsupport::writeFile(file.path(), "12345");
    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(file.isReadable());
    EXPECT_TRUE(file.parent().isFolder());
    EXPECT_EQ(file.length(), 5);
    // Compared in whole seconds, which leaves any fraction out of the comparison.
    EXPECT_EQ(file.modificationDate().toQDateTime().toSecsSinceEpoch(),
              QFileInfo(file.path()).lastModified().toSecsSinceEpoch());
    EXPECT_THROW(file.child("x").createAsFolder(), IOException); // below a file
}

TEST_F(FolderItemTest, ChildrenInOrderOfName)
{
    for (const char* n : {"b.tsv", "A.tsv", "c", ".hidden"})
        testsupport::writeFile(dir.child(n).path(), "x");
    dir.child("sub").createAsFolder();
    std::vector<QString> names;
    for (const FolderItem& item : dir.children())
        names.push_back(item.name());
    // Dot files are listed as well, and the order does not follow that of creation.
    EXPECT_EQ(names, (std::vector<QString>{".hidden", "A.tsv", "b.tsv", "c", "sub"}));
    EXPECT_TRUE(dir.child("c").children().empty());
    EXPECT_TRUE(dir.child("missing").children().empty());
}

TEST_F(FolderItemTest, DeleteFilesAndFoldersWithContent)
{
    const FolderItem folder = dir.child("English-Spanish Dictionary");
    // Creates the missing parent folder along with inner.
    folder.child("inner").createAsFolder();
    testsupport::writeFile(folder.child("inner").child("f").path(), "x");
    folder.deleteItem();
    EXPECT_FALSE(folder.exists());
    EXPECT_THROW(folder.deleteItem(), IOException); // gone already

    const FolderItem file = dir.child("f");
    testsupport::writeFile(file.path(), "x");
    file.deleteItem();
    EXPECT_FALSE(file.exists());
}

TEST_F(FolderItemTest, MoveRenameAndAtomicReplace)
{
    const FolderItem a = dir.child("a"), b = dir.child("b");
    testsupport::writeFile(a.path(), "new");
    testsupport::writeFile(b.path(), "old");
    // Without the second argument, an existing destination makes the move fail, and both files
    // stay as they were.
    EXPECT_THROW(a.moveTo(b), IOException); // no replace: the destination stays
    EXPECT_EQ(testsupport::readFile(b.path()), "old");
    a.moveTo(b, true);
    EXPECT_FALSE(a.exists());
    EXPECT_EQ(testsupport::readFile(b.path()), "new");

    b.rename("c");
    // Looked up afresh from dir, since b is a const item made for the old name.
    EXPECT_EQ(testsupport::readFile(dir.child("c").path()), "new");
    EXPECT_THROW(dir.child("c").rename("x/y"), IOException);
    EXPECT_THROW(dir.child("missing").moveTo(dir.child("z")), IOException);
}

TEST_F(FolderItemTest, LockedFileHasNoWritePermission)
{
    const FolderItem file = dir.child("Preferences");
    EXPECT_FALSE(file.locked()); // missing
    EXPECT_THROW(file.setLocked(true), IOException);
    testsupport::writeFile(file.path(), "x");
    EXPECT_FALSE(file.locked());
    file.setLocked(true);
    EXPECT_TRUE(file.locked());
    // Looks at the permission bit instead of trying to write, because a process running as root
    // could write regardless.
    EXPECT_FALSE(QFileInfo(file.path()).permissions() & QFileDevice::WriteOwner);
    // A locked file can still be replaced as a whole; the new file is not locked.
    const FolderItem temp = dir.createTemporaryFile(".Preferences");
    testsupport::writeFile(temp.path(), "y");
    // Replacing a file needs write permission on its folder, not on the file. The lock belonged to
    // the old file, so it goes with it.
    temp.moveTo(file, true);
    EXPECT_FALSE(file.locked());
    file.setLocked(true);
    file.setLocked(false);
    EXPECT_FALSE(file.locked());
}

TEST_F(FolderItemTest, TemporaryFilesAreNewAndBesideEachOther)
{
    const FolderItem t1 = dir.createTemporaryFile(".Preferences");
    const FolderItem t2 = dir.createTemporaryFile(".Preferences");
    // The same prefix must give two names. Each file exists as soon as the call returns, so a
    // later call cannot take its name.
    EXPECT_NE(t1, t2);
    for (const FolderItem& t : {t1, t2}) {
        EXPECT_TRUE(t.exists());
        EXPECT_EQ(t.length(), 0);
        // Being in the same folder lets a later move onto the real file be a simple rename within
        // one file system.
        EXPECT_EQ(t.parent(), dir);
        EXPECT_TRUE(t.name().startsWith(".Preferences"));
    }
    EXPECT_THROW(dir.child("missing").createTemporaryFile("x"), IOException);
}

} // namespace
