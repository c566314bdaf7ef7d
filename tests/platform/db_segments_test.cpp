// The dictionary's lookups over records that came and went in many ways: books imported each in
// its own transaction and in any order, one book filled by several transactions and by single
// records, records deleted from a big transaction, from a whole book and from an open transaction,
// records with no book or with a book that is gone, records moved to another book, the same
// headword many times, a reopened file and a cursor whose records are deleted under it. Every
// answer is held to a model of what the test put in: the records are kept in the test as they are
// added, changed and deleted, and the lookups' meaning is worked out from them here.
#include "db_support.h"
#include "thread_support.h"

#include "platform/db/VTextFold.h"

#include <QRegularExpression>
#include <functional>
#include <map>
#include <set>

namespace {

struct Record {
    QString original, translated, alt;
    uint32_t book = 0; // 0: none
    // The two computed fields, as the table declares them.
    QString searchIn() const { return (original + ' ' + translated + ' ' + alt).toLower(); }
    QString searchInVisible() const { return (original + ' ' + translated).toLower(); }
};

bool wordChar(QChar c) { return c.isLetterOrNumber() || c.category() == QChar::Mark_SpacingCombining; }

// The folded term begins at the start of a word of the folded text (and, whole, ends at the end of
// one).
bool atWord(const QString& text, const char* term, bool whole)
{
    const QString f = VTextFold::fold(text), t = VTextFold::fold(QString::fromUtf8(term));
    for (qsizetype i = f.indexOf(t); i >= 0; i = f.indexOf(t, i + 1)) {
        const qsizetype end = i + t.size();
        if ((i == 0 || !wordChar(f[i - 1])) && (!whole || end == f.size() || !wordChar(f[end])))
            return true;
    }
    return false;
}
bool begins(const QString& text, const char* term) { return atWord(text, term, false); }
bool equals(const QString& text, const char* term) { return atWord(text, term, true); }
bool contains(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

struct Condition {
    const char* where;
    std::function<bool(const Record&)> test;
};

bool firstOrThird(const Record& r) { return r.book == 1 || r.book == 3; }
bool secondOrThird(const Record& r) { return r.book == 2 || r.book == 3; }

// The lookups' conditions: a word's start and a whole word on both indexed fields, contain of one,
// two and more letters and of a pattern with no literal text, and books chosen.
const std::vector<Condition>& conditions()
{
    static const std::vector<Condition> all = {
        {"(LEFT(d.searchIn,0)='a')", [](const Record& r) { return begins(r.searchIn(), "a"); }},
        {"(LEFT(d.searchIn,0)='app')", [](const Record& r) { return begins(r.searchIn(), "app"); }},
        {"(LEFT(d.searchIn,0)='ice cream')", [](const Record& r) { return begins(r.searchIn(), "ice cream"); }},
        {"(LEFT(d.searchIn,0)='hid')", [](const Record& r) { return begins(r.searchIn(), "hid"); }},
        {"(d.searchInVisible='apple')", [](const Record& r) { return equals(r.searchInVisible(), "apple"); }},
        {"(d.searchInVisible='apfel')", [](const Record& r) { return equals(r.searchInVisible(), "apfel"); }},
        {"(d.searchInVisible='manzana')", [](const Record& r) { return equals(r.searchInVisible(), "manzana"); }},
        {"d.searchIn LIKE 'e' no_case", [](const Record& r) { return contains(r.searchIn(), "e"); }},
        {"d.searchIn LIKE 'pl' no_case", [](const Record& r) { return contains(r.searchIn(), "pl"); }},
        {"d.searchIn LIKE 'ppl' no_case", [](const Record& r) { return contains(r.searchIn(), "ppl"); }},
        {"d.searchIn LIKE 'anana' no_case", [](const Record& r) { return contains(r.searchIn(), "anana"); }},
        {"d.searchIn LIKE 'a.c' no_case", [](const Record& r) { return contains(r.searchIn(), "a.c"); }},
        {"(d.myBook=1 OR d.myBook=3) AND (LEFT(d.searchIn,0)='a')",
         [](const Record& r) { return firstOrThird(r) && begins(r.searchIn(), "a"); }},
        {"(d.myBook=1 OR d.myBook=3) AND (d.searchInVisible='apple')",
         [](const Record& r) { return firstOrThird(r) && equals(r.searchInVisible(), "apple"); }},
        {"(d.myBook=1 OR d.myBook=3) AND d.searchIn LIKE 'ppl' no_case",
         [](const Record& r) { return firstOrThird(r) && contains(r.searchIn(), "ppl"); }},
        // A book left out before two that are chosen.
        {"(d.myBook=2 OR d.myBook=3) AND (LEFT(d.searchIn,0)='a')",
         [](const Record& r) { return secondOrThird(r) && begins(r.searchIn(), "a"); }},
        {"(d.myBook=2 OR d.myBook=3) AND d.searchIn LIKE 'e' no_case",
         [](const Record& r) { return secondOrThird(r) && contains(r.searchIn(), "e"); }},
    };
    return all;
}

QString lookup(const char* where)
{
    return QStringLiteral("SELECT d.original, d.translated, b.bookName, d.RecID FROM [Dictionary] d, [books] b "
                          "WHERE d.myBook=b.RecID AND %1 ORDER BY d.myBook, d.original")
        .arg(QString::fromUtf8(where));
}

// Every row of a lookup's cursor, walked from the first, as RecID|original|translated|bookName.
QStringList walk(VCursor* c)
{
    QStringList out;
    for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord())
        out << QStringList{c->Field(4)->GetString(), c->Field(1)->GetString(), c->Field(2)->GetString(),
                           c->Field(3)->GetString()}
                   .join('|');
    return out;
}

// Empty when both are the same, else where they first differ (results run to thousands of rows).
QString difference(const QStringList& got, const QStringList& want)
{
    if (got == want)
        return {};
    qsizetype i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return QStringLiteral("%1 rows, %2 wanted; row %3 is \"%4\", \"%5\" wanted")
        .arg(got.size())
        .arg(want.size())
        .arg(i)
        .arg(i < got.size() ? got[i] : QStringLiteral("<none>"), i < want.size() ? want[i] : QStringLiteral("<none>"));
}

// A few headwords, translations and extra search texts that the conditions find in many ways.
const char* const kStems[] = {"apple", "apricot", "banana", "cabbage", "abc", "grape", "lemon",
                              "melon", "peach", "ice cream", "well-known", "Äpfel", "Apple", "café"};
const char* const kWords[] = {"manzana", "albaricoque", "plátano", "col", "uva", "limón",
                              "melocotón", "helado", "manzana verde"};

// The database and the test's model of it: every change goes to both.
class Library {
public:
    explicit Library(TestDb& db) : db_(db) {}

    uint32_t book(const QString& name)
    {
        const uint32_t id = db_.books->add(name, name + QStringLiteral(".tsv"));
        EXPECT_GT(id, 0u);
        books[id] = name;
        return id;
    }
    int64_t add(const QString& original, const QString& translated, uint32_t book, const QString& alt = {})
    {
        const int64_t id = db_.dic->add(original, translated, alt, book);
        EXPECT_TRUE(id > 0 && !records.count(id)) << id;
        records[id] = {original, translated, alt, book};
        return id;
    }
    // Entry i of the generated ones, its headword after `prefix`.
    int64_t add(int i, uint32_t book, const QString& prefix = {})
    {
        const int stems = int(std::size(kStems)), words = int(std::size(kWords));
        QString original = prefix + QString::fromUtf8(kStems[i % stems]);
        if (i % 3 == 1)
            original += ' ' + QString::number(i);
        else if (i % 3 == 2)
            original += QString::number(i);
        return add(original, QString::fromUtf8(kWords[(i * 7) % words]), book,
                   i % 4 == 0 ? QStringLiteral("hidden") : QString());
    }
    void addMany(int from, int to, uint32_t book, const QString& prefix = {})
    {
        for (int i = from; i < to; ++i)
            add(i, book, prefix);
    }

    void begin()
    {
        db_.BeginTransaction();
        saved_ = {records, books};
    }
    void commit() { db_.Commit(); }
    void rollback()
    {
        db_.Rollback();
        std::tie(records, books) = saved_;
    }

    // DELETE FROM [Dictionary] WHERE `where`; `which` says the same of the model.
    void erase(const QString& where, const std::function<bool(int64_t, const Record&)>& which)
    {
        int64_t n = 0;
        for (auto it = records.begin(); it != records.end();)
            if (which(it->first, it->second)) {
                it = records.erase(it);
                ++n;
            } else {
                ++it;
            }
        EXPECT_GT(n, 0) << where.toStdString();
        EXPECT_EQ(db_.SqlExecute(QStringLiteral("DELETE FROM [Dictionary] WHERE ") + where), n) << where.toStdString();
    }
    void erase(const std::vector<int64_t>& ids)
    {
        QStringList list;
        for (int64_t id : ids)
            list << QString::number(id);
        const std::set<int64_t> doomed(ids.begin(), ids.end());
        erase(QStringLiteral("RecID IN (%1)").arg(list.join(QStringLiteral(", "))),
              [&](int64_t id, const Record&) { return doomed.count(id) != 0; });
    }
    // Deleting a book deletes its records.
    void eraseBook(uint32_t id)
    {
        EXPECT_EQ(db_.SqlExecute(QStringLiteral("DELETE FROM [books] WHERE RecID = %1").arg(id)), 1);
        books.erase(id);
        std::erase_if(records, [&](const auto& r) { return r.second.book == id; });
    }
    void move(int64_t id, uint32_t book)
    {
        EXPECT_EQ(db_.SqlExecute(QStringLiteral("UPDATE [Dictionary] SET myBook = %1 WHERE RecID = %2").arg(book).arg(id)),
                  1);
        records.at(id).book = book;
    }

    // The rows the lookup with `c` must give: the records of an existing book that meet it, by
    // book, then by the headword's fold, then its plain text, then RecID.
    QStringList expected(const Condition& c) const
    {
        struct Hit {
            uint32_t book;
            std::string fold, plain; // UTF-8: in code point order
            int64_t id;
            auto operator<=>(const Hit&) const = default;
        };
        std::vector<Hit> hits;
        for (const auto& [id, r] : records)
            if (books.count(r.book) && c.test(r))
                hits.push_back({r.book, VTextFold::fold(r.original.toStdString()), r.original.toStdString(), id});
        std::sort(hits.begin(), hits.end());
        QStringList out;
        for (const Hit& h : hits) {
            const Record& r = records.at(h.id);
            out << QStringList{QString::number(h.id), r.original, r.translated, books.at(r.book)}.join('|');
        }
        return out;
    }

    std::map<int64_t, Record> records;
    std::map<uint32_t, QString> books;
    // Holds the lookups to the model at this point of the building; `when` names it.
    std::function<void(const char* when)> check;
    // The same from another thread while this one holds a transaction open: that thread sees
    // what was committed.
    void checkFromAnotherThread(const char* when)
    {
        std::swap(records, saved_.first);
        std::swap(books, saved_.second);
        bool done = false;
        FnThread reader([&] {
            check(when);
            done = true;
        });
        reader.Run();
        EXPECT_TRUE(platform::waitUntil([&] { return done; }, 120000)) << when;
        std::swap(records, saved_.first);
        std::swap(books, saved_.second);
    }

private:
    TestDb& db_;
    std::pair<std::map<int64_t, Record>, std::map<uint32_t, QString>> saved_;
};

class DbSegments : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        lib = std::make_unique<Library>(*db);
        lib->check = [this](const char* when) { checkLookups(when); };
    }

    // Every condition's lookup (or those at `only`), twice (the second answer may come another
    // way than the first), against the model; returns the longest result's length.
    qsizetype checkLookups(const char* when, const std::vector<size_t>& only = {})
    {
        qsizetype longest = 0;
        for (size_t k = 0; k < conditions().size(); ++k) {
            if (!only.empty() && std::find(only.begin(), only.end(), k) == only.end())
                continue;
            const Condition& c = conditions()[k];
            const QString sql = lookup(c.where);
            const QStringList want = lib->expected(c);
            longest = std::max(longest, want.size());
            for (int pass = 0; pass < 2; ++pass) {
                auto cursor = db->SqlSelect(sql);
                if (!cursor) {
                    ADD_FAILURE() << when << ": no cursor for " << sql.toStdString();
                    continue;
                }
                EXPECT_EQ(cursor->RecordCount(), want.size()) << when << ": " << sql.toStdString();
                EXPECT_EQ(difference(walk(cursor.get()), want), QString()) << when << ": " << sql.toStdString();
            }
        }
        return longest;
    }

    std::unique_ptr<Library> lib;
};

struct Situation {
    const char* name;
    void (*build)(Library&);
};

void PrintTo(const Situation& s, std::ostream* os) { *os << s.name; }

class DbSegmentSituations : public DbSegments, public ::testing::WithParamInterface<Situation> {};

const Situation kSituations[] = {
    {"BooksImportedEachInItsTransactionThenTheFirstImportedAgain",
     [](Library& lib) {
         // As the import does it: the book and its records in one transaction.
         for (int b = 0; b < 3; ++b) {
             lib.begin();
             const uint32_t id = lib.book(QStringLiteral("Book %1").arg(b + 1));
             lib.addMany(b * 150, b * 150 + 150, id);
             lib.commit();
             lib.check("a book imported");
         }
         // The first book's file changed: its records are replaced in a later transaction, so the
         // records of the latest transaction sort before those of the earlier ones.
         lib.begin();
         lib.erase(QStringLiteral("myBook=1"), [](int64_t, const Record& r) { return r.book == 1; });
         lib.addMany(450, 650, 1);
         lib.commit();
     }},
    {"BooksFilledInTheReverseOrderOfTheirRecIDs",
     [](Library& lib) {
         for (int b = 1; b <= 3; ++b)
             lib.book(QStringLiteral("Book %1").arg(b));
         for (uint32_t b = 3; b >= 1; --b) {
             lib.begin();
             lib.addMany(int(b) * 100, int(b) * 100 + 120, b);
             lib.commit();
             lib.check("a book filled");
         }
     }},
    {"OneBookInTransactionsWhoseHeadwordsInterleaveAndInSingleRecords",
     [](Library& lib) {
         for (int b = 1; b <= 3; ++b)
             lib.book(QStringLiteral("Book %1").arg(b));
         for (const char* letters : {"ace", "bdf"}) {
             lib.begin();
             for (int i = 0; i < 180; ++i)
                 lib.add(i, 1, QString(QChar(letters[i % 3])) + '-');
             lib.commit();
             lib.check("a transaction committed");
         }
         // Each a transaction of its own, between the others' headwords and in the other books.
         for (int i = 0; i < 40; ++i)
             lib.add(i + 200, i % 5 == 0 ? 3 : i % 5 == 1 ? 2 : 1, QString(QChar("abcdef"[i % 6])) + '-');
     }},
    {"RecordsDeletedFromABigTransactionABookAndAnOpenTransaction",
     [](Library& lib) {
         for (int b = 1; b <= 3; ++b)
             lib.book(QStringLiteral("Book %1").arg(b));
         lib.begin();
         for (int i = 0; i < 600; ++i)
             lib.add(i, uint32_t(i % 3 + 1));
         lib.commit();
         const std::vector<int64_t> ids = [&] {
             std::vector<int64_t> all;
             for (const auto& r : lib.records)
                 all.push_back(r.first);
             return all;
         }();
         // A few of the big transaction, its first and last among them.
         lib.erase({ids.front(), ids[1], ids[130], ids[131], ids[299], ids.back()});
         lib.check("a few deleted");
         // All of one book.
         lib.erase(QStringLiteral("myBook=2"), [](int64_t, const Record& r) { return r.book == 2; });
         lib.check("a book's records deleted");
         // Added and deleted before the commit, some by a word condition; older ones deleted too.
         lib.begin();
         lib.addMany(600, 700, 1);
         lib.addMany(700, 760, 3);
         lib.erase(QStringLiteral("RecID > %1 AND RecID < %2").arg(ids.back() + 10).arg(ids.back() + 40),
                   [&](int64_t id, const Record&) { return id > ids.back() + 10 && id < ids.back() + 40; });
         lib.erase(QStringLiteral("myBook=3 AND searchIn LIKE 'melon' no_case"),
                   [](int64_t, const Record& r) { return r.book == 3 && contains(r.searchIn(), "melon"); });
         lib.check("inside the transaction, which sees its own changes");
         lib.checkFromAnotherThread("beside the open transaction");
         lib.commit();
         lib.check("added and deleted in one transaction");
         // Records added then rolled back leave nothing, deletions rolled back neither.
         lib.begin();
         lib.addMany(760, 800, 2);
         lib.erase({ids[10], ids[11]});
         lib.rollback();
         lib.check("rolled back");
         // Most of a transaction deleted.
         lib.begin();
         const int64_t first = lib.add(800, 1) + 1;
         lib.addMany(801, 900, 1);
         lib.commit();
         lib.erase(QStringLiteral("RecID > %1").arg(first + 5),
                   [&](int64_t id, const Record&) { return id > first + 5; });
         lib.check("most of a transaction deleted");
         // The emptied book filled again.
         lib.begin();
         lib.addMany(900, 1050, 2);
         lib.commit();
         lib.add(1050, 2);
     }},
    {"RecordsOfNoBookOfABookGoneAndMovedToAnotherBook",
     [](Library& lib) {
         for (int b = 1; b <= 3; ++b)
             lib.book(QStringLiteral("Book %1").arg(b));
         lib.begin();
         for (int i = 0; i < 600; ++i)
             lib.add(i, i % 7 == 0 ? 0 : uint32_t(i % 3 + 1));
         lib.commit();
         lib.eraseBook(3);
         lib.check("a book deleted");
         // Records that point to the book gone, added and moved there: the lookups join them to
         // no book.
         lib.addMany(600, 620, 3);
         lib.add(QStringLiteral("apple"), QStringLiteral("manzana"), 0);
         // A book's RecID is not given again: the new one does not collect the records of the
         // one gone.
         EXPECT_EQ(lib.book(QStringLiteral("Book 4")), 4u);
         lib.add(QStringLiteral("apple"), QStringLiteral("manzana"), 4);
         lib.check("records of a book gone");
         // Records moved between books move in the order too.
         const auto firstOf = [&](uint32_t book) {
             for (const auto& [id, r] : lib.records)
                 if (r.book == book)
                     return id;
             return int64_t(0);
         };
         lib.move(firstOf(1), 3);
         lib.move(firstOf(2), 1);
         lib.move(lib.records.rbegin()->first, 2);
     }},
    {"TheSameHeadwordManyTimesAndHeadwordsEqualButForCaseAndAccents",
     [](Library& lib) {
         for (int b = 1; b <= 3; ++b)
             lib.book(QStringLiteral("Book %1").arg(b));
         const char* const alike[] = {"apple", "Apple", "Äpfel", "apfel", "Apfel", "APPLE", "äpfel"};
         for (int t = 0; t < 3; ++t) {
             lib.begin();
             for (int i = 0; i < 100; ++i)
                 lib.add(QString::fromUtf8(alike[(i + t) % std::size(alike)]),
                         QString::fromUtf8(kWords[i % std::size(kWords)]) + QStringLiteral(" %1").arg(t),
                         uint32_t((i + t) % 3 + 1));
             lib.commit();
             lib.add(QStringLiteral("apple"), QStringLiteral("manzana"), 1);
             lib.add(QStringLiteral("Apple"), QStringLiteral("manzana"), 3);
             lib.check("a round of the same headwords");
         }
     }},
};

TEST_P(DbSegmentSituations, LookupsAnswerAsTheRecordsPutInAndAfterReopening)
{
    GetParam().build(*lib);
    ASSERT_FALSE(HasFailure());
    const qsizetype longest = checkLookups("built");
    // Results over several of the cursor's pages.
    EXPECT_GT(longest, qsizetype(2 * VCursor::PageSize));
    db->Close();
    ASSERT_TRUE(db->Open(path)) << db->ErrString().toStdString();
    checkLookups("reopened");
}

INSTANTIATE_TEST_SUITE_P(, DbSegmentSituations, ::testing::ValuesIn(kSituations),
                         [](const ::testing::TestParamInfo<Situation>& info) { return std::string(info.param.name); });

TEST_F(DbSegments, ThreeThousandRecordsOverThreeBooks)
{
    for (int b = 0; b < 3; ++b) {
        lib->begin();
        const uint32_t id = lib->book(QStringLiteral("Book %1").arg(b + 1));
        lib->addMany(b * 1000, b * 1000 + 1000, id);
        lib->commit();
    }
    EXPECT_GT(checkLookups("3000 records"), qsizetype(1000));
}

// A transaction as big as a real dictionary's import makes it: tens of thousands of records, the
// same few headwords thousands of times (ties kept in RecID order), the books interleaved; one as
// big rolled back first leaves nothing behind. Then a few deleted, so the segment is indexed anew.
TEST_F(DbSegments, FiftyThousandRecordsInOneTransactionAfterOneRolledBack)
{
    lib->begin();
    const uint32_t first = lib->book(QStringLiteral("Book 1"));
    lib->addMany(0, 40000, first, QStringLiteral("gone "));
    lib->rollback();

    lib->begin();
    uint32_t books[3];
    for (int b = 0; b < 3; ++b)
        books[b] = lib->book(QStringLiteral("Book %1").arg(b + 1));
    for (int i = 0; i < 50000; ++i)
        lib->add(i, books[(i / 7) % 3]);
    lib->commit();
    // A word's start, a whole word, contain and a word's start in two books.
    const std::vector<size_t> some = {1, 4, 9, 12};
    EXPECT_GT(checkLookups("50000 records", some), qsizetype(10000));

    std::vector<int64_t> doomed;
    size_t k = 0;
    for (const auto& r : lib->records)
        if (k++ % 9973 == 0)
            doomed.push_back(r.first);
    lib->erase(doomed);
    checkLookups("a few deleted", some);
}

// A cursor taken before some of its records are deleted: it keeps its records and their number,
// the rows of the deleted ones may read blank, the others read as they were.
TEST_F(DbSegments, ACursorTakenBeforeADeleteIsWalkedAfterIt)
{
    // The lookup, and the same with the book's date, whose later pages are read when visited.
    for (const bool dated : {false, true}) {
        SCOPED_TRACE(dated ? "with the date" : "the lookup");
        if (dated) { // a database of its own
            db = std::make_unique<TestDb>();
            ASSERT_TRUE(db->Create(dir.filePath(QStringLiteral("dated.vdb"))));
            lib = std::make_unique<Library>(*db);
        }
        for (int b = 1; b <= 3; ++b)
            lib->book(QStringLiteral("Book %1").arg(b));
        lib->begin();
        for (int i = 0; i < 900; ++i)
            lib->add(i, uint32_t(i % 3 + 1));
        lib->commit();
        const Condition& c = conditions()[7]; // contain 'e': results over several pages
        ASSERT_STREQ(c.where, "d.searchIn LIKE 'e' no_case");
        const QStringList want = lib->expected(c);
        ASSERT_GT(want.size(), qsizetype(3 * VCursor::PageSize));
        const auto idAt = [&](qsizetype i) { return want[i].section('|', 0, 0).toLongLong(); };

        QString sql = lookup(c.where);
        if (dated)
            sql.replace(QStringLiteral("b.bookName"), QStringLiteral("b.modifyDate"));
        auto cursor = db->SqlSelect(sql);
        ASSERT_TRUE(cursor);
        ASSERT_EQ(cursor->RecordCount(), want.size());

        // Some on the first page and on later ones, the last among them, and all of a book.
        std::set<int64_t> gone;
        for (qsizetype i : {qsizetype(0), qsizetype(5), qsizetype(VCursor::PageSize), qsizetype(VCursor::PageSize + 1),
                            qsizetype(2 * VCursor::PageSize + 3), want.size() - 1})
            gone.insert(idAt(i));
        lib->erase(std::vector<int64_t>(gone.begin(), gone.end()));
        for (qsizetype i = 0; i < want.size(); ++i)
            if (want[i].endsWith(QStringLiteral("|Book 3")))
                gone.insert(idAt(i));
        lib->eraseBook(3);

        const auto check = [&](qsizetype i) {
            EXPECT_EQ(cursor->CurrentPosition(), i + 1);
            const QStringList got = {cursor->Field(4)->GetString(), cursor->Field(1)->GetString(),
                                     cursor->Field(2)->GetString()};
            if (gone.count(idAt(i)) && got[1].isEmpty() && got[2].isEmpty() && (got[0].isEmpty() || got[0] == u"0"))
                return; // read blank
            EXPECT_EQ(got, want[i].split('|').mid(0, 3)) << "row " << i;
        };
        qsizetype i = 0;
        for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord())
            check(i++);
        EXPECT_EQ(i, want.size());
        for (bool ok = cursor->LastRecord(); ok; ok = cursor->PrevRecord())
            check(--i);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(cursor->RecordCount(), want.size());

        // A new lookup no longer has them.
        auto after = db->SqlSelect(lookup(c.where));
        ASSERT_TRUE(after);
        EXPECT_EQ(difference(walk(after.get()), lib->expected(c)), QString());
    }
}

} // namespace
