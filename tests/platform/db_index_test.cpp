// Lookups answered from the word index: the same records in the same order as SQLite gives for
// the same statement, changes seen at the next query, and pages read on demand.
#include "db_support.h"

#include "platform/Seams.h"
#include "platform/db/VSqlFunctions.h"
#include "platform/db/VTextFold.h"
#include "platform/db/VWordIndex.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <mutex>
#include <sqlite3.h>

namespace {

class DbIndex : public DbTest {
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
        QRandomGenerator rng(7);
        db->BeginTransaction();
        for (int i = 0; i < 400; ++i) {
            const QString o = QString::fromUtf8(stems[i % 12]) + (i < 12 ? QString() : QString::number(i));
            const QString t = QString::fromUtf8(words[rng.bounded(12)]) + "; " +
                              QString::fromUtf8(words[rng.bounded(12)]);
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

TEST_F(DbIndex, AnswersAsSQLiteDoes)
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
    const char* const shapes[] = {
        "SELECT d.original, d.translated, b.bookName, d.RecID FROM [Dictionary] d, [books] b "
        "WHERE d.myBook=b.RecID AND %1 ORDER BY d.myBook, d.original",
        "SELECT original, RecID, myBook FROM [Dictionary] d WHERE %1 ORDER BY d.original DESC",
        "SELECT b.bookName, d.original FROM [books] b, [Dictionary] d WHERE b.RecID = d.myBook AND "
        "%1 ORDER BY d.original, d.myBook DESC",
        "SELECT d.RecID FROM [Dictionary] d WHERE %1",
    };
    const int64_t before = db->AnsweredByIndex();
    int plannable = 0;
    for (const char* shape : shapes) {
        for (const char* condition : conditions) {
            const QString where = QString::fromUtf8(condition);
            const QString sql = QString::fromUtf8(shape).arg(where);
            // A condition on plain text sends the same statement to SQLite.
            const QString viaSqlite =
                QString::fromUtf8(shape).arg("(" + where + ") AND d.original <> 'never there'");
            const int64_t counted = db->AnsweredByIndex();
            auto fast = db->SqlSelect(sql);
            plannable += db->AnsweredByIndex() > counted;
            auto slow = db->SqlSelect(viaSqlite);
            QStringList a = rows(fast.get()), b = rows(slow.get());
            if (!QString::fromUtf8(shape).contains(QStringLiteral("ORDER BY"))) {
                a.sort();
                b.sort();
            }
            EXPECT_EQ(a, b) << sql.toStdString();
            EXPECT_EQ(fast ? fast->RecordCount() : -1, slow ? slow->RecordCount() : -1) << sql.toStdString();
        }
    }
    // The index answers the statements in the lookup order (book, headword) whose conditions
    // other than the one on words read the book alone: the first shape's first eleven.
    EXPECT_EQ(plannable, db->AnsweredByIndex() - before);
    EXPECT_EQ(plannable, 11);
}

// The lookups held to a plain scan of every record, written here from the rules alone: the
// records are read once with no condition, the conditions and the orders are worked out in the
// test. The data has what breaks a careless evaluator: the same headword several times in a book
// (ties), records pointing to no book, deleted records and gaps in the RecIDs, and several-word
// texts whose words also stand in another order.
class DbPlainScan : public DbIndex {
protected:
    struct Entry {
        int64_t id = 0;
        QString original, searchIn, searchInVisible;
        int64_t book = 0; // 0: none
    };

    void SetUp() override
    {
        DbIndex::SetUp();
        for (int i = 0; i < 3; ++i) {
            db->dic->add(QStringLiteral("apple"), QStringLiteral("manzana %1").arg(i), QString(), b1);
            db->dic->add(QStringLiteral("Apple"), QStringLiteral("poma"), QString(), b1);
            db->dic->add(QStringLiteral("ice cream"), QStringLiteral("helado"), QString(), i == 1 ? 0 : b2);
            db->dic->add(QStringLiteral("cream of ice"), QStringLiteral("crema de hielo"), QString(), b2);
            db->dic->add(QStringLiteral("Ice-Cream cone"), QStringLiteral("cucurucho"), QString(), b3);
        }
        ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM [Dictionary] WHERE RecID = 405 OR RecID = 411")), 0);
        auto c = db->SqlSelect(QStringLiteral(
            "SELECT RecID, original, searchIn, searchInVisible, myBook FROM [Dictionary]"));
        ASSERT_TRUE(c);
        for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord())
            all.push_back({c->Field(1)->GetString().toLongLong(), c->Field(2)->GetString(),
                           c->Field(3)->GetString(), c->Field(4)->GetString(),
                           c->Field(5)->GetString().toLongLong()});
        ASSERT_GT(all.size(), 300u);
    }

    static bool wordChar(QChar c) { return c.isLetterOrNumber() || c.category() == QChar::Mark_SpacingCombining; }
    // The folded term at the start of a word of the folded text, and (whole) at the end of one.
    static bool words(const QString& text, const QString& term, bool whole)
    {
        const QString f = VTextFold::fold(text), t = VTextFold::fold(term);
        for (qsizetype i = 0; i + t.size() <= f.size(); ++i) {
            if ((i > 0 && wordChar(f[i - 1])) || f.mid(i, t.size()) != t)
                continue;
            const qsizetype end = i + t.size();
            if (!whole || end == f.size() || !wordChar(f[end]))
                return true;
        }
        return false;
    }
    static bool contains(const QString& text, const char* pattern)
    {
        return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption)
            .match(text)
            .hasMatch();
    }

    // Text order: the fold, then the plain text (as UTF-8 bytes).
    static int textOrder(const QString& a, const QString& b)
    {
        const int folds = VTextFold::fold(a).compare(VTextFold::fold(b));
        if (folds != 0)
            return folds;
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    static int numberOrder(int64_t a, int64_t b) { return a < b ? -1 : b < a ? 1 : 0; } // 0 (none) first

    std::vector<Entry> all;
};

TEST_F(DbPlainScan, LookupsAnswerAsAPlainScan)
{
    using Test = std::function<bool(const Entry&)>;
    const uint32_t one = b1, two = b2, three = b3;
    const struct {
        QString where;
        Test test;
    } conditions[] = {
        {"(LEFT(d.searchIn,0)='app')", [](const Entry& e) { return words(e.searchIn, "app", false); }},
        {"(LEFT(d.searchIn,0)='ice cream')", [](const Entry& e) { return words(e.searchIn, "ice cream", false); }},
        {"(d.searchInVisible='ice cream')", [](const Entry& e) { return words(e.searchInVisible, "ice cream", true); }},
        {"(d.searchInVisible='cream')", [](const Entry& e) { return words(e.searchInVisible, "cream", true); }},
        {"(d.searchInVisible='manzana')", [](const Entry& e) { return words(e.searchInVisible, "manzana", true); }},
        {"(LEFT(d.searchIn,0)='c++')", [](const Entry& e) { return words(e.searchIn, "c++", false); }},
        {"(LEFT(d.searchIn,0)='nino')", [](const Entry& e) { return words(e.searchIn, "nino", false); }},
        {"d.searchIn LIKE 'man[zs]' no_case", [](const Entry& e) { return contains(e.searchIn, "man[zs]"); }},
        {"d.searchIn LIKE 'a' no_case", [](const Entry& e) { return contains(e.searchIn, "a"); }},
        {"d.searchIn LIKE 'cream of' no_case", [](const Entry& e) { return contains(e.searchIn, "cream of"); }},
        {QStringLiteral("(d.myBook=%1 OR d.myBook=%2) AND (LEFT(d.searchIn,0)='a')").arg(one).arg(three),
         [&](const Entry& e) { return (e.book == one || e.book == three) && words(e.searchIn, "a", false); }},
        {QStringLiteral("NOT (d.myBook = %1) AND d.searchIn LIKE 'e' no_case").arg(two),
         [&](const Entry& e) { return e.book != 0 && e.book != two && contains(e.searchIn, "e"); }},
        {QStringLiteral("d.myBook IN (%1, %2) AND NOT (d.searchIn LIKE 'hidden' no_case)").arg(one).arg(two),
         [&](const Entry& e) { return (e.book == one || e.book == two) && !contains(e.searchIn, "hidden"); }},
    };
    using Order = std::function<int(const Entry&, const Entry&)>;
    const struct {
        const char* sql; // %1 is the condition; the RecID is the last column
        bool joined;     // only the records of an existing book
        Order order;     // before the RecID
    } shapes[] = {
        {"SELECT d.original, b.bookName, d.RecID FROM [Dictionary] d, [books] b "
         "WHERE d.myBook=b.RecID AND %1 ORDER BY d.myBook, d.original",
         true,
         [](const Entry& a, const Entry& b) {
             const int n = numberOrder(a.book, b.book);
             return n ? n : textOrder(a.original, b.original);
         }},
        {"SELECT original, myBook, RecID FROM [Dictionary] d WHERE %1 ORDER BY d.myBook DESC, d.original",
         false,
         [](const Entry& a, const Entry& b) {
             const int n = numberOrder(b.book, a.book);
             return n ? n : textOrder(a.original, b.original);
         }},
        {"SELECT b.bookName, d.RecID FROM [books] b, [Dictionary] d WHERE b.RecID = d.myBook AND "
         "%1 ORDER BY d.original DESC",
         true, [](const Entry& a, const Entry& b) { return textOrder(b.original, a.original); }},
    };
    for (const auto& shape : shapes) {
        for (const auto& condition : conditions) {
            QStringList expected;
            std::vector<Entry> hits;
            for (const Entry& e : all)
                if ((!shape.joined || (e.book != 0 && e.book <= three)) && condition.test(e))
                    hits.push_back(e);
            std::stable_sort(hits.begin(), hits.end(), [&](const Entry& a, const Entry& b) {
                const int o = shape.order(a, b);
                return o ? o < 0 : a.id < b.id;
            });
            for (const Entry& e : hits)
                expected << QString::number(e.id);
            const QString sql = QString::fromUtf8(shape.sql).arg(condition.where);
            // Both ways of answering: a condition on plain text keeps a statement from the index.
            const QString viaSqlite = QString::fromUtf8(shape.sql).arg("(" + condition.where + ") AND d.original <> 'never there'");
            for (const QString& statement : {sql, viaSqlite}) {
                auto c = db->SqlSelect(statement);
                ASSERT_TRUE(c) << statement.toStdString();
                EXPECT_EQ(column(c.get(), c->FieldCount()), expected) << statement.toStdString();
            }
        }
    }
}

TEST_F(DbIndex, ChangesShowAtTheNextQuery)
{
    const QString sql = QStringLiteral("SELECT d.original, b.bookName FROM [Dictionary] d, [books] b WHERE "
                                       "d.myBook=b.RecID AND (LEFT(d.searchIn,0)='zebra') ORDER BY d.myBook, d.original");
    // The index answers, and sees the change at once.
    const auto twice = [&](int col) {
        const int64_t before = db->AnsweredByIndex();
        const QStringList first = select(sql, col), second = select(sql, col);
        EXPECT_EQ(first, second);
        EXPECT_EQ(db->AnsweredByIndex(), before + 2);
        return second;
    };
    EXPECT_TRUE(twice(1).isEmpty());
    const uint32_t id = db->dic->add(QStringLiteral("zebra"), QStringLiteral("cebra"), QString(), b2);
    EXPECT_EQ(twice(2), QStringList{QStringLiteral("Phrase book")});
    ASSERT_EQ(db->SqlExecute(QStringLiteral("UPDATE [Dictionary] SET myBook = %1 WHERE RecID = %2").arg(b3).arg(id)), 1);
    EXPECT_EQ(twice(2), QStringList{QStringLiteral("Extra")});

    // The thread that holds the transaction sees its own records; others see them at the commit.
    db->BeginTransaction();
    db->dic->add(QStringLiteral("zebra crossing"), QStringLiteral("paso de cebra"), QString(), b3);
    EXPECT_EQ(select(sql).size(), 2);
    db->Rollback();
    EXPECT_EQ(select(sql), QStringList{QStringLiteral("zebra")});

    // Deleting the book deletes its records.
    ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM [books] WHERE RecID = %1").arg(b3)), 0);
    EXPECT_TRUE(twice(1).isEmpty());
}

TEST_F(DbIndex, LaterPagesComeFromTheQuerysMoment)
{
    const QString sql =
        QStringLiteral("SELECT d.original, d.RecID FROM [Dictionary] d WHERE d.searchIn LIKE 'a' no_case "
                       "ORDER BY d.original");
    auto c = db->SqlSelect(sql);
    ASSERT_TRUE(c);
    ASSERT_GT(c->RecordCount(), int64_t(2 * VCursor::PageSize));
    const QStringList all = rows(c.get());
    ASSERT_TRUE(c->LastRecord());
    EXPECT_EQ(c->Field(1)->GetString(), all.back().section('|', 0, 0));
    ASSERT_TRUE(c->PrevRecord());
    EXPECT_EQ(c->Field(1)->GetString(), all[all.size() - 2].section('|', 0, 0));

    // The rows come from the query's moment: a change after it does not show, even after Close.
    auto later = db->SqlSelect(sql);
    ASSERT_TRUE(later);
    ASSERT_GT(db->SqlExecute(QStringLiteral("DELETE FROM [Dictionary] WHERE RecID > 300")), 0);
    db->Close();
    EXPECT_EQ(rows(later.get()), all);

    // A lookup the index answers reads its later pages from the database when visited: blank
    // once it is closed.
    ASSERT_TRUE(db->Open(path));
    auto dated = db->SqlSelect(QStringLiteral("SELECT d.original, b.modifyDate FROM [Dictionary] d, [books] b "
                                              "WHERE d.myBook=b.RecID AND d.searchIn LIKE 'a' no_case ORDER BY d.myBook, d.original"));
    ASSERT_TRUE(dated && dated->RecordCount() > int64_t(VCursor::PageSize));
    db->Close();
    ASSERT_TRUE(dated->FirstRecord());
    EXPECT_FALSE(dated->Field(1)->GetString().isEmpty());
    ASSERT_TRUE(dated->LastRecord());
    EXPECT_TRUE(dated->Field(1)->GetString().isEmpty());
}

// Texts that keep their case in a word-indexed field, for "contain" lookups whose candidates the
// index may keep without a check: plain texts beside texts whose fold does not go code point by
// code point with them (a combining mark, ß, æ, ø, µ, Cyrillic), and texts that a careless rule
// would take because their fold holds the literal.
class Notes : public VBaseObject {
public:
    explicit Notes(VDataBase* db)
        : VBaseObject(db, QStringLiteral("Notes")),
          body(new VVarChar(this, QStringLiteral("body"), 100, QStringLiteral("English"), VVarChar::FlagIndexByWords))
    {
        SetLookupOrder({body});
    }
    VVarChar* body;
};

class NotesDb : public VDataBase {
public:
    NotesDb() : notes(new Notes(this)) { SetSchemaVersion(1); }
    Notes* notes;
};

class DbPlainCandidates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(VDataBase::Init(3145728), 0);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("notes.vdb"));
        ASSERT_TRUE(db.Create(path)) << db.ErrString().toStdString();
        const char* const texts[] = {
            "water", "Water", "WATER", "wáter", "WÁTER", "wa\u0301ter", "underwater world",
            "вода water", "ВОДА", "вода", "Straße", "strasse", "STRASSE", "æther", "aether",
            "smørrebrød", "smorrebrod", "µgram", "mgram", "rýze", "ryze", "rÿze", "RYZE",
            "o'clock", "o clock", "oclock", "abc++", "abc", "xabc+", "naïve", "NAÏVE",
            "nai\u0308ve", "façade", "FAÇADE", "fac\u0327ade", "« water »", "water × 2"};
        db.BeginTransaction();
        for (const char* t : texts) {
            db.notes->SetBlank();
            db.notes->body->SetString(QString::fromUtf8(t));
            db.notes->AddRecord();
        }
        db.Commit();
    }

    // The RecIDs, ascending, of the records SQLite's own check selects, read by the plain SQLite
    // library with the layer's functions.
    std::vector<int64_t> plainAnswer(const QString& pattern, bool caseless) const
    {
        std::vector<int64_t> ids;
        sqlite3* c = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        VSqlFunctions::install(c);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(c, "SELECT RecID FROM Notes WHERE vx_regexp(body, ?1, ?2) ORDER BY RecID", -1,
                                     &st, nullptr),
                  SQLITE_OK);
        const QByteArray p = pattern.toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, caseless ? 1 : 0);
        while (sqlite3_step(st) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(c);
        return ids;
    }

    QTemporaryDir dir;
    QString path;
    NotesDb db;
};

TEST_F(DbPlainCandidates, ContainLookupsAnswerAsSQLitesCheck)
{
    const struct {
        const char* pattern;
        bool caseless;
    } cases[] = {
        {"w[aáàâäãå]t[eéèêë]r", true},    // plain forms all taken: the combining acute is checked
        {"w[aáàâäãå]t[eéèêë]r", false},   // case counts: "Water" is a candidate, not an answer
        {"water", true},                     // á is a plain form of a that the pattern lacks
        {"WATER", false},
        {"r[yÿ]z[eéèêë]", true},            // ý is missing from the class
        {"str[aáàâäãå]ss[eéèêë]", true},    // ß folds to two letters
        {"str[aáàâäãå](ss|ß)[eéèêë]", true}, // a group
        {"[aáàâäãå][eéèêë]th[eéèêë]r", true}, // æ folds to two letters
        {"sm[oóòôöõ]rr", true},              // ø folds to o but is no o with an accent
        {"[µμ]gram", true},
        {"вода", true},
        {"ВОДА", false},
        {"na[iíìîï]v[eéèêë]", true},
        {"f[aáàâäãå][cç][aáàâäãå]d[eéèêë]", true},
        {"[oóòôöõ]\\'[cç]l[oóòôöõ][cç]k", true}, // a separator inside the literal
        {"[aáàâäãå]b[cç]\\+\\+", true},          // and after it
        {"o\\'clock", true},
        {"c\\+\\+", true},
    };
    const QString shape = QStringLiteral("SELECT n.body, n.RecID FROM [Notes] n WHERE n.body LIKE '%1'%2 ORDER BY n.body");
    for (const auto& c : cases) {
        // The pattern of LIKE keeps its backslashes: the expression reads them.
        const QString pattern = QString::fromUtf8(c.pattern);
        const std::vector<int64_t> expected = plainAnswer(pattern, c.caseless);
        const int64_t before = db.AnsweredByIndex();
        auto cursor = db.SqlSelect(shape.arg(pattern, c.caseless ? QStringLiteral(" no_case") : QString()));
        ASSERT_TRUE(cursor) << c.pattern;
        EXPECT_EQ(db.AnsweredByIndex(), before + 1) << c.pattern;
        std::vector<int64_t> ids;
        for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord())
            ids.push_back(cursor->Field(2)->GetString().toLongLong());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, expected) << c.pattern << (c.caseless ? " no_case" : "");
    }
}

// A file indexed before segments listed their records whose text is not plain is indexed afresh
// when opened, so that those records are still checked.
TEST_F(DbPlainCandidates, FilesOfTheEarlierIndexLayoutAreIndexedAfresh)
{
    db.Close();
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c,
                           "DELETE FROM vx_Notes_body_post WHERE word = char(1);"
                           "UPDATE vx_meta SET value = '3' || substr(value, instr(value, ';')) WHERE key = 'index_layout'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
    ASSERT_TRUE(db.Open(path)) << db.ErrString().toStdString();
    const QString pattern = QString::fromUtf8("w[aáàâäãå]t[eéèêë]r");
    auto cursor = db.SqlSelect(QStringLiteral("SELECT n.RecID FROM [Notes] n WHERE n.body LIKE '%1' no_case ORDER BY n.body").arg(pattern));
    ASSERT_TRUE(cursor);
    std::vector<int64_t> ids;
    for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord())
        ids.push_back(cursor->Field(1)->GetString().toLongLong());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, plainAnswer(pattern, true));
}

// The index's own word for the records whose text is not plain, and the candidates it vouches for.
TEST(DbPlainPostings, TheIndexVouchesForPlainCandidatesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("w.sqlite"))).constData(), &db), SQLITE_OK);
    VWordIndex index(QStringLiteral("t"), QStringLiteral("f"));
    index.createSchema(db);
    // Ranks 0..5 are RecIDs 1..6.
    const char* const texts[] = {"water", "Wáter", "wa\u0301ter", "вода water", "waters", "ryze"};
    for (int64_t k = 0; k < 6; ++k)
        index.add(k + 1, texts[k]);
    index.settle();
    std::vector<std::string_view> words;
    for (size_t k = 0; k < index.pendingWords(); ++k)
        words.push_back(index.pendingWord(k));
    EXPECT_EQ(std::count(words.begin(), words.end(), VWordIndex::NotPlain), 1);
    index.rank(1, {0, 1, 2, 3, 4, 5});
    index.addToVocabulary(db, words);
    index.writePending(db, 1);
    {
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + index.vocabTable() + " WHERE word = ?1").c_str(),
                                     -1, &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(s, 1, VWordIndex::NotPlain.data(), int(VWordIndex::NotPlain.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 0);
        sqlite3_finalize(s);
    }

    const auto ranks = [](const std::vector<VWordIndex::Hits>& hits) {
        std::vector<uint32_t> out;
        for (const VWordIndex::Hits& h : hits)
            out.insert(out.end(), h.ranks.begin(), h.ranks.end());
        return out;
    };
    // Every plain form taken: only the texts that are not plain are left to the check.
    VWordIndex::Candidates c = index.like(db, QString::fromUtf8("w[aáàâäãå]t[eéèêë]r"), true, false);
    ASSERT_TRUE(c.indexed);
    EXPECT_FALSE(c.exact);
    EXPECT_EQ(ranks(c.segs), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(c.unsure.has_value());
    EXPECT_EQ(ranks(*c.unsure), (std::vector<uint32_t>{2, 3}));
    // Plain candidates alone: no check at all.
    c = index.like(db, QString::fromUtf8("w[aáàâäãå]t[eéèêë]rs"), true, false);
    EXPECT_TRUE(c.exact);
    EXPECT_EQ(ranks(c.segs), (std::vector<uint32_t>{4}));
    // A plain form the pattern does not take, case that counts, a separator, a group: all checked.
    for (const char* p : {"water", "w[aáàâäãå]t[eéèêë]r!", "(w|W)[aáàâäãå]t[eéèêë]r", "r[yÿ]z[eéèêë]"}) {
        c = index.like(db, QString::fromUtf8(p), true, false);
        EXPECT_TRUE(c.indexed) << p;
        EXPECT_FALSE(c.exact || c.unsure) << p;
    }
    c = index.like(db, QString::fromUtf8("w[aáàâäãå]t[eéèêë]rs"), false, false);
    EXPECT_FALSE(c.exact || c.unsure);
    sqlite3_close(db);
}

// One big transaction in which a word's long list meets the short lists of the longer words it
// begins, some records holding two or three of them: a prefix counts each record once, in the
// lookup order, whichever way the lists are put together.
TEST_F(DbTest, APrefixOfSeveralWordsCountsEachRecordOnce)
{
    const uint32_t book = db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
    std::vector<QString> translations;
    db->BeginTransaction();
    for (int i = 0; i < 3000; ++i) {
        QString t = i % 10 == 0 ? QStringLiteral("zebra") : QStringLiteral("caballo");
        if (i % 997 == 3) // 3, 1000 (with zebra), 1997, 2994
            t += QStringLiteral(" zebras");
        if (i % 1499 == 2 || i == 1000) // 2, 1000 (all three), 1501
            t += QStringLiteral(" zebu");
        translations.push_back(t);
        db->dic->add(QStringLiteral("head%1").arg(i, 4, 10, QLatin1Char('0')), t, QString(), book);
    }
    db->Commit();
    const struct {
        const char* condition;
        std::function<bool(const QString&)> holds;
    } cases[] = {
        {"LEFT(d.searchIn,0)='zeb'", [](const QString& t) { return t.contains(QStringLiteral("zeb")); }},
        {"LEFT(d.searchIn,0)='zebr'", [](const QString& t) { return t.contains(QStringLiteral("zebr")); }},
        {"LEFT(d.searchIn,0)='z'", [](const QString& t) { return t.contains(QStringLiteral("z")); }},
        {"d.searchInVisible='zebras'", [](const QString& t) { return t.contains(QStringLiteral("zebras")); }},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (size_t i = 0; i < translations.size(); ++i)
            if (c.holds(translations[i]))
                expected << QStringLiteral("head%1").arg(int(i), 4, 10, QLatin1Char('0'));
        const QString sql = QStringLiteral("SELECT d.original FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID "
                                           "AND (%1) ORDER BY d.myBook, d.original")
                                .arg(QString::fromUtf8(c.condition));
        const int64_t before = db->AnsweredByIndex();
        auto cursor = db->SqlSelect(sql);
        ASSERT_TRUE(cursor) << c.condition;
        EXPECT_EQ(db->AnsweredByIndex(), before + 1) << c.condition;
        EXPECT_EQ(cursor->RecordCount(), expected.size()) << c.condition;
        EXPECT_EQ(column(cursor.get()), expected) << c.condition;
    }
}

// Posting lists whose gaps take one, two and three bytes and more, side by side in one list.
TEST_F(DbTest, GapsOfAnySizeInAPostingList)
{
    const uint32_t book = db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
    const std::vector<int> rare = {0, 1, 2, 130, 131, 20000, 20001, 36000, 39999};
    const int n = 40000;
    db->BeginTransaction();
    for (int i = 0; i < n; ++i) {
        QString t = i % 3 == 0 ? QStringLiteral("common") : QStringLiteral("other");
        if (std::binary_search(rare.begin(), rare.end(), i))
            t += QStringLiteral(" rare");
        db->dic->add(QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0')), t, QString(), book);
    }
    db->Commit();
    const auto lookup = [&](const char* word) {
        return select(QStringLiteral("SELECT d.original FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID AND "
                                     "(d.searchInVisible='%1') ORDER BY d.myBook, d.original")
                          .arg(QString::fromUtf8(word)));
    };
    QStringList expected;
    for (int i : rare)
        expected << QStringLiteral("w%1").arg(i, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(lookup("rare"), expected);
    const QStringList common = lookup("common");
    ASSERT_EQ(common.size(), (n + 2) / 3);
    EXPECT_EQ(common.front(), QStringLiteral("w00000"));
    EXPECT_EQ(common.back(), QStringLiteral("w39999"));
}

} // namespace
