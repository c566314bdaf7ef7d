// The database layer on a million dictionary entries: the bulk insert (lines split into fields and
// added one record at a time in one transaction) and the three lookups as the lookup builds them.
// Reports entries per second for the insert and, for the lookups, the median time per query and the
// mean number of records found.
#include "platform/db/VBaseObject.h"
#include "platform/db/VCursor.h"
#include "platform/db/VDataBase.h"
#include "platform/db/VDateTime.h"
#include "platform/db/VObjectPtr.h"
#include "platform/db/VScanPool.h"
#include "platform/db/VVarChar.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>

namespace {

// QUORVEL_DB_BENCH_ENTRIES sets another number of entries.
const int Entries = qEnvironmentVariableIsSet("QUORVEL_DB_BENCH_ENTRIES")
                        ? qEnvironmentVariableIntValue("QUORVEL_DB_BENCH_ENTRIES")
                        : 1000000;

class Books : public VBaseObject {
public:
    explicit Books(VDataBase* db) : VBaseObject(db, QStringLiteral("books"))
    {
        new VVarChar(this, QStringLiteral("bookName"), 50, QStringLiteral("English"));
        fileName = new VVarChar(this, QStringLiteral("fileName"), 50, QStringLiteral("English"));
        new VDateTime(this, QStringLiteral("modifyDate"));
    }
    VVarChar* fileName;
};

class Entries_ : public VBaseObject {
public:
    Entries_(VDataBase* db, VBaseObject* books) : VBaseObject(db, QStringLiteral("Dictionary"))
    {
        original = new VVarChar(this, QStringLiteral("original"), 100, QStringLiteral("English"), 1);
        translated = new VVarChar(this, QStringLiteral("translated"), 255, QStringLiteral("Spanish"));
        searchAlt = new VVarChar(this, QStringLiteral("searchAlt"), 255, QStringLiteral("English"));
        auto* visible = new VVarChar(this, QStringLiteral("searchInVisible"), 356, QStringLiteral("English"), 8);
        auto* all = new VVarChar(this, QStringLiteral("searchIn"), 612, QStringLiteral("English"), 8);
        myBook = new VObjectPtr(this, QStringLiteral("myBook"), books, 1);
        visible->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated))"));
        all->SetMethod(QStringLiteral("LOWER(CONCAT(original,' ',translated,' ',searchAlt))"));
    }
    VVarChar *original, *translated, *searchAlt;
    VObjectPtr* myBook;
};

class Db : public VDataBase {
public:
    Db()
    {
        books = new Books(this);
        dic = new Entries_(this, books);
        SetSchemaVersion(2);
    }
    Books* books;
    Entries_* dic;
};

// Dictionary-like lines: a headword of one to three words, one to four translations, sometimes
// extra search text. The words come from a vocabulary of 300,000 made of Spanish-looking
// syllables with accents, drawn with a frequency that falls with the rank (as in real text).
QByteArrayList makeLines(int n, QStringList& sampleWords)
{
    static const char* syl[] = {"ma", "na", "za", "po", "la", "ca", "sa", "te", "re", "ni", "ño", "qu",
                                "to", "ri", "al", "en", "es", "co", "mi", "de", "ba", "lo", "ve", "ta",
                                "ción", "gue", "é", "rá", "ex", "tr", "ble", "st", "pe", "fi", "gu", "ho"};
    QRandomGenerator rng(42);
    constexpr int Vocabulary = 300000;
    QStringList vocab;
    vocab.reserve(Vocabulary);
    for (int i = 0; i < Vocabulary; ++i) {
        QString w;
        const int k = 2 + int(rng.bounded(4)); // two to five syllables, four to a dozen letters
        for (int j = 0; j < k; ++j)
            w += QString::fromUtf8(syl[rng.bounded(int(std::size(syl)))]);
        vocab << w;
    }
    const auto word = [&] {
        const double r = std::exp(rng.generateDouble() * std::log(double(Vocabulary)));
        return vocab[std::min(Vocabulary - 1, int(r) - 1)];
    };
    const auto words = [&](int most) {
        QStringList ws;
        const int k = 1 + int(rng.bounded(most));
        for (int i = 0; i < k; ++i)
            ws << word();
        return ws.join(u' ');
    };
    QByteArrayList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString head = words(3);
        QStringList tr;
        const int k = 1 + int(rng.bounded(4));
        for (int j = 0; j < k; ++j)
            tr << words(3);
        QString line = head + u'\t' + tr.join(QStringLiteral("; "));
        if (rng.bounded(4) == 0)
            line += u'\t' + words(2);
        lines << line.toUtf8();
    }
    // The terms looked up: words of the vocabulary, each as likely as the next (a user looks up
    // words, not their frequency).
    for (int i = 0; i < 1000; ++i)
        sampleWords << vocab[int(rng.bounded(Vocabulary))];
    return lines;
}

struct Fixture {
    QTemporaryDir dir;
    Db db;
    QStringList sample;
    double importSeconds = 0;
    double addSeconds = 0; // the part before the commit
    Fixture()
    {
        VDataBase::Init(3145728);
        const QByteArrayList lines = makeLines(Entries, sample);
        db.Create(dir.filePath(QStringLiteral("bench.vdb")));
        QElapsedTimer t;
        t.start();
        db.BeginTransaction();
        db.books->SetBlank();
        db.books->fileName->SetString(QStringLiteral("bench.tsv"));
        const uint32_t book = db.books->AddRecord();
        for (const QByteArray& line : lines) {
            const QStringList f = QString::fromUtf8(line).split(u'\t');
            db.dic->SetBlank();
            db.dic->original->SetString(f.value(0));
            db.dic->translated->SetString(f.value(1));
            if (!f.value(2).isEmpty())
                db.dic->searchAlt->SetString(f.value(2));
            db.dic->myBook->setValue(book);
            db.dic->AddRecord();
        }
        addSeconds = t.elapsed() / 1000.0;
        db.Commit();
        db.Flush();
        importSeconds = t.elapsed() / 1000.0;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Import(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture().importSeconds);
    state.counters["entries_per_s"] = Entries / fixture().importSeconds;
    state.counters["seconds"] = fixture().importSeconds;
    state.counters["commit_seconds"] = fixture().importSeconds - fixture().addSeconds;
}
BENCHMARK(BM_Import)->Iterations(1);

// The progress sheet reads the entries' count every second while imports run.
void BM_RecordCount(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture().db.dic->RecordCount());
}
BENCHMARK(BM_RecordCount)->Iterations(20)->Unit(benchmark::kMillisecond);

const char* const Head = "SELECT d.original, d.translated, b.bookName FROM [Dictionary] d, [books] b "
                         "WHERE d.myBook=b.RecID AND ";

// kind 0 begin with, 2 equal, 3 contain; the term cut to `len` letters (0 = whole).
void lookup(benchmark::State& state, int kind, int len)
{
    Fixture& f = fixture();
    std::vector<double> ms;
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        QString term = f.sample[int(i++ % size_t(f.sample.size()))].toLower();
        if (len > 0)
            term = term.left(len);
        QString cond;
        if (kind == 0)
            cond = QStringLiteral("(LEFT(d.searchIn,0)='%1')").arg(term);
        else if (kind == 2)
            cond = QStringLiteral("(d.searchInVisible='%1')").arg(term);
        else
            cond = QStringLiteral("d.searchIn LIKE '%1' no_case").arg(term);
        QElapsedTimer t;
        t.start();
        auto c = f.db.SqlSelect(QLatin1String(Head) + cond + QStringLiteral(" ORDER BY d.myBook, d.original"));
        found += c ? c->RecordCount() : 0;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["found_avg"] = double(found) / double(ms.size());
}

void BM_BeginWith(benchmark::State& s) { lookup(s, 0, 0); }
void BM_BeginWith3(benchmark::State& s) { lookup(s, 0, 3); }
void BM_Equal(benchmark::State& s) { lookup(s, 2, 0); }
void BM_Contain(benchmark::State& s) { lookup(s, 3, 0); }
void BM_Contain4(benchmark::State& s) { lookup(s, 3, 4); }
BENCHMARK(BM_BeginWith)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeginWith3)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equal)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contain)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contain4)->Iterations(100)->Unit(benchmark::kMillisecond);

// A "contain" pattern with no usable literal checks every record: the pool's threads share the
// table (the argument: how many threads).
void BM_ScanRegexp(benchmark::State& state)
{
    Fixture& f = fixture();
    VScanPool pool(f.db.Path().toUtf8(), 3145728, int(state.range(0)));
    VSqlDialect::Bind pattern;
    pattern.isText = true;
    pattern.text = "[aeiou]{3}";
    size_t found = 0;
    for (auto _ : state)
        found = pool.filter("\"Dictionary\" AS d", "d.\"RecID\"", "vx_regexp(d.\"searchIn\", ?1, 1)", {pattern})
                    .size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_ScanRegexp)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond);

// What handing a call to the pool's waiting threads costs, beside starting and joining seven
// threads for each call: a list just big enough to be cut in parts, a condition that costs
// nothing, on one thread and on eight.
void BM_ScanSmallList(benchmark::State& state)
{
    Fixture& f = fixture();
    VScanPool pool(f.db.Path().toUtf8(), 3145728, int(state.range(0)));
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= 4096; ++id)
        ids.push_back(id * 37);
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.filter("\"Dictionary\" AS d", "d.\"RecID\"", "1", {}, &ids));
}
BENCHMARK(BM_ScanSmallList)->Arg(1)->Arg(8)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_SpawnSevenThreads(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::thread> ts;
        for (int i = 0; i < 7; ++i)
            ts.emplace_back([] {});
        for (std::thread& t : ts)
            t.join();
    }
}
BENCHMARK(BM_SpawnSevenThreads)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
