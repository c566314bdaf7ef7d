// The engine benchmark: generates a dictionary file of a million entries, imports it through
// BuildDB and times 20 lookups of each kind through SearchThread, the first of each kind just
// after the database was opened; then builds the peers a user would pick instead (SQLite's FTS5
// word and trigram indexes, engine_peers.h) over the same rows in this process and times the same
// lookups there. It prints every figure with the peers' and the ratio, the import against the
// sqlite3 shell's plain import of the same rows, and the process's peak memory (VmHWM): after our
// import and lookups, for the peers alone, and at the end.
//
//   quorvel_engine_bench [--entries N] [--work FOLDER] [--import-only] [--lookups-only]
//                        [--kind N] [--repeat N] [--no-peers] [--peers-only]
// --peers-only times the peers alone, in a process of their own, on the rows an earlier run left
// in the work folder: their own peak memory.

#include "engine_generator.h"
#include "engine_peers.h"

#include "core/AppLink.h"
#include "core/AppTypeConst.h"
#include "core/QuorvelPrefs.h"
#include "engine/BuildDB.h"
#include "engine/DicTable.h"
#include "engine/EIdb.h"
#include "engine/MainWindowLink.h"
#include "engine/ResultHighlight.h"
#include "engine/SearchThread.h"
#include "mainwindow/Select_Clicked_Word.h"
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

void line(const char* what, double ours, double peer, const char* unit, const char* goal)
{
    std::printf("%-40s %10.2f %10.2f %-4s %7.2f   %s\n", what, ours, peer, unit, peer > 0 ? ours / peer : 0.0, goal);
}

// Sets the process's peak memory (VmHWM) back to what it holds now.
void resetPeakMemory()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 1000000;
    bool importOnly = false, lookupsOnly = false, peers = true, peersOnly = false;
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
        else if (arg == "--no-peers")
            peers = false;
        else if (arg == "--peers-only")
            peersOnly = true;
        else if (arg == "--entries" && hasValue)
            entries = QString(argv[++i]).toInt();
        else if (arg == "--repeat" && hasValue)
            repeat = std::max(1, QString(argv[++i]).toInt());
        else if (arg == "--kind" && hasValue)
            onlyKind = QString(argv[++i]).toInt();
        else if (arg == "--work" && hasValue)
            work = argv[++i];
    }
    // With --lookups-only the database an earlier run left in the work folder is looked up again
    // (for profiling the lookups), without the import, the shell and the peers.
    const QString tsv = work + "/Dictionary Files/Bench Dictionary.tsv";
    const QString plainDb = work + "/plain.sqlite";
    const QString dbPath = work + "/dictionary_02.vdb";
    QElapsedTimer clock;
    if (peersOnly) {
        // The peers alone, in a process of their own, over the rows an earlier run generated:
        // their own peak memory.
        bench::Peers p;
        const double build = p.build((work + "/peers.sqlite").toStdString(), tsv.toStdString());
        std::printf("the peers' import %.2f s\n", build);
        const std::pair<int, std::vector<std::string>> kinds[] = {
            {0, bench::lookupTermsLong()}, {2, bench::lookupTermsLong()}, {3, bench::lookupTermsLong()},
            {3, bench::lookupTermsShort()}};
        for (const auto& [row, terms] : kinds) {
            p.reopen();
            std::vector<double> times;
            for (int r = -1; r < repeat; ++r)
                for (const std::string& term : terms) {
                    QElapsedTimer t;
                    t.start();
                    p.lookup(row, term);
                    times.push_back(t.nsecsElapsed() / 1e6);
                    if (r < 0) {
                        std::printf("kind %d: first %.2f ms", row, times.back());
                        times.clear();
                        break;
                    }
                }
            std::printf(", median %.2f ms\n", median(times));
        }
        std::printf("the peers' process peak (VmHWM) %.1f MB\n", peakMemoryKB() / 1024.0);
        return 0;
    }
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
        if (!db->Open(dbPath))
            return 1;
    } else {
        db = std::make_unique<EIdb>(FolderItem(dbPath));
    }
    BenchWindow win(db.get());

    double importSeconds = 0, shellImportSeconds = 0;
    long importPeak = 0;
    if (!lookupsOnly) {
        // Our import, through the import thread, up to its commit. With --import-only the run ends
        // there (for profiling the import).
        clock.restart();
        new BuildDB(&win, FolderItem(tsv), true);
        platform::waitUntil([] { return BuildDB::running() == 0; });
        importSeconds = clock.nsecsElapsed() / 1e9;
        importPeak = peakMemoryKB();
        platform::waitUntil([&] { return !win.search.isRunning(); });
        const long imported = db->dic->RecordCount();
        std::printf("imported %ld entries in %.2f s (peak memory %.1f MB)\n", imported, importSeconds,
                    importPeak / 1024.0);
        if (importOnly)
            return 0;
        // The shell's plain import of the same file.
        runShell(plainDb,
                 "CREATE TABLE d(original TEXT, translated TEXT, searchAlt TEXT);\n"
                 ".mode tabs\n.import '" + tsv + "' d\n",
                 &shellImportSeconds);
    }

    struct Kind {
        const char* name;
        int row;
        std::vector<std::string> terms;
        const char* goalMedian;
    };
    const std::vector<Kind> kinds = {
        {"begin with", 0, bench::lookupTermsLong(), "<= 2 ms"},
        {"equal", 2, bench::lookupTermsLong(), "<= 2 ms"},
        {"contain, 3+ letters", 3, bench::lookupTermsLong(), "<= 10 ms"},
        {"contain, 1-2 letters", 3, bench::lookupTermsShort(), "<= 60 ms"},
    };
    struct Figures {
        double first = 0, median = 0, query = 0, layout = 0, shown = 0;
    };
    std::vector<Figures> ours(kinds.size()), theirs(kinds.size());
    // The main window's result field, at about its size on the screen.
    Select_Clicked_Word resultField;
    resultField.resize(640, 480);
    resultField.show();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (onlyKind >= 0 && std::size_t(onlyKind) != k)
            continue;
        const Kind& kind = kinds[k];
        // The first lookup of each kind comes right after the database was opened; the median
        // is of every term looked up again after it.
        db->Close();
        if (!db->Open(dbPath))
            return 1;
        std::vector<double> times, queries, layouts, shownTimes;
        std::vector<SearchThread::Layout> laidOut;
        for (int r = -1; r < repeat; ++r) {
            for (const std::string& term : kind.terms) {
                win.term = QString::fromStdString(term);
                win.kind = kind.row;
                QElapsedTimer t;
                t.start();
                win.search.Run();
                platform::waitUntil([&] { return !win.search.isRunning(); });
                if (r < 0) {
                    ours[k].first = t.nsecsElapsed() / 1e6;
                    break;
                }
                times.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        // The database's part of it: the same queries alone, and the result text with its style
        // table (at most 120 records) of each. They run in a pass of their own after the
        // database was opened again, in the same order: a query run just after the lookup ran it
        // would find its pages in the cache, and the lookup's own query does not.
        db->Close();
        if (!db->Open(dbPath))
            return 1;
        for (int r = -1; r < repeat; ++r) {
            for (const std::string& term : kind.terms) {
                const SearchThread::Query q =
                    SearchThread::makeQuery(QString::fromStdString(term), kind.row, std::vector<int>());
                QElapsedTimer t;
                t.start();
                auto cursor = db->SqlSelect(q.sql);
                if (r < 0)
                    break;
                queries.push_back(t.nsecsElapsed() / 1e6);
                if (cursor && cursor->FirstRecord()) {
                    const std::unique_ptr<ResultHighlight> highlight = SearchThread::makeHighlight(q);
                    t.restart();
                    laidOut.push_back(SearchThread::layoutResults(*cursor, *highlight));
                    layouts.push_back(t.nsecsElapsed() / 1e6);
                }
            }
        }
        // What the main window does with each after the lookup: its result field takes the text
        // and lays it out. Timed apart, so that its work does not push the queries' data out of
        // the processor's caches.
        for (const SearchThread::Layout& layout : laidOut) {
            QElapsedTimer t;
            t.start();
            resultField.setStyledText(layout.text, layout.styleTable);
            shownTimes.push_back(t.nsecsElapsed() / 1e6);
        }
        ours[k].median = median(times);
        ours[k].query = median(queries);
        ours[k].layout = layouts.empty() ? 0 : median(layouts);
        ours[k].shown = shownTimes.empty() ? 0 : median(shownTimes);
    }
    const long oursPeak = peakMemoryKB();
    const long oursFile = statusKB("RssFile"), oursAnon = statusKB("RssAnon");

    double peerBuild = 0;
    long peersPeak = 0, peersBase = 0;
    if (peers && !lookupsOnly) {
        db->Close();
        resetPeakMemory();
        peersBase = statusKB("VmRSS");
        bench::Peers p;
        peerBuild = p.build((work + "/peers.sqlite").toStdString(), tsv.toStdString());
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (onlyKind >= 0 && std::size_t(onlyKind) != k)
                continue;
            p.reopen();
            std::vector<double> times;
            for (int r = -1; r < repeat; ++r) {
                for (const std::string& term : kinds[k].terms) {
                    QElapsedTimer t;
                    t.start();
                    p.lookup(kinds[k].row, term);
                    if (r < 0) {
                        theirs[k].first = t.nsecsElapsed() / 1e6;
                        break;
                    }
                    times.push_back(t.nsecsElapsed() / 1e6);
                }
            }
            theirs[k].median = median(times);
        }
        p.close();
        peersPeak = peakMemoryKB();
    }

    std::printf("\n%-40s %10s %10s %-4s %7s   %s\n", (std::to_string(entries) + " entries").c_str(), "ours",
                "peers", "", "ratio", "goal");
    if (!lookupsOnly) {
        line("import, whole, against the shell's", importSeconds, shellImportSeconds, "s", "<= 2.5x");
        if (peerBuild > 0)
            line("  the peers' import against the shell's", peerBuild, shellImportSeconds, "s", "");
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (onlyKind >= 0 && std::size_t(onlyKind) != k)
            continue;
        const std::string first = std::string("first ") + kinds[k].name + ", after opening";
        const std::string med = std::string(kinds[k].name) + ", median";
        line(first.c_str(), ours[k].first, theirs[k].first, "ms", "<= 50 ms");
        line(med.c_str(), ours[k].median, theirs[k].median, "ms", kinds[k].goalMedian);
        std::printf("%-40s %10.2f ms, the result layout %.2f ms\n", "  ours: the query alone", ours[k].query,
                    ours[k].layout);
        std::printf("%-40s %10.2f ms (after the lookup, not in its figure)\n", "  ours: the result field shows it",
                    ours[k].shown);
    }
    std::printf("%-40s %10.1f %10.1f %-4s %7.2f   %s\n", "peak memory (VmHWM)", oursPeak / 1024.0,
                peersPeak / 1024.0, "MB", peersPeak > 0 ? double(oursPeak) / double(peersPeak) : 0.0,
                "<= 200 MB (<= 300 MB at 4M)");
    std::printf("%-40s %10.1f MB (the import's peak %.1f MB)\n", "  ours: after import and all lookups",
                oursPeak / 1024.0, importPeak / 1024.0);
    std::printf("%-40s %10.1f MB mapped file, %.1f MB anonymous\n", "  ours: in use after the lookups",
                oursFile / 1024.0, oursAnon / 1024.0);
    if (peersPeak > 0)
        std::printf("%-40s %10.1f MB, from %.1f MB the process held when they began\n",
                    "  peers: peak (VmHWM reset at their start)", peersPeak / 1024.0, peersBase / 1024.0);
    std::printf("%-40s %10.1f MB\n", "the process's peak (VmHWM)", std::max(oursPeak, peersPeak) / 1024.0);
    win.search.Kill();
    return 0;
}
