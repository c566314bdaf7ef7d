// The engine benchmark: generates a dictionary file of a million entries, imports it through
// BuildDB and times 20 lookups of each kind through SearchThread; then does the same import and
// queries with the sqlite3 shell on a plain table, and prints each figure with its ratio to that
// baseline and the goal it is measured against.
//
//   quorvel_engine_bench [--entries N] [--work FOLDER] [--import-only]

#include "engine_generator.h"

#include "core/AppLink.h"
#include "core/AppTypeConst.h"
#include "core/QuorvelPrefs.h"
#include "engine/BuildDB.h"
#include "engine/DicTable.h"
#include "engine/EIdb.h"
#include "engine/MainWindowLink.h"
#include "engine/ResultHighlight.h"
#include "engine/SearchThread.h"
#include "platform/Encodings.h"
#include "platform/RegEx.h"
#include "platform/db/VCursor.h"
#include "platform/FolderItem.h"
#include "platform/Thread.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window the benchmark's lookups fill: it keeps what the lookup puts into it.
class BenchWindow : public MainWindowLink {
public:
    explicit BenchWindow(EIdb* db) : db_(db) { search.setWin(this); }
    EIdb* theDatabase() override { return db_; }
    QString FindWordFLD_Text() const override { return term; }
    void FindWordFLD_SetText(const QString& t) override { term = t; }
    void FindWordFLD_SelectAll() override {}
    bool MainFLD_HasText() const override { return !text.isEmpty(); }
    void MainFLD_SetAvoidClickWord(bool) override {}
    void MainFLD_SetStyledText(const QByteArray& t, const QByteArray&) override { text = t; }
    int kindOfSearchPOP_ListIndex() const override { return kind; }
    void RecentsBTN_Add(const QString&) override {}
    void RecentsBTN_Clear() override {}
    void setUndoDone(bool) override {}
    bool NuovaRicerca() const override { return false; }
    void setFound(int displayed, int really) override { found = really ? really : displayed; }
    void SearchArrowsManager(bool) override {}
    void writeStartup() override {}
    void updateChooseDictFilePOP() override {}
    void runSearchThread() override { search.Run(); }
    QWidget* sheetParent() override { return &window; }

    QString term;
    int kind = 0;
    int found = 0;
    QByteArray text;
    QWidget window;
    SearchThread search;

private:
    EIdb* db_;
};

class BenchApp : public AppLink {
public:
    explicit BenchApp(const QString& folder)
        : prefs_(std::make_unique<QuorvelPrefs>(FolderItem(folder).child("Preferences"), "684"))
    {
        prefs_->setValue("MainWDTextFont", QString("Baskerville"));
        prefs_->setValue("MainWDTextSize", 16);
        setCurrent(this);
    }
    QuorvelPrefs* prefs() override { return prefs_.get(); }
    const AppTypeConst& AppType() override { return type_; }
    bool update510TMP() const override { return false; }
    void showMessageBox(const QString&, const QString&, int, const QString&) override {}
    void quit() override {}

private:
    std::unique_ptr<QuorvelPrefs> prefs_;
    AppTypeConst type_;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A line of /proc/self/status, in kB.
long statusKB(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto m = QRegularExpression(QString(key) + ":\\s*(\\d+)").match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

long peakMemoryKB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const auto m = QRegularExpression("VmHWM:\\s*(\\d+)").match(text);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

struct Kind {
    const char* name;
    int row;
    std::vector<std::string> terms;
    double goalMs;
    const char* shellCondition; // %1 is the term
};

QString sqlString(const std::string& term)
{
    return QString::fromStdString(term).replace("'", "''");
}

// Runs the sqlite3 shell on db with the given input; returns its standard output.
QString runShell(const QString& db, const QString& input, double* seconds = nullptr)
{
    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    shell.start("sqlite3", {"-batch", db});
    shell.write(input.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    if (seconds)
        *seconds = clock.nsecsElapsed() / 1e9;
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
    return QString::fromUtf8(shell.readAllStandardOutput());
}

void line(const char* what, double ours, double base, const char* unit, const char* goal)
{
    std::printf("%-34s %12.2f %-10s shell %12.2f   ratio %6.2f   goal %s\n", what, ours, unit,
                base, base > 0 ? ours / base : 0.0, goal);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 1000000;
    bool importOnly = false, lookupsOnly = false;
    int onlyKind = -1; // --kind N: only the Nth kind of lookup (from 0)
    int repeat = 1;    // --repeat N: each kind's lookups N times over (for profiling)
    QString work = QDir::currentPath() + "/bench_work";
    for (int i = 1; i < argc; ++i) {
        const QString arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--import-only")
            importOnly = true;
        else if (arg == "--lookups-only")
            lookupsOnly = true;
        else if (arg == "--entries" && hasValue)
            entries = QString(argv[++i]).toInt();
        else if (arg == "--repeat" && hasValue)
            repeat = QString(argv[++i]).toInt();
        else if (arg == "--kind" && hasValue)
            onlyKind = QString(argv[++i]).toInt();
        else if (arg == "--work" && hasValue)
            work = argv[++i];
    }
    // With --lookups-only the database an earlier run left in the work folder is looked up again
    // (for profiling the lookups), without the import and without the shell's figures.
    const QString tsv = work + "/Dictionary Files/Bench Dictionary.tsv";
    const QString plainDb = work + "/plain.sqlite";
    QElapsedTimer clock;
    if (!lookupsOnly) {
        QDir(work).removeRecursively();
        QDir().mkpath(work + "/Dictionary Files");
        clock.start();
        bench::generateDictionary(tsv.toStdString(), entries);
        std::printf("generated %d entries in %.2f s (%lld bytes)\n", entries, clock.nsecsElapsed() / 1e9,
                    (long long)QFileInfo(tsv).size());
    }
    BenchApp benchApp(work);
    if (VDataBase::Init(3145728) != 0)
        return 1;
    std::unique_ptr<EIdb> db;
    if (lookupsOnly) {
        db = std::make_unique<EIdb>();
        if (!db->Open(work + "/dictionary_02.vdb"))
            return 1;
    } else {
        db = std::make_unique<EIdb>(FolderItem(work + "/dictionary_02.vdb"));
    }
    BenchWindow win(db.get());

    if (!lookupsOnly) {
        // Our import, through the import thread, up to its commit. With --import-only the run ends
        // there (for profiling the import).
        const long memoryBefore = peakMemoryKB();
        clock.restart();
        new BuildDB(&win, FolderItem(tsv), true);
        platform::waitUntil([] { return BuildDB::running() == 0; });
        const double importSeconds = clock.nsecsElapsed() / 1e9;
        const long memoryPeak = peakMemoryKB();
        platform::waitUntil([&] { return !win.search.isRunning(); });
        const long imported = db->dic->RecordCount();
        if (importOnly) {
            std::printf("imported %ld entries in %.2f s\n", imported, importSeconds);
            return 0;
        }

        // The shell's plain import of the same file.
        double shellImportSeconds = 0;
        runShell(plainDb,
                 "CREATE TABLE d(original TEXT, translated TEXT, searchAlt TEXT);\n"
                 ".mode tabs\n.import '" + tsv + "' d\n",
                 &shellImportSeconds);

        std::printf("\nimported %ld entries (peak memory %.1f MB, %.1f MB before the import)\n\n",
                    imported, memoryPeak / 1024.0, memoryBefore / 1024.0);
        std::printf("%-34s %12s %-10s %18s %14s\n", "", "ours", "", "baseline", "");
        line("import, entries per second", entries / importSeconds, entries / shellImportSeconds,
             "entries/s", ">= 150000 and >= 1/3 of the shell's");
        line("import, seconds", importSeconds, shellImportSeconds, "s", "<= 3x the shell's");
        std::printf("%-34s %12.1f %-10s %18s %14s goal <= 250 MB\n", "import, peak memory",
                    memoryPeak / 1024.0, "MB", "", "");
    }
    const std::vector<Kind> kinds = {
        {"begin with", 0, bench::lookupTermsLong(), 5,
         "(' '||lower(original||' '||translated||' '||searchAlt)) LIKE '% %1%'"},
        {"equal", 2, bench::lookupTermsLong(), 5,
         "(' '||lower(original||' '||translated)||' ') LIKE '% %1 %'"},
        {"contain (3+ letters)", 3, bench::lookupTermsLong(), 30,
         "lower(original||' '||translated||' '||searchAlt) LIKE '%%1%'"},
        {"contain (1-2 letters)", 3, bench::lookupTermsShort(), 300,
         "lower(original||' '||translated||' '||searchAlt) LIKE '%%1%'"},
    };
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (onlyKind >= 0 && std::size_t(onlyKind) != k)
            continue;
        const Kind& kind = kinds[k];
        std::vector<double> ours, queries, layouts;
        QString script = ".output /dev/null\n.timer on\n";
        std::vector<std::string> terms;
        for (int r = 0; r < repeat; ++r)
            terms.insert(terms.end(), kind.terms.begin(), kind.terms.end());
        double first = -1;
        for (const std::string& term : terms) {
            win.term = QString::fromStdString(term);
            win.kind = kind.row;
            QElapsedTimer t;
            t.start();
            win.search.Run();
            platform::waitUntil([&] { return !win.search.isRunning(); });
            ours.push_back(t.nsecsElapsed() / 1e6);
            if (first < 0)
                first = ours.back();
            // The database's part of it: the same query alone.
            const SearchThread::Query q =
                SearchThread::makeQuery(win.term, kind.row, std::vector<int>());
            t.restart();
            auto cursor = db->SqlSelect(q.sql);
            queries.push_back(t.nsecsElapsed() / 1e6);
            // And the result text with its style table, at most 120 records.
            if (cursor && cursor->FirstRecord()) {
                const std::unique_ptr<ResultHighlight> highlight = SearchThread::makeHighlight(q);
                t.restart();
                SearchThread::layoutResults(*cursor, *highlight);
                layouts.push_back(t.nsecsElapsed() / 1e6);
            }
            // Like a lookup: the number of matches and the first 120 in order, in one query.
            script += "SELECT count(*) OVER (), original, translated FROM d WHERE " +
                      QString(kind.shellCondition).arg(sqlString(term)) +
                      " ORDER BY original LIMIT 120;\n";
        }
        const QString out = lookupsOnly ? QString() : runShell(plainDb, script);
        std::vector<double> shell;
        auto it = QRegularExpression("Run Time: real ([0-9.]+)").globalMatch(out);
        while (it.hasNext())
            shell.push_back(it.next().captured(1).toDouble() * 1000);
        const std::string what = std::string("lookup ") + kind.name + ", median";
        const std::string goal = "<= " + std::to_string(int(kind.goalMs)) + " ms";
        line(what.c_str(), median(ours), shell.empty() ? 0 : median(shell), "ms", goal.c_str());
        std::printf("%-34s %12.2f ms\n", "  of which the query alone", median(queries));
        std::printf("%-34s %12.2f ms\n", "  the first (tables read into memory)", first);
        if (!layouts.empty())
            std::printf("%-34s %12.2f ms\n", "  the result layout alone", median(layouts));
    }
    std::printf("%-34s %12.1f MB (%.1f MB of it the database file mapped)\n", "peak memory after the lookups",
                peakMemoryKB() / 1024.0, statusKB("RssFile") / 1024.0);
    std::printf("%-34s %12.1f MB\n", "  memory in use now, not the file", statusKB("RssAnon") / 1024.0);
    win.search.Kill();
    return 0;
}
