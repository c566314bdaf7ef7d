#include "CheckPlugins.h"

#include "BuildDB.h"
#include "BuildDBWD.h"
#include "EIdb.h"
#include "EngineText.h"
#include "MainWindowLink.h"
#include "core/AppLink.h"
#include "core/Globals.h"
#include "platform/Settings.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "platform/db/VCursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace {

// The value of "SELECT COUNT(*) FROM books", or none when the query gives no record.
std::optional<qint64> bookCount(EIdb& db)
{
    auto cursor = db.SqlSelect(QStringLiteral("SELECT COUNT(*) FROM books"));
    if (!cursor || !cursor->FirstRecord())
        return std::nullopt;
    return cursor->ULongField(1)->Value();
}

bool isDictionaryFile(const FolderItem& item)
{
    if (item.isFolder() || !item.isReadable() ||
        !item.name().endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive))
        return false;
    // A hidden file (".name.tsv", also ".tsv" itself) is no dictionary of the user's, and a name
    // that is blank without its extension would make a book without a name.
    if (item.name().startsWith('.') || engine::bookFileName(item.name()).trimmed().isEmpty()) {
        platform::console(item.path() + QStringLiteral(": not imported: ") +
                          (item.name().startsWith('.') ? QStringLiteral("a hidden file")
                                                       : QStringLiteral("the name is blank without its extension")));
        return false;
    }
    // A book is found again by its file name: a name the books table cannot hold whole would
    // be imported anew, and its book removed, at every start.
    if (engine::bookFileName(item.name()).size() > BooksTable::nameLength) {
        platform::console(item.path() + QStringLiteral(": not imported: the name without its extension is longer than ") +
                          QString::number(BooksTable::nameLength) + QStringLiteral(" characters"));
        return false;
    }
    return true;
}

} // namespace

CheckPlugins::CheckPlugins(MainWindowLink* win, QObject* parent) : Thread(parent), win_(win) {}

CheckPlugins::~CheckPlugins()
{
    Kill();
}

FolderItem CheckPlugins::dictionaryFolder()
{
    const QString configured = platform::Settings::DictionaryFiles();
    if (!configured.isEmpty())
        return FolderItem(configured);
    return FolderItem(QCoreApplication::applicationDirPath()).child(QStringLiteral("Dictionary Files"));
}

void CheckPlugins::showNoDictsNote()
{
    AppLink* app = AppLink::current();
    app->showMessageBox(
        QStringLiteral("Sorry, in the Dictionary Files folder there are no dictionaries available."),
        QStringLiteral("Please install at least one dictionary file."), 1, QStringLiteral("Quit"));
    Globals::quitProgram = true;
    app->quit();
}

void CheckPlugins::RunEvent()
{
    const FolderItem folder = dictionaryFolder();
    const std::vector<FolderItem> items = folder.children();
    if (!folder.exists() || !folder.isFolder() || !folder.isReadable() || items.empty()) {
        showNoDictsNote();
        return;
    }

    EIdb& db = *win_->theDatabase();
    const std::optional<qint64> before = bookCount(db);
    const bool isNewDB = !before || *before == 0;

    QStringList found;
    for (const FolderItem& item : items) {
        if (isDictionaryFile(item)) {
            new BuildDB(win_, item, isNewDB);
            found << engine::bookFileName(item.name());
        }
        platform::yield();
    }

    // The books whose files are gone. A book is its file's exact name, while the dialect's
    // comparison ignores case and accents: the names are compared here, and the books removed by
    // their RecID.
    QList<quint32> gone;
    if (auto cursor = db.SqlSelect(QStringLiteral("SELECT RecID, fileName FROM books"))) {
        if (cursor->FirstRecord()) {
            const QSet<QString> names(found.begin(), found.end());
            do {
                if (!names.contains(cursor->VarCharField(2)->GetString()))
                    gone << cursor->ULongField(1)->Value();
                platform::yield();
            } while (cursor->NextRecord());
        }
    }
    if (gone.isEmpty())
        return;
    SharedWindow<BuildDBWD>::instance()->openYou(win_, QStringLiteral("Updating plugins..."));
    QString statement = QStringLiteral("DELETE FROM books WHERE ");
    for (int i = 0; i < gone.size(); ++i)
        statement += (i == 0 ? QString() : QStringLiteral(" OR ")) + "RecID=" + QString::number(gone[i]);
    // A write of its own: it waits, yielding, while an import holds its transaction.
    if (db.SqlExecute(statement) != 0)
        db.Flush();
    if (BuildDBWD* sheet = SharedWindow<BuildDBWD>::instanceIfOpen())
        sheet->closeYou();
}
