// The books list of the dictionary choice, the books' names, and the database's date routines.

#include "ImportFixture.h"

#include "core/GlobalsDates.h"
#include "engine/DicException.h"
#include "platform/Date.h"

namespace {

class Tables : public ImportFixture {
protected:
    // The file is written first, so that add gets a path that exists. Its content is a single
    // small entry, as these tests look only at the names.
    void addBook(const QString& fileName)
    {
        const QString path = dir.path() + "/" + fileName;
        testsupport::writeFile(path, "x\ty\n");
        db->BeginTransaction();
        db->books->add(FolderItem(path));
        db->Commit();
    }
    // Turns the parallel lists of names and IDs into one string, so that a single comparison
    // checks order, names and IDs. The dash must carry -1, and any other name the RecID of the
    // book with that bookName. Names go into the SQL unquoted, so they may not hold an apostrophe.
    QString list()
    {
        QStringList names;
        QList<int> ids;
        db->books->getList(names, ids);
        QStringList out;
        for (int i = 0; i < names.size(); ++i) {
            const long long id = names[i] == "-" ? -1
                                                 : count("SELECT RecID FROM books WHERE bookName='" +
                                                         names[i] + "'");
            out << names[i] + (ids[i] == id ? "" : " (wrong id)");
        }
        return out.join(", ");
    }
};

TEST_F(Tables, TheBookListPutsTheSpecialBooksFirst)
{
    // Phrase book comes before Main dictionary, and the others follow a dash in alphabetical
    // order. The dash is missing when there are no others, but stands first when there are only
    // others. The extension is dropped in either case of letters.
    const struct {
        QStringList files;
        const char* list;
    } cases[] = {
        {{}, ""},
        {{"Zoo.tsv", "Main Dictionary.tsv", "Animals.tsv"}, "Main dictionary, -, Animals, Zoo"},
        {{"Main Dictionary.TSV", "phrase book.tsv"}, "Phrase book, Main dictionary"},
        // Only the extension goes: these are no special books.
        {{"Main Dictionary.tsv.tsv", "Main Dictionary.txt.tsv", "Other.tsv"},
         "-, Main Dictionary.tsv, Main Dictionary.txt, Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // The table is emptied before each case and not after, so the books of the last case are
        // still there for the check below the loop.
        db->SqlExecute("DELETE FROM books");
        for (const QString& f : c.files)
            addBook(f);
        EXPECT_EQ(list(), c.list);
    }
    // Books are known by their file names without the extension.
    EXPECT_EQ(books(), (QStringList{"Main Dictionary.tsv: Main Dictionary.tsv 0",
                                    "Main Dictionary.txt: Main Dictionary.txt 0", "Other: Other 0"}));
    db->SqlExecute("DELETE FROM books");
    addBook("phrase book.Tsv");
    EXPECT_EQ(books(), QStringList{"phrase book: Phrase book 0"});
}

TEST_F(Tables, ASelectionKeepsOnlyTheBooksThatExist)
{
    addBook("Animals.tsv");
    addBook("Zoo.tsv");
    const qint32 animals = qint32(count("SELECT RecID FROM books WHERE fileName='Animals'"));
    const qint32 zoo = qint32(count("SELECT RecID FROM books WHERE fileName='Zoo'"));
    std::vector<qint32> selection;
    // Of the first 20000 entries only number 15000 is a real book. The others run from 101 up,
    // which relies on both books having lower RecIDs. The survivors must keep their order.
    for (qint32 id = 1; id <= 20000; ++id)
        selection.push_back(id == 15000 ? animals : id + 100);
    selection.push_back(zoo);
    db->books->keepExisting(selection);
    EXPECT_EQ(selection, (std::vector<qint32>{animals, zoo}));
}

TEST_F(Tables, DatesComparedFieldByFieldAndWrittenAsTheDatabaseReadsThem)
{
    VDateTime& stored = *db->books->modifyDate;
    stored.SetDate(2007, 3, 5);
    stored.SetTime(8, 4, 9);
    // The result is the difference in the first field that differs, stored minus given, from the
    // year down. For May against March it is 3 - 5 = -2, and the later fields no longer count; in
    // the last case only the seconds differ, 9 - 7 = 2.
    const struct {
        Date date;
        int cmp;
    } cases[] = {
        {Date(2007, 3, 5, 8, 4, 9), 0},
        {Date(2007, 5, 1, 0, 0, 0), -2},
        {Date(2006, 12, 31, 23, 59, 59), 1},
        {Date(2007, 3, 5, 8, 4, 7), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Globals::CmpVRBdate(stored, c.date), c.cmp);

    // Day comes before month, and no number is padded with zeros.
    EXPECT_EQ(Globals::CreateVSQLdateString(Date(2007, 3, 5, 8, 4, 9), *db), "5/3/2007 8:4:9");
    // Without a database argument the global one is used. It is a plain pointer to the fixture's
    // database, so it is cleared again before that goes away.
    Globals::mainDatabase = db.get();
    EXPECT_EQ(Globals::CreateVSQLdateString(Date(2010, 11, 25, 17, 30, 0)), "25/11/2010 17:30:0");
    Globals::mainDatabase = nullptr;

    // The text is what the database reads back as that date.
    addBook("Dated.tsv");
    db->SqlExecute("UPDATE books SET modifyDate='" +
                   Globals::CreateVSQLdateString(Date(2007, 3, 5, 8, 4, 9), *db) + "'");
    auto c = db->SqlSelect("SELECT modifyDate FROM books");
    ASSERT_TRUE(c && c->FirstRecord());
    // Fields are counted from 1, so this is the only column selected.
    EXPECT_EQ(Globals::CmpVRBdate(*c->DateTimeField(1), Date(2007, 3, 5, 8, 4, 9)), 0);
}

TEST_F(Tables, ADatabaseFileThatCannotBeMadeRaisesDicException)
{
    // The first path lies in a folder that does not exist, and the second is taken by the
    // fixture's database: the constructor neither creates folders nor opens or replaces a file.
    EXPECT_THROW(EIdb(FolderItem(dir.path() + "/missing folder/x.vdb")), DicException);
    EXPECT_THROW(EIdb(FolderItem(dbPath())), DicException); // exists already
}

} // namespace
