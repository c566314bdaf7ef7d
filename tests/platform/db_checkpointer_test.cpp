// The checkpoint thread on a real WAL file written by a connection of the test's own: a request
// copies the log into the file and empties it, also after the thread was stopped and started
// again (as closing and reopening a database does).
#include "platform/db/VCheckpointer.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

TEST(DbCheckpointer, ARequestEmptiesTheLogAgainAfterAStop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cp.sqlite"));
    const QString wal = path + QStringLiteral("-wal");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                               "CREATE TABLE t(x)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    VCheckpointer cp;
    cp.setPath(QFile::encodeName(path));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(sqlite3_exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                   "INSERT INTO t SELECT randomblob(1000) FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        ASSERT_GT(QFileInfo(wal).size(), 100 * 1000);
        cp.request();
        EXPECT_TRUE(testsupport::runUntil([&] { return QFileInfo(wal).size() == 0; }, 5000))
            << QFileInfo(wal).size();
        cp.stop();
    }
    sqlite3_close_v2(db);
}

} // namespace
