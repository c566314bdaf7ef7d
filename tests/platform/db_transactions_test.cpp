// Transactions: rollback, a process killed in the middle of one, writers of several cooperative
// threads waiting for each other, and reads of other threads during an open transaction.
#include "db_support.h"
#include "thread_support.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using DbTransactions = DbTest;

// Checks what a transaction leaves behind, both in the tables and in the word searches over them.
// The tests add books and dictionary entries that carry a book's number, end the transaction in
// one of several ways, then query and compare the rows with a list built by L. The endings covered
// are commit, rollback, a killed process and a shutdown of the engine. The last two open the same
// path again through a second TestDb, so only what reached the file counts. The two-thread test
// depends on cooperative switching, because its threads share plain variables without a lock.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

TEST_F(DbTransactions, RollbackLeavesTheOldStateIndexesIncluded)
{
    const uint32_t b = db->books->add(QStringLiteral("Old"), QStringLiteral("old.tsv"));
    db->dic->add(QStringLiteral("apple"), QStringLiteral("manzana"), QString(), b);

    db->BeginTransaction();
    EXPECT_TRUE(db->InTransaction());
    const uint32_t nb = db->books->add(QStringLiteral("New"), QStringLiteral("new.tsv"));
    db->dic->add(QStringLiteral("apricot"), QStringLiteral("albaricoque"), QString(), nb);
    // The count covers the books table alone: it is 1, although apple, which belongs to that book,
    // also disappears from the next search.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM books WHERE fileName='old.tsv'")), 1);
    // Inside, the transaction sees its own changes, through the word index too.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='ap'")), L({"apricot"}));
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());

    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books")), L({"Old"}));
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='ap'")), L({"apple"}));
    // A match on part of a word would still find apricot if the rollback had left its entry
    // behind.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE searchIn LIKE 'ricot' no_case")), L({}));

    // Adding the rolled-back word again must give exactly one apricot, this time under the
    // surviving book.
    db->BeginTransaction();
    db->dic->add(QStringLiteral("apricot"), QStringLiteral("albaricoque"), QString(), b);
    db->Commit();
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='ap' ORDER BY original")),
              L({"apple", "apricot"}));
}

TEST_F(DbTransactions, EveryWordOfALargeTransactionIsFoundAfterCommitAndNoneAfterRollback)
{
    // Enough distinct words that the postings and the vocabulary take many statements to write.
    const uint32_t b = db->books->add(QStringLiteral("Big"), QStringLiteral("big.tsv"));
    const int n = 500;
    // Zero padding gives every number four digits, so 7 becomes kept0007. Without it, a prefix
    // search for alt1 would also match alt10 and alt100.
    const auto word = [](const char* prefix, int i) {
        return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 4, 10, QChar('0'));
    };
    // The commit pass runs first, so the rollback pass works on words that already have committed
    // entries: both passes use the same trad and alt words, and only kept or gone tells their
    // records apart.
    for (const bool commit : {true, false}) {
        const char* prefix = commit ? "kept" : "gone";
        db->BeginTransaction();
        for (int i = 0; i < n; ++i)
            db->dic->add(word(prefix, i), word("trad", i) + QStringLiteral("x"), word("alt", i), b);
        if (commit)
            db->Commit();
        else
            db->Rollback();
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(word(prefix, i).toStdString());
            const QStringList expected = commit ? QStringList{word(prefix, i)} : QStringList{};
            // All three conditions must meet in one record. For i = 7 in the rollback pass,
            // alt0007 and trad0007x still match the committed kept0007, and only gone0007 makes
            // the result empty.
            EXPECT_EQ(select("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='" +
                             word("alt", i) + "' AND LEFT(searchInVisible,0)='" + word(prefix, i) +
                             "' AND LEFT(searchIn,0)='" + word("trad", i) + "x'"),
                      expected);
            // Dropping two letters leaves the inside of a word: kept0007 gives pt0007 and trad0007
            // gives ad0007x. The test on original is needed in the rollback pass, where ad0007x
            // also occurs in the committed record.
            for (const QString& part : {word(prefix, i).mid(2), word("trad", i).mid(2) + "x"})
                EXPECT_EQ(select("SELECT original FROM Dictionary WHERE searchInVisible LIKE '" +
                                 part + "' AND original LIKE '" + prefix + "' no_case"),
                          expected);
        }
    }
}

TEST_F(DbTransactions, AFailingStatementInsideATransactionKeepsTheRecordsBeforeIt)
{
    const uint32_t b = db->books->add(QStringLiteral("B"), QStringLiteral("b.tsv"));
    db->BeginTransaction();
    db->dic->add(QStringLiteral("kiwi"), QStringLiteral("kiwi"), QString(), b);
    EXPECT_THROW(db->SqlExecute(QStringLiteral("DELETE FROM Dictionary WHERE nosuch=1")), VException);
    // The error undoes only its own statement. The transaction stays open, and the caller still
    // has to commit it or roll it back.
    EXPECT_TRUE(db->InTransaction());
    db->dic->add(QStringLiteral("kumquat"), QStringLiteral("quinoto"), QString(), b);
    db->Commit();
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='k' ORDER BY original")),
              L({"kiwi", "kumquat"}));
}

TEST_F(DbTransactions, MisuseRaises)
{
    EXPECT_THROW(db->Commit(), VException);
    db->BeginTransaction();
    // A second begin on the same thread raises, whereas one from another thread waits its turn, as
    // the two-writer test below shows. The outer transaction survives the error, so the Commit
    // that follows is valid.
    EXPECT_THROW(db->BeginTransaction(), VException);
    db->Commit();
    // Each entry point takes one kind of statement: SqlSelect refuses one that changes data, and
    // SqlExecute refuses one that returns rows.
    EXPECT_THROW(db->SqlSelect(QStringLiteral("DELETE FROM books")), VException);
    EXPECT_THROW(db->SqlExecute(QStringLiteral("SELECT bookName FROM books")), VException);
}

// Runs `body` in a child process that is then killed; returns once it is gone.
void inKilledChild(const std::function<void()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // The signal also marks success: a body that gives up through _exit ends with an exit
        // status instead, and the parent tells the two apart.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    // Waiting until the child is gone matters, since the caller opens the same database file next.
    waitpid(pid, &status, 0);
    // ASSERT_TRUE returns from this helper only, so the calling test goes on after a failure here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed before its end";
}

TEST_F(DbTransactions, AProcessKilledInATransactionLeavesTheLastCommittedState)
{
    const uint32_t b = db->books->add(QStringLiteral("Old"), QStringLiteral("old.tsv"));
    db->dic->add(QStringLiteral("apple"), QStringLiteral("manzana"), QString(), b);
    // Closed before the fork, so that parent and child do not share one open database.
    db->Close();

    inKilledChild([&] {
        TestDb child;
        // A test assertion in the child would not reach the parent's results, so a failed open is
        // reported through the exit status.
        if (!child.Open(path))
            _exit(2);
        child.BeginTransaction();
        const uint32_t nb = child.books->add(QStringLiteral("Committed"), QStringLiteral("c.tsv"));
        child.dic->add(QStringLiteral("cherry"), QStringLiteral("cereza"), QString(), nb);
        child.Commit();
        child.BeginTransaction();
        const uint32_t lost = child.books->add(QStringLiteral("Lost"), QStringLiteral("l.tsv"));
        for (int i = 0; i < 20000; ++i)
            child.dic->add(QStringLiteral("lost%1").arg(i), QStringLiteral("perdido"), QString(), lost);
        // This change touches data committed earlier, so the reopened file must bring back both
        // the Old book and its apple entry.
        child.SqlExecute(QStringLiteral("DELETE FROM books WHERE fileName='old.tsv'"));
        child.Flush(); // pending postings written, pages spilled: still uncommitted
    });

    TestDb again;
    ASSERT_TRUE(again.Open(path)) << again.ErrString().toStdString();
    auto c = again.SqlSelect(QStringLiteral("SELECT bookName FROM books ORDER BY RecID"));
    EXPECT_EQ(column(c.get()), L({"Old", "Committed"}));
    c = again.SqlSelect(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(searchIn,0)='' ORDER BY RecID"));
    EXPECT_EQ(column(c.get()), L({"apple", "cherry"}));
    c = again.SqlSelect(QStringLiteral("SELECT original FROM Dictionary WHERE searchInVisible='perdido'"));
    EXPECT_EQ(column(c.get()), L({}));
    // The next book gets a RecID of its own, and the file is sound.
    const uint32_t next = again.books->add(QStringLiteral("Next"), QStringLiteral("n.tsv"));
    // Old has number 1 and Committed 2. Lost was undone, so its number is free again and the next
    // book gets 3.
    EXPECT_EQ(next, 3u);
}

TEST_F(DbTransactions, ASecondWriterWaitsAndReadersSeeTheCommittedState)
{
    const uint32_t b = db->books->add(QStringLiteral("Base"), QStringLiteral("base.tsv"));
    std::vector<QString> log;
    bool aStarted = false, aMayCommit = false;
    QStringList seenByA, seenByMainDuringA;

    FnThread a([&] {
        db->BeginTransaction();
        log.push_back(QStringLiteral("A begins"));
        for (int i = 0; i < 50; ++i) {
            db->dic->add(QStringLiteral("alpha%1").arg(i), QStringLiteral("a"), QString(), b);
            // Set after the first add, so B wakes up only once A already holds the transaction.
            aStarted = true;
            // Hands control to the other threads after each record, while the transaction is still
            // open.
            platform::yield();
        }
        auto c = db->SqlSelect(QStringLiteral("SELECT COUNT(*) FROM Dictionary WHERE LEFT(searchIn,0)='alpha'"));
        seenByA = column(c.get());
        platform::waitUntil([&] { return aMayCommit; });
        // Logged before the Commit, because the Commit is what lets B go on; logged afterwards, it
        // could land behind "B begins".
        log.push_back(QStringLiteral("A commits"));
        db->Commit();
    });
    FnThread bThread([&] {
        platform::waitUntil([&] { return aStarted; });
        log.push_back(QStringLiteral("B wants to write"));
        db->BeginTransaction(); // waits for A
        log.push_back(QStringLiteral("B begins"));
        db->dic->add(QStringLiteral("beta"), QStringLiteral("b"), QString(), b);
        db->Commit();
        log.push_back(QStringLiteral("B commits"));
    });
    a.Run();
    bThread.Run();
    // A non-empty seenByA means that A has added all 50 records and is waiting for permission to
    // commit. The limit turns a deadlock into a failure instead of a hang.
    ASSERT_TRUE(platform::waitUntil([&] { return !seenByA.isEmpty(); }, 10000));
    // A holds its transaction open: the main thread reads the committed state, and writes wait.
    seenByMainDuringA = select(QStringLiteral("SELECT COUNT(*) FROM Dictionary WHERE LEFT(searchIn,0)='alpha'"));
    EXPECT_EQ(db->dic->RecordCount(), 0);
    aMayCommit = true;
    // Both threads capture local variables by reference, so they have to finish before the test
    // returns.
    ASSERT_TRUE(platform::waitUntil([&] { return !a.isRunning() && !bThread.isRunning(); }, 10000));

    EXPECT_EQ(seenByA, L({"50"}));
    EXPECT_EQ(seenByMainDuringA, L({"0"}));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("A begins"), QStringLiteral("B wants to write"),
                                         QStringLiteral("A commits"), QStringLiteral("B begins"),
                                         QStringLiteral("B commits")}));
    // 50 alpha records from A and one beta from B.
    EXPECT_EQ(db->dic->RecordCount(), 51);
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE searchInVisible='beta b'")), L({"beta"}));
}

TEST_F(DbTransactions, ShutdownClosesOpenDatabasesRollingBack)
{
    // Added outside any explicit transaction, so it is already committed when the shutdown comes.
    db->books->add(QStringLiteral("Kept"), QStringLiteral("k.tsv"));
    db->BeginTransaction();
    db->books->add(QStringLiteral("Dropped"), QStringLiteral("d.tsv"));
    VDataBase::Shutdown();
    EXPECT_FALSE(db->IsOpen());
    // The object outlives its database: a query on it raises an exception.
    EXPECT_THROW(db->SqlSelect(QStringLiteral("SELECT bookName FROM books")), VException);
    db.reset();
    // After a shutdown the engine has to be initialised again before any database can be opened.
    ASSERT_EQ(VDataBase::Init(3145728), 0);
    TestDb again;
    ASSERT_TRUE(again.Open(path));
    auto c = again.SqlSelect(QStringLiteral("SELECT bookName FROM books"));
    EXPECT_EQ(column(c.get()), L({"Kept"}));
}

} // namespace
