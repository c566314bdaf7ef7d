// Reads spread over several threads: the same RecIDs as one plain SQLite connection finds, for
// every record or a list of them, as a list or marked in a bit map, whatever the number of
// threads; errors and interrupts stop the whole call and leave the pool usable.
#include "db_support.h"

#include "platform/db/VScanPool.h"
#include "platform/db/VSqlFunctions.h"
#include "platform/db/VSqliteStatement.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <sqlite3.h>
#include <thread>

namespace {

using Bind = VSqlDialect::Bind;

Bind text(const char* t)
{
    Bind b;
    b.isText = true;
    b.text = t;
    return b;
}

// Leaves isText at its default, by which plain tells that the value is to be bound as an integer.
Bind number(int64_t n)
{
    Bind b;
    b.number = n;
    return b;
}

// Each case runs on every record (no list) and on the listed ones.
std::vector<const std::vector<int64_t>*> everyRecordOr(const std::vector<int64_t>& ids)
{
    // A null pointer stands for "no list". The other entry is the address of the caller's vector,
    // which must outlive the loop over the result.
    return {nullptr, &ids};
}

// The RecIDs a bit map marks, ascending.
std::vector<int64_t> marked(const VScanPool::Marks& m)
{
    std::vector<int64_t> ids;
    // Bit b of word w stands for RecID lo + 64 * w + b: with lo = 1, bit 5 of word 2 is RecID 134.
    // Going up through words and bits gives ascending order without a sort, as the comparison with
    // plain needs.
    for (size_t w = 0; w < m.bits.size(); ++w)
        for (int b = 0; b < 64; ++b)
            if (m.bits[w] >> b & 1)
                ids.push_back(m.lo + int64_t(w * 64) + b);
    return ids;
}

// This text and RecId are pasted into the SQL of both the pool and plain, so the conditions below
// must use the alias d.
const std::string From = "\"Dictionary\" AS d";
const std::string RecId = "d.\"RecID\"";

// Compares what VScanPool finds with what plain finds for the same condition over one connection
// of its own. Both read the database file by its path, apart from the connection that SetUp writes
// with, so the records must be committed before a test starts. The tests also use the pool after
// background work, errors and interrupts, and then ask it the same question as plain again to see
// that nothing was left behind.
class ScanPool : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Enough records that a call is cut in parts; no book, so that "books" stays empty.
        static const char* words[] = {"niño", "Café", "casa", "perro", "gato", "ice", "cream",
                                      "well-known", "o'clock", "árbol", "camino", "nube", "sol"};
        const int n = int(std::size(words));
        db->BeginTransaction();
        // The two words of the headword run at different speeds, so the 13 words meet in all
        // pairs: record 83 has 83 % 13 = 5 and 83 / 13 = 6, which gives "ice cream". One record in
        // five gets the extra search text.
        for (int i = 0; i < 6000; ++i)
            db->dic->add(QString::fromUtf8(words[i % n]) + u' ' + QString::fromUtf8(words[(i / n) % n]),
                         QString::fromUtf8(words[(i * 7) % n]) + u' ' + QString::number(i),
                         i % 5 ? QString() : QStringLiteral("extra"), 0);
        db->Commit();
        // A hole in the RecIDs.
        ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM Dictionary WHERE RecID > 1000 AND RecID < 1800")), 0);
    }

    // The same condition on one plain connection.
    std::vector<int64_t> plain(const std::string& from, const std::string& condition,
                               const std::vector<Bind>& binds, const std::vector<int64_t>* ids)
    {
        sqlite3* c = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        // The conditions call vx_regexp and vx_words, which SQLite does not have by itself;
        // without this the statement could not be prepared.
        VSqlFunctions::install(c);
        std::string sql = "SELECT " + RecId + " FROM " + from + " WHERE (" + condition + ")";
        // The list takes the parameter after those of the condition, so that ?1 and ?2 keep their
        // meaning. It travels as one JSON text, whatever its length.
        if (ids)
            sql += " AND " + RecId + " IN (SELECT value FROM json_each(?" + std::to_string(binds.size() + 1) + "))";
        // The pool's result is compared element by element, so the order has to be fixed here.
        sql += " ORDER BY " + RecId;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(c, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
        for (size_t i = 0; i < binds.size(); ++i) {
            if (binds[i].isText)
                sqlite3_bind_text(s, int(i) + 1, binds[i].text.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(s, int(i) + 1, binds[i].number);
        }
        // The text made by idList is gone at the end of this statement; SQLITE_TRANSIENT makes
        // SQLite take its own copy.
        if (ids)
            sqlite3_bind_text(s, int(binds.size()) + 1, VSqlDialect::idList(*ids).c_str(), -1, SQLITE_TRANSIENT);
        std::vector<int64_t> out;
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(sqlite3_column_int64(s, 0));
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(s);
        sqlite3_close(c);
        return out;
    }

    QByteArray file() const { return path.toUtf8(); }
};

TEST_F(ScanPool, FindsWhatOneConnectionFinds)
{
    // Every third RecID, with some deleted and some past the last record.
    std::vector<int64_t> ids;
    // 2166 numbers from 2 to 6497. With RecIDs 1 to 6000 stored, 2000 of them fall in that range
    // and 267 of those in the hole, so 1733 records remain, above the floor of 1500 below.
    for (int64_t id = 2; id < 6500; id += 3)
        ids.push_back(id);
    // The last argument of vx_regexp is 1 to ignore case, that of vx_words is 1 to ask for whole
    // words. One case binds a text and a number, so both kinds of parameter pass through the pool.
    const struct {
        const char* name;
        std::string condition;
        std::vector<Bind> binds;
    } cases[] = {
        {"every record", "1", {}},
        {"regexp, caseless", "vx_regexp(d.\"searchIn\", ?1, 1)", {text("NI.O|caf")}},
        {"regexp, with case", "vx_regexp(d.\"original\", ?1, 0)", {text("^Caf")}},
        {"begins a word", "vx_words(d.\"searchIn\", ?1, 0)", {text("cam")}},
        {"whole words", "vx_words(d.\"searchIn\", ?1, 1)", {text("ice cream")}},
        {"text and number", "vx_words(d.\"searchIn\", ?1, 0) AND d.\"RecID\" % ?2 = 0",
         {text("extra"), number(7)}},
        {"nothing", "vx_regexp(d.\"searchIn\", ?1, 1)", {text("zzz")}},
    };
    VScanPool one(file(), 1 << 20, 1), three(file(), 1 << 20, 3), cores(file(), 1 << 20);
    VScanPool onDemand(file(), 1 << 20, 0, false); // connections opened by the first call
    for (const auto& c : cases) {
        for (const std::vector<int64_t>* list : everyRecordOr(ids)) {
            SCOPED_TRACE(std::string(c.name) + (list ? ", listed records" : ", every record"));
            const std::vector<int64_t> want = plain(From, c.condition, c.binds, list);
            // Guards against two empty results agreeing: apart from the case meant to find
            // nothing, the expected list must hold records.
            if (std::string(c.name) == "every record") {
                EXPECT_GT(want.size(), list ? 1500u : 5000u);
            } else if (std::string(c.name) != "nothing") {
                EXPECT_FALSE(want.empty());
            }
            for (VScanPool* pool : {&one, &three, &cores, &onDemand}) {
                EXPECT_EQ(pool->filter(From, RecId, c.condition, c.binds, list), want)
                    << pool->threads() << " threads";
                // mark takes no list, so the rest applies to the run over the whole table.
                if (list)
                    continue;
                const std::optional<VScanPool::Marks> m = pool->mark(From, RecId, c.condition, c.binds);
                ASSERT_TRUE(m);
                EXPECT_EQ(marked(*m), want) << pool->threads() << " threads";
                EXPECT_EQ(m->count, want.size());
                for (int64_t id : want)
                    EXPECT_TRUE(m->has(id));
                // Asks just below the first RecID of the map, and next past the last record:
                // outside its range the map must answer no.
                EXPECT_FALSE(m->has(m->lo - 1));
                EXPECT_FALSE(m->has(6500));
            }
        }
    }
}

TEST_F(ScanPool, ConnectionsOpenedAheadOrWhenNeeded)
{
    // Gone while its threads still open their connections.
    for (int k = 0; k < 5; ++k)
        VScanPool(file(), 1 << 20);
    // A file that cannot be opened ahead fails each call, and the pool still goes.
    VScanPool missing(file() + ".none", 1 << 20);
    // Two rounds, so that a call after a failed one is seen to fail in the same way.
    for (int k = 0; k < 2; ++k) {
        EXPECT_THROW(missing.filter(From, RecId, "1", {}), VException);
        EXPECT_THROW(missing.mark(From, RecId, "1", {}), VException);
    }
}

TEST_F(ScanPool, WorkAheadInTheBackground)
{
    const std::vector<Bind> binds = {text("gato")};
    const std::string condition = "vx_words(d.\"searchIn\", ?1, 0)";
    {
        VScanPool pool(file(), 1 << 20, 3);
        std::promise<int64_t> counted;
        // The task gets a connection from the pool and runs beside the filter call that follows.
        // It holds the promise by reference, so the promise has to live until the task has set it.
        pool.ahead([&](sqlite3* c) {
            VSqliteStatement s(c, "SELECT count(*) FROM \"Dictionary\"");
            counted.set_value(s.step() ? s.columnInt(0) : -1);
        });
        EXPECT_EQ(pool.filter(From, RecId, condition, binds), plain(From, condition, binds, nullptr));
        // Waits for the task and compares its count with the number of records plain finds.
        EXPECT_EQ(counted.get_future().get(), int64_t(plain(From, "1", {}, nullptr).size()));
        // A task that fails leaves the pool as it was.
        pool.ahead([](sqlite3* c) { VSqliteStatement s(c, "SELECT nosuch FROM \"Dictionary\""); });
        EXPECT_EQ(pool.filter(From, RecId, condition, binds), plain(From, condition, binds, nullptr));
    }
    // A task that would never end stops at the interrupt that comes before the pool goes.
    VScanPool pool(file(), 1 << 20, 3);
    std::promise<void> started;
    pool.ahead([&](sqlite3* c) {
        started.set_value();
        VSqliteStatement s(c, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c");
        s.step();
    });
    // Waits until the task has begun. An interrupt sent while nothing runs does not stop what
    // starts later, as InterruptFromAnotherThread checks for calls.
    started.get_future().wait();
    pool.interrupt();
}

TEST_F(ScanPool, EmptyTableAndEmptyList)
{
    VScanPool pool(file(), 1 << 20);
    // A pointer to an empty list means "none of the records", whereas no pointer means all of
    // them.
    const std::vector<int64_t> none, some = {1, 2, 3};
    EXPECT_TRUE(pool.filter("\"books\" AS b", "b.\"RecID\"", "1", {}).empty());
    // A table without records still gives a map, one with no words and a count of 0, rather than
    // an empty optional.
    const std::optional<VScanPool::Marks> m = pool.mark("\"books\" AS b", "b.\"RecID\"", "1", {});
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->bits.empty());
    EXPECT_EQ(m->count, 0u);
    EXPECT_FALSE(m->has(1));
    EXPECT_TRUE(pool.filter("\"books\" AS b", "b.\"RecID\"", "1", {}, &some).empty());
    EXPECT_TRUE(pool.filter(From, RecId, "1", {}, &none).empty());
}

TEST_F(ScanPool, FailureFailsTheCallAndThePoolGoesOn)
{
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= 6000; ++id)
        ids.push_back(id);
    // The first three cases fail whatever the record. The last one needs RecID 5500 to exist and
    // to be in the list, which is why the list runs through all RecIDs up to 6000.
    const struct {
        const char* name;
        std::string condition;
        std::vector<Bind> binds;
    } cases[] = {
        {"unknown column", "d.\"nosuch\" = 1", {}},
        {"syntax", "d.\"original\" = = 1", {}},
        {"invalid regular expression", "vx_regexp(d.\"searchIn\", ?1, 1)", {text("(unclosed")}},
        // Only the part that holds this record fails; the others find records.
        {"one record fails",
         "CASE WHEN d.\"RecID\" = 5500 THEN vx_regexp(d.\"searchIn\", ?1, 1) ELSE 1 END", {text("(unclosed")}},
    };
    VScanPool pool(file(), 1 << 20);
    const std::vector<Bind> good = {text("perro")};
    const std::string goodCondition = "vx_words(d.\"searchIn\", ?1, 1)";
    for (const auto& c : cases) {
        for (const std::vector<int64_t>* list : everyRecordOr(ids)) {
            SCOPED_TRACE(std::string(c.name) + (list ? ", listed records" : ", every record"));
            // Runs the failing condition through filter and then through mark, which is skipped
            // for the listed records as it takes no list.
            for (const bool marks : {false, true}) {
                if (marks && list)
                    continue;
                try {
                    if (marks)
                        pool.mark(From, RecId, c.condition, c.binds);
                    else
                        pool.filter(From, RecId, c.condition, c.binds, list);
                    ADD_FAILURE() << "no exception" << (marks ? ", marking" : "");
                } catch (const VException& e) {
                    // The caller sees SQLite's own error code, also when a single record brought
                    // the failure about.
                    EXPECT_EQ(e.ErrorNumber, SQLITE_ERROR) << e.Message.toStdString();
                }
            }
            // Asked of the same pool after each failure: a leftover error, or rows from the parts
            // that did succeed, would show up as a difference here.
            EXPECT_EQ(pool.filter(From, RecId, goodCondition, good, list), plain(From, goodCondition, good, list));
        }
    }
}

TEST_F(ScanPool, InterruptFromAnotherThread)
{
    VScanPool pool(file(), 1 << 20);
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= 6000; ++id)
        ids.push_back(id);
    // An interrupt while nothing runs does not stop the next call.
    pool.interrupt();
    const std::vector<Bind> binds = {text("gato")};
    const std::string condition = "vx_words(d.\"searchIn\", ?1, 0)";
    EXPECT_FALSE(pool.filter(From, RecId, condition, binds).empty());

    // A condition that never ends: only the interrupt ends the call.
    const std::string endless = "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                                " SELECT max(x) FROM c) > 0";
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"every record", [&] { pool.filter(From, RecId, endless, {}); }},
        {"listed records", [&] { pool.filter(From, RecId, endless, {}, &ids); }},
        {"every record marked", [&] { pool.mark(From, RecId, endless, {}); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> returned = false;
        // Interrupts again every millisecond, because a single one could arrive before the call
        // has started and would then have no effect.
        std::thread stopper([&] {
            while (!returned) {
                pool.interrupt();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const VException& e) {
            EXPECT_EQ(e.ErrorNumber, SQLITE_INTERRUPT) << e.Message.toStdString();
        }
        // Has to be set before the join, as the other thread loops until it sees it.
        returned = true;
        stopper.join();
        // Runs after the join, so no late interrupt can reach these calls, and they show that the
        // pool answers in full again.
        EXPECT_EQ(pool.filter(From, RecId, condition, binds, &ids), plain(From, condition, binds, &ids));
        EXPECT_EQ(pool.filter(From, RecId, condition, binds), plain(From, condition, binds, nullptr));
    }
}

} // namespace
