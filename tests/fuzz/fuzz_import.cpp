// The import of a dictionary file of any bytes (plain or enciphered, as the first line says) into
// a new database, through the import thread and its progress sheet as at start. Oracles: the
// import ends, and the database it leaves answers a lookup of each kind; and for a plain file of
// ASCII text with LF line ends, an independent reading of the format gives the number of entries
// imported: none unless the first lines look like a dictionary (a TAB in the first non-empty
// line or the one after it, fewer than 600 characters in the two), else one per line that holds
// a TAB and a headword that is not blank.
#include "FuzzEngine.h"
#include "FuzzSupport.h"

#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "engine/BuildDB.h"
#include "engine/BuildDBWD.h"
#include "engine/EIdb.h"
#include "platform/FolderItem.h"
#include "platform/SharedWindow.h"
#include "platform/db/VDataBase.h"

#include "platform/db/VCursor.h"

#include <QFile>
#include <memory>

namespace {

// The entries the import makes of a plain ASCII file with LF line ends; -1 for any other file.
qint64 expectedEntries(const QByteArray& input)
{
    if (input.startsWith('@'))
        return -1; // enciphered
    for (char c : input) {
        if (quint8(c) >= 0x80 || c == '\r' || c == '\0')
            return -1;
    }
    const QList<QByteArray> lines = input.split('\n');
    const auto line = [&](int i) { return i < lines.size() ? lines[i] : QByteArray(); };
    const QByteArray sample = line(0).isEmpty() ? line(1) + line(2) : line(0) + line(1);
    if (!sample.contains('\t') || sample.size() >= 600)
        return 0;
    qint64 count = 0;
    for (const QByteArray& l : lines) {
        if (!l.contains('\t'))
            continue;
        const QByteArray headword = l.left(l.indexOf('\t'));
        for (char c : headword) {
            if (c != ' ' && (c < '\t' || c > '\r')) {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestApp* app = [] {
        fuzz::startEngine();
        return new TestApp;
    }();
    (void)app;

    const QString dbPath = fuzz::folder() + "/dictionary_02.vdb";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(dbPath + suffix);
    auto db = std::make_unique<EIdb>(FolderItem(dbPath));
    auto win = std::make_unique<TestWindow>(db.get());
    const QString file = fuzz::folder() + "/Dictionary Files/Fuzz.tsv";
    testsupport::writeFile(file, fuzz::bytes(data, size));

    new BuildDB(win.get(), FolderItem(file), true);
    const bool ended = testsupport::runUntil(
        [&] {
            return BuildDB::running() == 0 && !SharedWindow<BuildDBWD>::instanceIfOpen() &&
                   !win->theSearchTHREAD.isRunning();
        },
        60000);
    fuzz::check(ended, "the import did not end");
    const qint64 expected = expectedEntries(fuzz::bytes(data, size));
    if (expected >= 0) {
        auto cursor = db->SqlSelect(QStringLiteral("SELECT original FROM Dictionary"));
        fuzz::check(cursor != nullptr, "the entries cannot be counted");
        if (cursor->RecordCount() != expected)
            fuzz::violated(QStringLiteral("%1 entries imported, the file holds %2").arg(cursor->RecordCount()).arg(expected));
    }
    for (int kind : {0, 2, 3})
        fuzz::check(win->lookUp(QStringLiteral("a"), kind), "a lookup after the import did not end");
    win.reset();
    db.reset();
    return 0;
}
