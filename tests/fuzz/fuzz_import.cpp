// The import of a dictionary file of any bytes (plain or enciphered, as the first line says) into
// a new database, through the import thread and its progress sheet as at start. Oracle: the
// import ends, and the database it leaves answers a lookup of each kind.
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

#include <QFile>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TestApp* app = [] {
        fuzz::folder();
        FolderItem(fuzz::folder() + "/Dictionary Files").createAsFolder();
        qputenv("QUORVEL_DICTIONARY_FILES", (fuzz::folder() + "/Dictionary Files").toUtf8());
        if (VDataBase::Init(3145728) != 0)
            fuzz::violated("the database engine did not start");
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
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
    for (int kind : {0, 2, 3})
        fuzz::check(win->lookUp(QStringLiteral("a"), kind), "a lookup after the import did not end");
    win.reset();
    db.reset();
    return 0;
}
