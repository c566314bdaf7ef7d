// The query layer on hostile search terms (quotes, backslashes, the dialect's own words, bytes
// outside Windows-1252), of each kind of search, over a real dictionary. Oracles: the query
// built for the term always parses and runs (a term never changes what the statement does); a
// lookup through the lookup thread ends; and a term that is a headword of the dictionary, looked
// of letters only, looked up as "equal", finds that headword.
#include "FuzzEngine.h"
#include "FuzzSupport.h"

#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "engine/BuildDB.h"
#include "engine/BuildDBWD.h"
#include "engine/EIdb.h"
#include "engine/EngineText.h"
#include "platform/FolderItem.h"
#include "platform/SharedWindow.h"
#include "platform/db/VCursor.h"
#include "platform/db/VDataBase.h"
#include "platform/db/VException.h"

#include <QRegularExpression>
#include <memory>

namespace {

// Headwords that hold the characters a term could use against the query.
const char kDictionary[] = "apple\tmanzana\n"
                           "it's\tes\n"
                           "back\\slash\tbarra\n"
                           "50% off\trebaja\n"
                           "a_b\tguion\n"
                           "[x]\tcorchetes\n"
                           "caf\xc3\xa9\tcaf\xc3\xa9\n"
                           "no_case\tpalabra\n"
                           "LIKE\tcomo\n";

struct World {
    std::unique_ptr<TestApp> app;
    std::unique_ptr<EIdb> db;
    std::unique_ptr<TestWindow> win;
};

World& world()
{
    static World* w = [] {
        fuzz::startEngine();
        auto* made = new World;
        made->app = std::make_unique<TestApp>();
        made->db = std::make_unique<EIdb>(FolderItem(fuzz::folder() + "/dictionary_02.vdb"));
        made->win = std::make_unique<TestWindow>(made->db.get());
        const QString file = fuzz::folder() + "/Dictionary Files/Main Dictionary.tsv";
        testsupport::writeFile(file, kDictionary);
        new BuildDB(made->win.get(), FolderItem(file), true);
        testsupport::runUntil(
            [&] {
                return BuildDB::running() == 0 && !SharedWindow<BuildDBWD>::instanceIfOpen() &&
                       !made->win->theSearchTHREAD.isRunning();
            },
            60000);
        return made;
    }();
    return *w;
}

const QStringList& headwords()
{
    static const QStringList words = [] {
        QStringList list;
        for (const QString& line : QString::fromUtf8(kDictionary).split('\n', Qt::SkipEmptyParts))
            if (!line.section('\t', 0, 0).contains(QRegularExpression("[^\\p{L}]")))
                list << line.section('\t', 0, 0); // headwords of letters only: whole words
        return list;
    }();
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& w = world();
    const QString term = QString::fromUtf8(fuzz::bytes(data, size)).trimmed();
    if (term.isEmpty() || term.size() > 300)
        return 0;
    for (int kind : {0, 2, 3}) {
        const SearchThread::Query q = SearchThread::makeQuery(term, kind, {});
        try {
            auto cursor = w.db->SqlSelect(q.sql);
            fuzz::check(cursor != nullptr, "the query failed inside the database");
            if (kind == 2 && headwords().contains(term)) {
                bool found = false;
                for (bool more = cursor->FirstRecord(); more && !found; more = cursor->NextRecord())
                    found = cursor->VarCharField(1)->GetString() == term;
                fuzz::check(found, "an equal lookup of a headword did not find it");
            }
        } catch (const VException& e) {
            fuzz::violated("the query of the term does not run: " + e.Message + " | " + q.sql);
        }
        fuzz::check(w.win->lookUp(term, kind), "the lookup did not end");
    }
    return 0;
}
