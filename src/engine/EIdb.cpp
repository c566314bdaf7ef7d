#include "EIdb.h"

#include "DicException.h"
#include "platform/Seams.h"
#include "platform/Settings.h"
#include "platform/db/VException.h"

#include <QDateTime>

EIdb::EIdb()
{
    books = std::make_unique<BooksTable>(this);
    dic = std::make_unique<DicTable>(this, books.get());
    SetSchemaVersion(2);
    SetStructureEncryption(structureKey());
    SetDateFormat(1);
}

EIdb::EIdb(const FolderItem& file) : EIdb()
{
    // Small pages: a lookup reads its rows one here, one there.
    if (!Create(file.path(), 1, 16384))
        throw DicException(QStringLiteral("Db cannot be created: ") + ErrString(), ErrNumber());
}

namespace {

// The name a set-aside copy carries after the file's own, for a failure that lies in the file;
// empty for any other failure.
QString damageKind(int errNumber)
{
    switch (errNumber) {
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("damaged");
    case VErr::Schema:
    case VErr::Key:
        return QStringLiteral("not ours");
    default:
        return {};
    }
}

// Renames the file (with the journal files SQLite keeps beside it) out of the way; of the copies
// set aside for the same kind of failure only this newest one is kept.
void setAside(const FolderItem& file, const QString& kind)
{
    const FolderItem folder = file.parent();
    const QString prefix = file.name() + QStringLiteral(" (set aside, ") + kind + QLatin1Char(' ');
    for (const FolderItem& item : folder.children())
        if (item.name().startsWith(prefix))
            item.deleteItem();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString aside = prefix + stamp + QLatin1Char(')');
    for (const char* suffix : {"-wal", "-shm"}) {
        const FolderItem journal = folder.child(file.name() + QLatin1String(suffix));
        if (journal.exists())
            journal.rename(aside + QLatin1String(suffix));
    }
    file.rename(aside);
}

} // namespace

std::unique_ptr<EIdb> EIdb::openOrCreate(const FolderItem& file)
{
    if (!file.exists())
        return std::make_unique<EIdb>(file);
    auto db = std::make_unique<EIdb>();
    if (db->Open(file.path()))
        return db;
    const int err = db->ErrNumber();
    const QString why = db->ErrString();
    db.reset();
    const QString kind = damageKind(err);
    if (kind.isEmpty())
        throw DicException(QStringLiteral("The database \"%1\" could not be opened: %2").arg(file.name(), why), err);
    platform::console(file.path() + QStringLiteral(": set aside (") + why + QStringLiteral("); a new database is made"));
    setAside(file, kind);
    return std::make_unique<EIdb>(file);
}

EIdb::~EIdb()
{
    dic.reset();
    books.reset();
}

QString EIdb::structureKey()
{
    return platform::Settings::Key();
}
