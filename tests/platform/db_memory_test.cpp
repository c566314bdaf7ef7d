// Lookups answered from the in-memory copy of the tables: the same records in the same order as
// SQLite gives for the same statement, changes seen at the next query, pages read on demand.
#include "db_support.h"

#include <QRandomGenerator>

namespace {

// Runs lookups that the in-memory copy can answer and checks them against SQLite, against changes
// to the tables and against a closed database. SetUp writes 400 records spread over three books
// and no book, then deletes a range of them. The static rows helper turns a cursor into text so
// that two answers can be compared as lists. AnsweredFromMemory is a counter that goes up as
// queries are answered from the copy, so the tests read it before and after a query to learn which
// way it took.
class DbMemory : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        b1 = db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
        b2 = db->books->add(QStringLiteral("Phrase book"), QStringLiteral("Phrase Book"));
        b3 = db->books->add(QStringLiteral("Extra"), QStringLiteral("Extra"));
        // Headwords unique per book, so that the order is fully given.
        const char* const stems[] = {"apple", "Äpfel", "water", "o'clock", "well-known", "c++",
                                     "niño", "Straße", "manzana", "café", "ice cream", "echo"};
        const char* const words[] = {"manzana", "agua", "en punto", "conocido", "lenguaje", "niño",
                                     "calle", "poma", "cafetería", "helado", "eco", "árbol"};
        // A fixed seed gives the same records on every run, so a failure can be repeated.
        QRandomGenerator rng(7);
        db->BeginTransaction();
        for (int i = 0; i < 400; ++i) {
            // The first 12 records carry the bare stem, later ones the stem and their number:
            // record 12 is "apple12". No headword occurs twice, so sorting by it leaves no ties.
            const QString o = QString::fromUtf8(stems[i % 12]) + (i < 12 ? QString() : QString::number(i));
            const QString t = QString::fromUtf8(words[rng.bounded(12)]) + "; " +
                              QString::fromUtf8(words[rng.bounded(12)]);
            // The tests run in this order, so the first that fits decides: 21 goes to no book, 15
            // to b2, 10 to b3 and 11 to b1. Records with book 0 have no partner in the join, so
            // statements with and without the books table give different rows.
            const uint32_t book = i % 7 == 0 ? 0 : i % 3 == 0 ? b2 : i % 5 == 0 ? b3 : b1;
            db->dic->add(o, t, i % 4 == 0 ? QStringLiteral("hidden extra") : QString(), book);
        }
        db->Commit();
        // Gaps in the RecIDs.
        ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM [Dictionary] WHERE RecID > 100 AND RecID < 130")), 0);
    }

    // Every column of every record, in cursor order.
    static QStringList rows(VCursor* c)
    {
        // Moves the cursor: it starts at the first record whatever the position was and leaves the
        // cursor at the end. Fields count from 1. A null cursor gives a marker row, so a failed
        // query does not look like an empty result.
        QStringList out;
        if (!c)
            return {QStringLiteral("<no cursor>")};
        for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord()) {
            QStringList cols;
            for (int k = 1; k <= c->FieldCount(); ++k)
                cols << c->Field(k)->GetString();
            out << cols.join('|');
        }
        return out;
    }

    uint32_t b1 = 0, b2 = 0, b3 = 0;
};

TEST_F(DbMemory, AnswersAsSQLiteDoes)
{
    const char* const conditions[] = {
        "(LEFT(d.searchIn,0)='app')",
        "(d.searchInVisible='manzana')",
        "(d.searchInVisible='en punto')",
        "(LEFT(d.searchIn,0)='o\\'clock')",
        "(LEFT(d.searchIn,0)='c++')",
        "d.searchIn LIKE 'man[zs]' no_case",
        "d.searchIn LIKE 'a' no_case",
        "d.searchIn LIKE '\\bni[nñ]o\\b' no_case",
        "d.searchIn LIKE 'CAF' ",
        "(d.myBook=1 OR d.myBook=3) AND (LEFT(d.searchIn,0)='a')",
        "NOT (d.myBook = 2) AND d.searchIn LIKE 'e' no_case",
        "d.myBook IN (1, 2) AND NOT (d.searchIn LIKE 'hidden' no_case)",
        "(d.searchIn LIKE 'zz' no_case OR d.myBook <> 1)",
        "(d.RecID > 50 AND d.RecID <= 200) AND (LEFT(d.searchIn,0)='w')",
        "(LEFT(d.searchIn,0)<>'apple') AND d.RecID > d.myBook",
    };
    // The shapes vary what the answer must get right: the join written from either side,
    // descending order, two sort keys, and no order at all. Conditions are put in after an AND, so
    // those with a top-level OR carry their own parentheses.
    const char* const shapes[] = {
        "SELECT d.original, d.translated, b.bookName, d.RecID FROM [Dictionary] d, [books] b "
        "WHERE d.myBook=b.RecID AND %1 ORDER BY d.myBook, d.original",
        "SELECT original, RecID, myBook FROM [Dictionary] d WHERE %1 ORDER BY d.original DESC",
        "SELECT b.bookName, d.original FROM [books] b, [Dictionary] d WHERE b.RecID = d.myBook AND "
        "%1 ORDER BY d.original, d.myBook DESC",
        "SELECT d.RecID FROM [Dictionary] d WHERE %1",
    };
    const int64_t before = db->AnsweredFromMemory();
    int plannable = 0;
    for (const char* shape : shapes) {
        for (const char* condition : conditions) {
            const QString where = QString::fromUtf8(condition);
            const QString sql = QString::fromUtf8(shape).arg(where);
            // A condition on plain text sends the same statement to SQLite.
            const QString viaSqlite =
                QString::fromUtf8(shape).arg("(" + where + ") AND d.original <> 'never there'");
            // Read right before the statement and compared right after it, so that plannable grows
            // by one for this statement only if the memory answered it.
            const int64_t counted = db->AnsweredFromMemory();
            auto fast = db->SqlSelect(sql);
            plannable += db->AnsweredFromMemory() > counted;
            auto slow = db->SqlSelect(viaSqlite);
            QStringList a = rows(fast.get()), b = rows(slow.get());
            // Without ORDER BY the sequence of rows is not defined, so both lists are sorted and
            // compared by content.
            if (!QString::fromUtf8(shape).contains(QStringLiteral("ORDER BY"))) {
                a.sort();
                b.sort();
            }
            EXPECT_EQ(a, b) << sql.toStdString();
            // A missing cursor counts as -1, which keeps it apart from a result with no rows.
            EXPECT_EQ(fast ? fast->RecordCount() : -1, slow ? slow->RecordCount() : -1) << sql.toStdString();
        }
    }
    // Every statement of these shapes takes the memory's way.
    EXPECT_EQ(plannable, db->AnsweredFromMemory() - before);
    // 4 shapes with 15 conditions make 60 statements. This floor keeps the comparison from passing
    // with both sides answered by SQLite.
    EXPECT_GE(plannable, 50);
}

TEST_F(DbMemory, ChangesShowAtTheNextQuery)
{
    const QString sql = QStringLiteral("SELECT d.original, b.bookName FROM [Dictionary] d, [books] b WHERE "
                                       "d.myBook=b.RecID AND (LEFT(d.searchIn,0)='zebra') ORDER BY d.original");
    // Asked once before the insert, so that the later answers have to differ from one already
    // given.
    EXPECT_TRUE(select(sql).isEmpty());
    const uint32_t id = db->dic->add(QStringLiteral("zebra"), QStringLiteral("cebra"), QString(), b2);
    // The second column is the book name, which shows the move to another book that the headword
    // would not.
    EXPECT_EQ(select(sql, 2), QStringList{QStringLiteral("Phrase book")});
    ASSERT_EQ(db->SqlExecute(QStringLiteral("UPDATE [Dictionary] SET myBook = %1 WHERE RecID = %2").arg(b3).arg(id)), 1);
    EXPECT_EQ(select(sql, 2), QStringList{QStringLiteral("Extra")});

    // The thread that holds the transaction sees its own records; others see them at the commit.
    db->BeginTransaction();
    db->dic->add(QStringLiteral("zebra crossing"), QStringLiteral("paso de cebra"), QString(), b3);
    // Both "zebra" and "zebra crossing" have a word beginning with the term, the second still
    // uncommitted.
    EXPECT_EQ(select(sql).size(), 2);
    db->Rollback();
    EXPECT_EQ(select(sql), QStringList{QStringLiteral("zebra")});

    // Deleting the book deletes its records.
    ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM [books] WHERE RecID = %1").arg(b3)), 0);
    EXPECT_TRUE(select(sql).isEmpty());
    EXPECT_GT(db->AnsweredFromMemory(), 3);
}

TEST_F(DbMemory, LaterPagesComeFromTheQuerysMoment)
{
    const QString sql =
        QStringLiteral("SELECT d.original, d.RecID FROM [Dictionary] d WHERE d.searchIn LIKE 'a' no_case "
                       "ORDER BY d.original");
    auto c = db->SqlSelect(sql);
    ASSERT_TRUE(c);
    // More than two pages, so walking to the end and jumping to the last record both need pages
    // beyond the first.
    ASSERT_GT(c->RecordCount(), int64_t(2 * VCursor::PageSize));
    const QStringList all = rows(c.get());
    ASSERT_TRUE(c->LastRecord());
    // The part before the first bar is column 1 of the joined row, the headword.
    EXPECT_EQ(c->Field(1)->GetString(), all.back().section('|', 0, 0));
    ASSERT_TRUE(c->PrevRecord());
    EXPECT_EQ(c->Field(1)->GetString(), all[all.size() - 2].section('|', 0, 0));

    // The rows come from the query's moment: a change after it does not show, even after Close.
    auto later = db->SqlSelect(sql);
    ASSERT_TRUE(later);
    ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM [Dictionary] WHERE RecID > 300")), 0);
    db->Close();
    EXPECT_EQ(rows(later.get()), all);

    // With a date selected the later pages are read from the database when visited: blank once
    // it is closed.
    ASSERT_TRUE(db->Open(path));
    auto dated = db->SqlSelect(QStringLiteral("SELECT d.original, b.modifyDate FROM [Dictionary] d, [books] b "
                                              "WHERE d.myBook=b.RecID AND d.searchIn LIKE 'a' no_case ORDER BY d.original"));
    // The result still has to pass one page after the delete above, or there would be no later
    // page left to visit.
    ASSERT_TRUE(dated && dated->RecordCount() > int64_t(VCursor::PageSize));
    db->Close();
    // The first page was filled by the query itself, so its fields can still be read after Close.
    ASSERT_TRUE(dated->FirstRecord());
    EXPECT_FALSE(dated->Field(1)->GetString().isEmpty());
    // Moving to the last record still succeeds, as the number of records is known; its fields are
    // what comes back blank.
    ASSERT_TRUE(dated->LastRecord());
    EXPECT_TRUE(dated->Field(1)->GetString().isEmpty());
}

} // namespace
