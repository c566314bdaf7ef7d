// Statements kept prepared per connection: each use finds its statement as new (reset, nothing
// bound), two uses at once get a statement each, none is left running between uses, a change of
// the tables is seen, and closing the connection lets go of them, also of one still in use.
#include "platform/db/VSqliteStatement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class KeptStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = VSqliteStatement::openConnection(QFile::encodeName(dir.filePath(QStringLiteral("kept.db"))),
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        VSqliteStatement::exec(db, "CREATE TABLE t(a INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    }
    void TearDown() override { VSqliteStatement::closeConnection(db); }

    // The connection's statements, and how many of them are running.
    int statements(int* running = nullptr) const
    {
        int n = 0, busy = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
            ++n;
            busy += sqlite3_stmt_busy(s) ? 1 : 0;
        }
        if (running)
            *running = busy;
        return n;
    }

    QTemporaryDir dir;
    sqlite3* db = nullptr;
};

TEST_F(KeptStatements, EachUseFindsTheStatementAsNew)
{
    {
        VSqliteStatement s = VSqliteStatement::kept(db, "SELECT a, ?1 FROM t ORDER BY a");
        s.bindInt(1, 42);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnInt(1), 42);
        // Let go in the middle of its rows.
    }
    int running = -1;
    EXPECT_EQ(statements(&running), 1);
    EXPECT_EQ(running, 0);
    // A writer on another connection is not held up by a statement left half read.
    sqlite3* other = VSqliteStatement::openConnection(QFile::encodeName(dir.filePath(QStringLiteral("kept.db"))),
                                                      SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(other, 0);
    EXPECT_NO_THROW(VSqliteStatement::exec(other, "INSERT INTO t VALUES (4)"));
    sqlite3_close_v2(other);

    VSqliteStatement again = VSqliteStatement::kept(db, "SELECT a, ?1 FROM t ORDER BY a");
    EXPECT_EQ(statements(), 1); // the same one, taken again
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.columnInt(0), 1); // from the first row
    EXPECT_TRUE(again.columnIsNull(1)); // nothing bound
}

TEST_F(KeptStatements, TwoUsesAtOnceGetAStatementEach)
{
    VSqliteStatement outer = VSqliteStatement::kept(db, "SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(outer.step());
    int64_t sum = 0;
    {
        VSqliteStatement inner = VSqliteStatement::kept(db, "SELECT a FROM t ORDER BY a");
        while (inner.step())
            sum += inner.columnInt(0);
    }
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(statements(), 2);
    ASSERT_TRUE(outer.step());
    EXPECT_EQ(outer.columnInt(0), 2); // went on where it was
}

TEST_F(KeptStatements, AChangeOfTheTableIsSeen)
{
    {
        VSqliteStatement s = VSqliteStatement::kept(db, "SELECT * FROM t");
        EXPECT_EQ(s.columnCount(), 1);
    }
    VSqliteStatement::exec(db, "ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x'");
    VSqliteStatement s = VSqliteStatement::kept(db, "SELECT * FROM t");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnCount(), 2);
    EXPECT_EQ(s.columnText(1), "x");
}

TEST_F(KeptStatements, ClosingLetsGoOfThemAlsoOfOneInUse)
{
    { VSqliteStatement idle = VSqliteStatement::kept(db, "SELECT 1"); }
    VSqliteStatement inUse = VSqliteStatement::kept(db, "SELECT a FROM t");
    ASSERT_TRUE(inUse.step());
    VSqliteStatement::closeConnection(db);
    // The statement in use is finalized when it goes, not kept for the new connection.
    db = VSqliteStatement::openConnection(QFile::encodeName(dir.filePath(QStringLiteral("kept.db"))),
                                          SQLITE_OPEN_READWRITE);
    inUse = VSqliteStatement(); // finalized, not handed to the new connection
    EXPECT_EQ(statements(), 0);
    VSqliteStatement s = VSqliteStatement::kept(db, "SELECT count(*) FROM t");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInt(0), 3);
}

} // namespace
