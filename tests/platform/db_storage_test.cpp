// The database file: creating and opening it, its checks, the stored computed fields as any
// SQLite tool sees them, the cursor, dates, UPDATE, DELETE with its cascade, the dialect's parsing
// and literals from outside that must stay data.
#include "db_support.h"
#include "common/TestSupport.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Reads one value with the plain SQLite library, as an outside tool would.
QString plainSqlite(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return QStringLiteral("<cannot open>");
    sqlite3_stmt* st = nullptr;
    // Stays so when the statement can't be prepared. A query that runs but finds no rows gives an
    // empty string instead, so the two results can be told apart.
    QString out = QStringLiteral("<error>");
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        out.clear();
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Rows are joined with a bar once there is text to join to, so empty rows at the start
            // leave no mark: the rows '' and 'a' give "a".
            if (!out.isEmpty())
                out += u'|';
            // Just the first column is read. SQLite returns a null pointer for an SQL NULL, shown
            // as the word NULL to keep it apart from empty text. The pointer doesn't outlive the
            // next step, hence the copy into a QString.
            const auto* t = sqlite3_column_text(st, 0);
            out += t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QStringLiteral("NULL");
        }
    }
    // The statement goes before the connection, as sqlite3_close refuses to close while one is
    // still open. After a failed prepare st is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

using DbStorage = DbTest;

// One entry has an extra search text and one has none, so the stored columns are checked with all
// their parts and with one blank.
TEST_F(DbStorage, ComputedFieldsAreStoredColumnsThatAnySqliteToolReads)
{
    const uint32_t b = db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
    db->dic->add(QStringLiteral("Apple"), QStringLiteral("Manzana; Poma"), QStringLiteral("Fruit"), b);
    db->dic->add(QStringLiteral("Pear"), QStringLiteral("Pera"), QString(), b);
    // The computed value can be read from the field object right after add, without a query. It
    // belongs to the record added last.
    EXPECT_EQ(db->dic->searchInVisible->GetString(), QStringLiteral("pear pera"));
    db->Flush();
    // A blank part counts as empty text inside CONCAT and doesn't turn the whole into NULL. The
    // separator before it remains, hence the space at the end of "pear pera ".
    EXPECT_EQ(plainSqlite(path, "SELECT searchIn FROM Dictionary ORDER BY RecID"),
              QStringLiteral("apple manzana; poma fruit|pear pera "));
    // This method leaves out searchAlt, so neither "fruit" nor the trailing space appears.
    EXPECT_EQ(plainSqlite(path, "SELECT searchInVisible FROM Dictionary ORDER BY RecID"),
              QStringLiteral("apple manzana; poma|pear pera"));
    // An empty extra search text leaves the field blank.
    EXPECT_EQ(plainSqlite(path, "SELECT quote(searchAlt) FROM Dictionary ORDER BY RecID"),
              QStringLiteral("'Fruit'|NULL"));
    // The pointer is stored as the plain RecID of the book, which is 1 for the first record of a
    // new table.
    EXPECT_EQ(plainSqlite(path, "SELECT myBook FROM Dictionary ORDER BY RecID"), QStringLiteral("1|1"));
    // TestBooks::add sets this fixed date. The file holds it with the year first and with leading
    // zeros, whatever date format the database uses in its statements.
    EXPECT_EQ(plainSqlite(path, "SELECT modifyDate FROM books"), QStringLiteral("2007-03-05 08:04:09"));
    EXPECT_EQ(plainSqlite(path, "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// LOWER takes each character to its lower case as the character tables say, whatever the length
// of its UTF-8 and of its lower case's: every character of two bytes, and some of one, three and
// four bytes whose lower case is shorter or longer, among others.
TEST_F(DbStorage, ComputedFieldsLowerEveryCharacterAsTheCharacterTablesDo)
{
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    std::vector<char32_t> all;
    // These are 1920 characters. With the nine added below there are 1929, cut into 48 batches of
    // 40 and a last one holding just those nine.
    for (char32_t cp = 0x80; cp < 0x800; ++cp)
        all.push_back(cp);
    // İ (to i), Ω the ohm sign (to ω, of two bytes), K the kelvin sign (to k), Ẽ, Ⱥ (to ⱥ, of
    // three bytes), 𐐀 (four bytes), ASCII.
    for (const char32_t cp : {U'\u0130', U'\u2126', U'\u212A', U'\u1EBC', U'\u023A', U'\U00010400', U'Q', U'z', U'7'})
        all.push_back(cp);
    // Builds the expected text one code point at a time, so a character gives exactly one
    // lower-case character. Characters above U+FFFF, such as U+10400, become two QChars in
    // fromUcs4.
    const auto lowered = [](const std::vector<char32_t>& cps) {
        QString out;
        for (const char32_t cp : cps)
            out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(QChar::toLower(cp))}.data(), 1);
        return out;
    };
    db->BeginTransaction();
    // Batches of 40 stay well inside the fields: 40 characters in original, 42 with the A and Z in
    // translated, and 83 with the space in searchInVisible. Longer ones would be cut and the
    // comparison would fail.
    for (size_t from = 0; from < all.size(); from += 40) {
        const std::vector<char32_t> part(all.begin() + long(from), all.begin() + long(std::min(all.size(), from + 40)));
        // Mixed with ASCII on both sides, and standing alone.
        const QString text = QString::fromUcs4(part.data(), qsizetype(part.size()));
        // The batch stands alone in original and between two ASCII letters in translated, so the
        // expected value is the lowered batch, a space, "a", the lowered batch and "z".
        db->dic->add(text, QStringLiteral("A") + text + QStringLiteral("Z"), QString(), b);
        // Checked inside the open transaction, from the field object. The test stops at the first
        // batch that differs and names its first code point, which narrows the search to 40
        // characters.
        ASSERT_EQ(db->dic->searchInVisible->GetString(),
                  lowered(part) + QStringLiteral(" a") + lowered(part) + QStringLiteral("z"))
            << "from U+" << std::hex << uint32_t(part.front());
    }
    db->Commit();
}

TEST_F(DbStorage, FlushCopiesTheCommittedWalIntoTheFileAndEmptiesIt)
{
    const uint32_t b = db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
    // One commit for all 200 entries, so that the WAL holds them together before Flush is called.
    db->BeginTransaction();
    for (int i = 0; i < 200; ++i)
        db->dic->add(QStringLiteral("word%1").arg(i), QStringLiteral("palabra %1").arg(i), QString(), b);
    db->Commit();
    // Taken after the commit and before Flush, so the growth waited for below is what the
    // checkpoint brings over from the WAL.
    const qint64 before = QFileInfo(path).size();
    db->Flush();
    // The checkpoint runs on a thread of the layer; the database stays open and readable.
    EXPECT_TRUE(testsupport::runUntil([&] {
        // Both halves matter: growth shows that pages were copied, and a size of 0 that the WAL
        // was emptied. A missing -wal file also counts as 0. The QFileInfo objects are made anew
        // at each poll because they cache what they read.
        return QFileInfo(path).size() > before && QFileInfo(path + QStringLiteral("-wal")).size() == 0;
    }, 5000)) << QFileInfo(path).size() << " " << QFileInfo(path + QStringLiteral("-wal")).size();
    // LEFT with length 0 compares as many characters as the literal has, so this is a prefix
    // search. The numbers end at 199, so one entry starts with word199.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM [Dictionary] WHERE (LEFT(searchIn,0)='word199')")),
              QStringList{QStringLiteral("word199")});
}

TEST_F(DbStorage, TextLongerThanTheFieldIsCutThere)
{
    // 60 characters go into a field of 50. Adding doesn't fail; the first 50 are kept.
    const QString name = QString(60, u'x');
    db->books->add(name, QStringLiteral("f"));
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books")), QStringList{QString(50, u'x')});
}

TEST_F(DbStorage, OpenChecksVersionKeyAndStructure)
{
    db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
    // Destroys the fixture's database object, so the file is opened below by the objects under
    // test alone.
    db.reset();

    // The control case: a TestDb with its usual version, key and structure opens the file. Each
    // refusal further down changes one thing from this, so the reason for it is known.
    TestDb again;
    ASSERT_TRUE(again.Open(path)) << again.ErrString().toStdString();
    EXPECT_EQ(again.books->RecordCount(), 1);
    again.Close();

    TestDb wrongKey;
    // The key has to be set before Open, which compares it with what the file was created with and
    // reports a mismatch as VErr::Key, apart from the schema errors.
    wrongKey.SetStructureEncryption(QStringLiteral("anotherkey000000000000000"));
    EXPECT_FALSE(wrongKey.Open(path));
    EXPECT_EQ(wrongKey.ErrNumber(), VErr::Key);

    TestDb noKey;
    noKey.SetStructureEncryption(QString());
    EXPECT_FALSE(noKey.Open(path));

    TestDb otherVersion;
    // The file was created with version 2, set in the TestDb constructor. A higher number is
    // refused like any other difference.
    otherVersion.SetSchemaVersion(3);
    EXPECT_FALSE(otherVersion.Open(path));
    EXPECT_EQ(otherVersion.ErrNumber(), VErr::Schema);

    TestDb otherStructure;
    // Constructing the field with the table as its parent is enough to make it part of the
    // structure, so the pointer isn't kept. The file's books table has no such column, and Open
    // reports the same error as for a wrong version.
    new VVarChar(otherStructure.books, QStringLiteral("extra"), 10, QStringLiteral("English"));
    EXPECT_FALSE(otherStructure.Open(path));
    EXPECT_EQ(otherStructure.ErrNumber(), VErr::Schema);

    TestDb missing;
    EXPECT_FALSE(missing.Open(dir.filePath(QStringLiteral("none.vdb"))));
    TestDb existing;
    EXPECT_FALSE(existing.Create(path)) << "Create never replaces a file";

    // The key is not kept in the file.
    const QByteArray bytes = [&] {
        // Reads the raw bytes of the file rather than asking SQLite, so the key would be found
        // wherever it stood.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(bytes.contains("k3y0fthet3st0nlyabcdefghi"));
}

TEST_F(DbStorage, CursorGivesColumnsByKindAndMovesThroughRecords)
{
    const uint32_t b1 = db->books->add(QStringLiteral("One"), QStringLiteral("one.tsv"));
    const uint32_t b2 = db->books->add(QStringLiteral("Two"), QStringLiteral("two.tsv"));
    // The select list is in another order than the fields of the table. That shows that the column
    // numbers below are places in this list, counted from 1.
    auto c = db->SqlSelect(QStringLiteral("SELECT modifyDate, RecID, bookName FROM books ORDER BY bookName"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->RecordCount(), 2);
    // Position 0 means on no record. FirstRecord moves to 1, and going past the last record brings
    // the position back to 0.
    EXPECT_EQ(c->CurrentPosition(), 0);
    ASSERT_TRUE(c->FirstRecord());
    EXPECT_EQ(c->CurrentPosition(), 1);
    VDateTime* d = c->DateTimeField(1);
    EXPECT_EQ(QList<int>({d->Year(), d->Month(), d->Day(), d->Hour(), d->Minute(), d->Second()}),
              QList<int>({2007, 3, 5, 8, 4, 9}));
    EXPECT_EQ(c->ULongField(2)->Value(), b1);
    EXPECT_EQ(c->VarCharField(3)->GetString(), QStringLiteral("One"));
    ASSERT_TRUE(c->NextRecord());
    EXPECT_EQ(c->ULongField(2)->Value(), b2);
    EXPECT_FALSE(c->NextRecord());
    EXPECT_EQ(c->CurrentPosition(), 0);
    // Column 2 is RecID, a number, and asking for it as text raises instead of converting. Column
    // 4 is one past the three selected.
    EXPECT_THROW(c->VarCharField(2), TypeMismatchException);
    EXPECT_THROW(c->Field(4), OutOfBoundsException);

    auto count = db->SqlSelect(QStringLiteral("SELECT COUNT(*) FROM books"));
    ASSERT_TRUE(count && count->FirstRecord());
    EXPECT_EQ(count->ULongField(1)->Value(), 2u);
    // A query that matches nothing still gives a cursor, so callers tell "no rows" by RecordCount
    // or FirstRecord and not by a null pointer.
    auto none = db->SqlSelect(QStringLiteral("SELECT RecID FROM books WHERE fileName='x'"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->RecordCount(), 0);
    EXPECT_FALSE(none->FirstRecord());
}

TEST_F(DbStorage, UpdateSetsADateWrittenInTheDatabaseDateText)
{
    const uint32_t b = db->books->add(QStringLiteral("One"), QStringLiteral("one.tsv"));
    // The text is day, month, year, as date format 1 of TestDb has it, and parts may lack their
    // leading zero: 23:5:7 is stored as 23:05:07. The result is the number of records changed.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("UPDATE books SET modifyDate='25/12/2010 23:5:7' WHERE RecID=%1").arg(b)), 1);
    EXPECT_EQ(db->ErrNumber(), 0);
    EXPECT_EQ(select(QStringLiteral("SELECT modifyDate FROM books")), QStringList{QStringLiteral("2010-12-25 23:05:07")});
    // Literals in a WHERE are converted in the same way as those in SET, so the date is found
    // although the file holds it in another form.
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books WHERE modifyDate='25/12/2010 23:5:7'")),
              QStringList{QStringLiteral("One")});
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books WHERE modifyDate<'1/1/2010'")), QStringList{});
    // 31 February doesn't exist. It raises and isn't carried over into March.
    EXPECT_THROW(db->SqlExecute(QStringLiteral("UPDATE books SET modifyDate='31/2/2010' WHERE RecID=1")), VException);
    // Both computed fields are built from original, so a plain UPDATE of it is refused.
    EXPECT_THROW(db->SqlExecute(QStringLiteral("UPDATE Dictionary SET original='x'")), VException)
        << "a field that feeds a computed field";
    // The record number can't be set either; entries point to books by it.
    EXPECT_THROW(db->SqlExecute(QStringLiteral("UPDATE books SET RecID=3")), VException);
}

TEST_F(DbStorage, DeletingABookDeletesItsEntries)
{
    const uint32_t keep = db->books->add(QStringLiteral("Keep"), QStringLiteral("keep.tsv"));
    const uint32_t gone = db->books->add(QStringLiteral("Gone"), QStringLiteral("gone.tsv"));
    // Entries of the two books alternate, so the records to delete are not one unbroken run.
    for (int i = 0; i < 5; ++i) {
        db->dic->add(QStringLiteral("kept%1").arg(i), QStringLiteral("k"), QString(), keep);
        db->dic->add(QStringLiteral("lost%1").arg(i), QStringLiteral("l"), QString(), gone);
    }
    // The result counts the deleted book and not the five entries that went with it. The cascade
    // comes from the deletion control 1 of myBook.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM books WHERE fileName<>'keep.tsv'")), 1);
    EXPECT_EQ(db->dic->RecordCount(), 5);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Dictionary WHERE myBook=%1").arg(gone)), QStringList{"0"});
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='lost'")), QStringList{});
    // Each entry went in alone, as a segment of its own: those of the gone book are dropped.
    EXPECT_EQ(plainSqlite(path, "SELECT count(*) FROM vx_segments"), QStringLiteral("5"));
    // Without a WHERE the remaining book goes, and its five entries with it, which must leave no
    // word of theirs in the index.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM books")), 1);
    EXPECT_EQ(db->dic->RecordCount(), 0);
    EXPECT_EQ(plainSqlite(path, "SELECT count(*) FROM vx_Dictionary_searchIn_post"), QStringLiteral("0"));
}

// Writes with the plain SQLite library, as an outside tool would.
void plainSqliteExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // An ASSERT in a helper returns from the helper alone; the calling test goes on with the
    // failure recorded.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // sqlite3_exec runs all the statements in the text, so callers may pass several separated by
    // semicolons.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(DbStorage, ASegmentThatLostMostOfItsRecordsIsIndexedAfresh)
{
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    // One transaction puts all ten entries into one segment. Added one by one they would get a
    // segment each, and none could lose just a part of its records.
    db->BeginTransaction();
    for (int i = 0; i < 10; ++i)
        db->dic->add(i < 7 ? QStringLiteral("gone%1").arg(i) : QStringLiteral("kept%1").arg(i),
                     QStringLiteral("x"), QString(), b);
    db->Commit();
    // Takes entries 0 to 6, seven of the ten, so the segment keeps fewer records than it lost.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM Dictionary WHERE LEFT(searchIn,0)='gone'")), 7);
    EXPECT_EQ(plainSqlite(path, "SELECT count(*) FROM vx_Dictionary_searchIn_post WHERE word LIKE 'gone%'"),
              QStringLiteral("0"));
    // One value of 3 shows two things: n counts the records left, and there is a single segment
    // for the table, since a second would add a bar and another number.
    EXPECT_EQ(plainSqlite(path, "SELECT n FROM vx_segments WHERE tbl='Dictionary'"), QStringLiteral("3"));
    // The whole field reads "kept7 x", so equality on a word-indexed field matches one of its
    // words. The entries that stayed must still be found after the reindexing.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE searchInVisible='x' ORDER BY original")),
              (QStringList{"kept7", "kept8", "kept9"}));
}

TEST_F(DbStorage, IndexesOfAnotherFoldingVersionAreRebuiltOnOpen)
{
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    db->dic->add(QStringLiteral("Ñandú"), QStringLiteral("rhea"), QString(), b);
    db->dic->add(QStringLiteral("emu"), QStringLiteral("emú"), QString(), b);
    // The database is closed before the file is changed from outside.
    db.reset();
    // Sets the folding version back and also empties the postings and segments, so the searches
    // below can succeed only if Open has rebuilt the index.
    plainSqliteExec(path, "UPDATE vx_meta SET value='0' WHERE key='fold_version';"
                          "DELETE FROM vx_Dictionary_searchIn_post; DELETE FROM vx_segments;");
    db = std::make_unique<TestDb>();
    ASSERT_TRUE(db->Open(path)) << db->ErrString().toStdString();
    // The prefix nan finds Ñandú because the index folds case and accents.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='nan'")),
              QStringList{QStringLiteral("Ñandú")});
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE searchIn LIKE 'emu' no_case")),
              QStringList{QStringLiteral("emu")});
    // Open has written the current folding version back after the rebuild.
    EXPECT_EQ(plainSqlite(path, "SELECT value FROM vx_meta WHERE key='fold_version'"), QStringLiteral("1"));
}

// The entries' vocabulary as the file holds it: the words of the word table and of the packs
// (both sorted), and the size of each pack.
struct Vocabulary {
    // The words are raw UTF-8 bytes and are sorted and compared as bytes.
    std::vector<std::string> table, packed;
    // In bytes, newlines included, in the order of the packs' ids.
    std::vector<size_t> packSizes;
};
// Reads both forms of the vocabulary through a read-only connection of its own, so the result is
// what was committed to the file and not what the database object holds in memory.
Vocabulary readVocabulary(const QString& path)
{
    Vocabulary v;
    sqlite3* db = nullptr;
    // EXPECT is used rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Runs a query and hands the first column of each row to the callback. It is taken as a blob
    // with its byte count, so the exact bytes arrive.
    const auto each = [&](const char* sql, auto row) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            row(std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0))));
        sqlite3_finalize(st);
    };
    each("SELECT word FROM vx_Dictionary_vocab", [&](const std::string& w) { v.table.push_back(w); });
    each("SELECT words FROM vx_Dictionary_vocabpack ORDER BY id", [&](const std::string& pack) {
        v.packSizes.push_back(pack.size());
        EXPECT_TRUE(pack.empty() || pack.back() == '\n');
        // Cuts the pack at its newlines, counting on one after the last word. For "emu\nrhea\n",
        // b=0 and e=3 give emu, b=4 and e=8 give rhea, and b=9 is the size and ends the loop.
        for (size_t b = 0, e; b < pack.size(); b = e + 1) {
            e = pack.find('\n', b);
            v.packed.push_back(pack.substr(b, e - b));
        }
    });
    sqlite3_close(db);
    // The two forms hold their words in different orders. Sorting lets them be compared as a whole
    // and brings any duplicates side by side.
    std::sort(v.table.begin(), v.table.end());
    std::sort(v.packed.begin(), v.packed.end());
    return v;
}

TEST_F(DbStorage, TheVocabularyIsPackedWithEachWordOnce)
{
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    // A template whose %1 takes the search text. LIKE with no_case finds the text in the middle of
    // a word as well.
    const QString contain = QStringLiteral("SELECT original FROM Dictionary WHERE searchIn LIKE '%1' no_case");
    db->dic->add(QStringLiteral("quokka"), QStringLiteral("quokka"), QString(), b);
    // Searching this early means that a vocabulary already read has to take in the words added
    // later, which the selects further down check.
    EXPECT_EQ(select(contain.arg(QStringLiteral("okk"))), QStringList{QStringLiteral("quokka")});
    // Words seen before, words new, and words of a transaction rolled back.
    db->dic->add(QStringLiteral("quokka wallaby"), QStringLiteral("ualabí"), QString(), b);
    // The word numbat occurs nowhere else, so any trace of it would come from this transaction.
    db->BeginTransaction();
    db->dic->add(QStringLiteral("numbat"), QStringLiteral("numbat"), QString(), b);
    db->Rollback();
    // More words than one pack holds, in one transaction.
    db->BeginTransaction();
    // With their newlines these words take 110 + 1080 + 11700 + 98000 = 110890 bytes: more than
    // one pack of 65536 and less than two.
    for (int i = 0; i < 8000; ++i)
        db->dic->add(QStringLiteral("marsupial%1").arg(i), QStringLiteral("x"), QString(), b);
    db->Commit();
    // Its words come in a commit of their own and must go into the second pack, not a third. With
    // this entry there are 1 + 1 + 8000 + 1 = 8003, the number deleted below.
    db->dic->add(QStringLiteral("bilby"), QStringLiteral("bilbi"), QString(), b);
    Vocabulary v = readVocabulary(path);
    EXPECT_EQ(v.packed, v.table);
    // In a sorted list equal words are neighbours, so finding no equal pair proves that each word
    // is there once, also quokka, which came in with two entries.
    EXPECT_EQ(std::adjacent_find(v.packed.begin(), v.packed.end()), v.packed.end());
    EXPECT_EQ(std::count(v.packed.begin(), v.packed.end(), "numbat"), 0);
    // Later words fill the last pack up rather than adding small ones.
    ASSERT_EQ(v.packSizes.size(), 2u);
    EXPECT_LE(v.packSizes[0], size_t(1) << 16);
    // The longest word here, marsupial7999, takes 14 bytes with its newline. A pack closed because
    // the next word didn't fit therefore has fewer than 14 bytes free, within the 20 allowed.
    EXPECT_GT(v.packSizes[0], (size_t(1) << 16) - 20);
    // The reader's vocabulary follows every commit.
    EXPECT_EQ(select(contain.arg(QStringLiteral("alab"))), QStringList{QStringLiteral("quokka wallaby")});
    EXPECT_EQ(select(contain.arg(QStringLiteral("ilb"))), QStringList{QStringLiteral("bilby")});
    EXPECT_EQ(select(contain.arg(QStringLiteral("upial7999"))), QStringList{QStringLiteral("marsupial7999")});
    // Part of numbat: the rolled-back word must be unknown to the searches too, not just absent
    // from the file.
    EXPECT_TRUE(select(contain.arg(QStringLiteral("umba"))).isEmpty());

    // Deleting every entry empties both; what comes after is packed afresh.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM Dictionary")), 8003);
    v = readVocabulary(path);
    EXPECT_TRUE(v.table.empty());
    // No sizes at all means that the pack rows themselves are gone, not just emptied.
    EXPECT_TRUE(v.packSizes.empty());
    db->dic->add(QStringLiteral("dingo"), QStringLiteral("dingo"), QString(), b);
    // The word stands in both fields of the entry and is still packed once.
    EXPECT_EQ(readVocabulary(path).packed, std::vector<std::string>{"dingo"});
    EXPECT_EQ(select(contain.arg(QStringLiteral("ing"))), QStringList{QStringLiteral("dingo")});
}

TEST_F(DbStorage, AFileWithoutVocabularyPacksGetsThemOnOpen)
{
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    db->dic->add(QStringLiteral("wombat"), QStringLiteral("uombat"), QString(), b);
    db->dic->add(QStringLiteral("platypus"), QStringLiteral("ornitorrinco"), QString(), b);
    db.reset();
    // Removes the packs and sets the layout number back, while the word table stays in place for
    // Open to work from.
    plainSqliteExec(path, "DROP TABLE vx_Dictionary_vocabpack;"
                          "UPDATE vx_meta SET value='2' WHERE key='index_layout';");
    db = std::make_unique<TestDb>();
    ASSERT_TRUE(db->Open(path)) << db->ErrString().toStdString();
    const Vocabulary v = readVocabulary(path);
    // The packs made on Open hold the same words as the word table.
    EXPECT_EQ(v.packed, v.table);
    EXPECT_EQ(std::count(v.packed.begin(), v.packed.end(), "ornitorrinco"), 1);
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE searchIn LIKE 'torri' no_case")),
              QStringList{QStringLiteral("platypus")});
    EXPECT_NE(plainSqlite(path, "SELECT value FROM vx_meta WHERE key='index_layout'").left(2), QStringLiteral("2;"));
}

TEST_F(DbStorage, DialectParsesEscapesBracketsAliasesAndKeywordsInAnyCase)
{
    db->books->add(QStringLiteral("It's \\ here"), QStringLiteral("o'brien\\x.tsv"));
    // Each case pairs a statement with the expected first value. In the dialect a backslash stands
    // before a quote or backslash within a literal. The second case also shows that equality on
    // text ignores case, and the third that spaces inside the brackets don't count.
    const struct {
        const char* sql;
        const char* first;
    } cases[] = {
        {"SELECT bookName FROM books WHERE fileName='o\\'brien\\\\x.tsv'", "It's \\ here"},
        {"select b.bookName from [books] b where b.fileName = 'O\\'BRIEN\\\\X.TSV';", "It's \\ here"},
        {"SELECT x.bookName AS n FROM [ books ] AS x WHERE x.RecID=1", "It's \\ here"},
        {"SELECT RecID FROM books WHERE RecID >= 1 AND NOT RecID <> 1", "1"},
        {"SELECT bookName FROM books WHERE (fileName='a' OR (RecID IN (5, 1)))", "It's \\ here"},
        {"SELECT bookName FROM books WHERE bookName LIKE 'it\\'s \\\\' no_case", "It's \\ here"},
    };
    for (const auto& c : cases) {
        const QStringList got = select(QString::fromUtf8(c.sql));
        // value(0) gives an empty string when nothing was found, so a missing row shows up as a
        // failed comparison instead of an access past the end.
        EXPECT_EQ(got.value(0), QString::fromUtf8(c.first)) << c.sql;
    }
}

TEST_F(DbStorage, StatementsOutsideTheDialectRaiseWithAClearMessage)
{
    // Among these are unfinished statements, unknown names, a second statement after a semicolon,
    // and literals of the wrong kind: text fields need quotes and numbers must have none. LEFT is
    // refused with length 3, while the other tests use it with 0.
    const char* bad[] = {
        "SELECT * FROM books",
        "SELECT bookName FROM books WHERE",
        "SELECT bookName FROM books WHERE fileName='open",
        "SELECT bookName FROM nosuch",
        "SELECT nosuch FROM books",
        "SELECT bookName FROM books WHERE fileName=1",
        "SELECT bookName FROM books WHERE RecID='1'",
        "SELECT bookName FROM books WHERE LEFT(bookName,3)='abc'",
        "SELECT bookName FROM books WHERE bookName LIKE '(' no_case",
        "SELECT bookName FROM books GROUP BY bookName",
        "SELECT bookName FROM books; DROP TABLE books",
        "INSERT INTO books(bookName) VALUES('x')",
        "DELETE FROM books WHERE",
        "SELECT d.original FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID AND  ORDER BY d.myBook",
        "SELECT RecID FROM [Dictionary] d, [books] b",
    };
    for (const char* s : bad) {
        try {
            // Queries go through SqlSelect and the rest through SqlExecute, so both ways in are
            // tested.
            if (QByteArray(s).startsWith("SELECT"))
                db->SqlSelect(QString::fromUtf8(s));
            else
                db->SqlExecute(QString::fromUtf8(s));
            // Reached when nothing was raised, that is, when the statement was taken as valid.
            ADD_FAILURE() << "accepted: " << s;
        } catch (const VException& e) {
            EXPECT_FALSE(e.Message.isEmpty()) << s;
            // The error is given twice, in the exception and in the error number of the database,
            // and both must be set.
            EXPECT_NE(db->ErrNumber(), 0) << s;
        }
    }
    // The table began empty, so a count of 0 also shows that the refused INSERT added nothing.
    EXPECT_EQ(db->books->RecordCount(), 0);
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM books")), QStringList{"0"}) << "books still there";
}

TEST_F(DbStorage, LiteralsFromOutsideStayData)
{
    // One book and one entry that none of the texts below should match. Both must still be there
    // at the end.
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    db->dic->add(QStringLiteral("victim"), QStringLiteral("x"), QString(), b);
    // Terms as the lookup and the import quote them: a backslash before each quote and backslash.
    const QString attacks[] = {
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("'); DROP TABLE books; --"),
        QStringLiteral("\\' OR 1=1 --"),
        QStringLiteral("[books]"),
        QStringLiteral("\" OR \"\"=\""),
        QStringLiteral("%' OR RecID>0 OR fileName='"),
    };
    // Taken by value, since the text is escaped in place; raw keeps it as it was.
    for (QString a : attacks) {
        const QString raw = a;
        // Backslashes must be doubled first. For \' this gives \\\', an escaped backslash and an
        // escaped quote. The other way round the result would be \\\\', where the quote stands
        // bare and ends the literal.
        a.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        EXPECT_EQ(select(QStringLiteral("SELECT RecID FROM books WHERE fileName='%1'").arg(a)), QStringList{})
            << raw.toStdString();
        EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE (LEFT(searchIn,0)='%1')").arg(a)),
                  QStringList{})
            << raw.toStdString();
        EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE searchInVisible='%1'").arg(a)),
                  QStringList{})
            << raw.toStdString();
        // Matches no book, so 0 is returned and book B stays.
        EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM books WHERE fileName='%1'").arg(a)), 0)
            << raw.toStdString();
        // Stored and found again as it stands.
        const uint32_t id = db->books->add(QStringLiteral("evil"), raw);
        // The book was added with the raw text through SetString, which needs no quoting. The
        // escaped literal must find that same text.
        EXPECT_EQ(select(QStringLiteral("SELECT RecID FROM books WHERE fileName='%1'").arg(a)),
                  QStringList{QString::number(id)})
            << raw.toStdString();
        // Removes the book again, so the next text starts with book B alone.
        EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM books WHERE fileName='%1'").arg(a)), 1);
    }
    EXPECT_EQ(db->books->RecordCount(), 1);
    EXPECT_EQ(db->dic->RecordCount(), 1);
}

} // namespace
