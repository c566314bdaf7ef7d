/*
 * Keeps a tree of folders and entries as rows of one SQLite table, keyed by their full path.
 * Create opens a database in a temporary file, items write rows into it, and Commit closes,
 * flushes and renames it over the target; Open gives a read-only volume instead. An item holds
 * only a path and a shared pointer to its volume, so each question it is asked becomes a fresh
 * query. Two fields carry the state: db_ is null once Commit has begun, and a non-empty writePath_
 * means a temporary file still has to be moved or deleted.
 */
#include "VirtualVolume.h"

#include "Exceptions.h"
#include "FolderItem.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Marks an SQLite file as one of our volumes ("VVol").
constexpr int kApplicationId = 0x56566F6C;

QString lastError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        // When this throws, the destructor does not run; SQLite leaves stmt_ null on a failed
        // prepare, so there is nothing to finalise.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw IOException(QStringLiteral("volume: ") + lastError(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes,
        // as utf8 is gone when this returns. A null QString is bound as empty text, not as NULL,
        // which the NOT NULL columns would refuse.
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, int value)
    {
        sqlite3_bind_int(stmt_, index, value);
        return *this;
    }
    Statement& bindBlob(int index, const QByteArray& bytes)
    {
        // An empty entry is an empty blob, never NULL.
        sqlite3_bind_blob(stmt_, index, bytes.isEmpty() ? "" : bytes.constData(), int(bytes.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // True when a row is ready, false when there is none; an error throws.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw IOException(QStringLiteral("volume: ") + lastError(db_));
    }
    int intAt(int col) const { return sqlite3_column_int(stmt_, col); }
    QString textAt(int col) const
    {
        // The text is fetched before its length, because the fetch may convert the value and so
        // change its byte count.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
    }
    QByteArray blobAt(int col) const
    {
        // SQLite returns a null pointer for a blob of length zero, so an empty entry reads back as
        // an empty array.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? QByteArray(p, sqlite3_column_bytes(stmt_, col)) : QByteArray();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw IOException(QStringLiteral("volume: ") + lastError(db));
}

// Flushes a file (or a folder's list of names) to disk.
void syncToDisk(const QString& path)
{
    // A descriptor opened for reading is enough for fsync, and a folder cannot be opened for
    // writing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IOException(QStringLiteral("volume: cannot open ") + path);
    // The result is kept so that the descriptor is closed before anything is thrown.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        throw IOException(QStringLiteral("volume: cannot flush ") + path);
}

VirtualVolume::Kind kindFromNumber(int n)
{
    // Accepts 0 to 2. Missing (-1) is refused as well: it stands for the absence of a row and is
    // never a stored value.
    if (n < int(VirtualVolume::Kind::Folder) || n > int(VirtualVolume::Kind::Text))
        throw UnsupportedFormatException(QStringLiteral("volume: unknown entry kind"));
    return VirtualVolume::Kind(n);
}

} // namespace

// make_shared needs a public constructor; the private Token type keeps outside code from naming
// its first argument.
VirtualVolume::VirtualVolume(Token, sqlite3* db, bool writable) : db_(db), writable_(writable) {}

VirtualVolume::~VirtualVolume()
{
    // Closing comes before the removal, so the database is no longer open when its file goes. A
    // null handle, as after Commit, is a no-op for SQLite.
    sqlite3_close(db_);
    if (!writePath_.isEmpty())
        QFile::remove(writePath_); // never committed: the file it replaces stays as it was
}

std::shared_ptr<VirtualVolume> VirtualVolume::Create(const QString& filePath)
{
    const FolderItem target(filePath);
    const FolderItem folder = target.parent();
    const QString prefix = QLatin1Char('.') + target.name();
    // Leftovers are cleared before the new file is made under the same prefix, so the sweep cannot
    // take the new one.
    folder.deleteTemporaryFiles(prefix);
    const FolderItem temp = folder.createTemporaryFile(prefix);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(temp.path()).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The volume takes over the handle and the temporary path before rc is checked. SQLite usually
    // supplies a handle even when opening fails, and the destructor then closes it and deletes the
    // file on each throw below.
    auto volume = std::make_shared<VirtualVolume>(Token{}, db, true);
    volume->target_ = target.path();
    volume->writePath_ = temp.path();
    if (rc != SQLITE_OK)
        throw IOException(QStringLiteral("volume: cannot create ") + temp.path());
    // The volume is written in a file of its own and flushed once at Commit, so it needs no
    // journal and no flush per statement.
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    exec(db, ("PRAGMA application_id=" + std::to_string(kApplicationId) + ";").c_str());
    // One b-tree keyed by path, so that a damaged page takes only the entries on it.
    exec(db, "CREATE TABLE entries (path TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
             " type TEXT NOT NULL, bytes BLOB NOT NULL) WITHOUT ROWID;");
    return volume;
}

void VirtualVolume::Commit()
{
    // A second Commit ends here, since the first one cleared both db_ and writePath_.
    if (!writable_ || writePath_.isEmpty() || !db_)
        throw IOException(QStringLiteral("volume: not a volume being written"));
    sqlite3* db = db_;
    // Cleared first, so that the destructor does not close the same handle again.
    db_ = nullptr;
    if (sqlite3_close(db) != SQLITE_OK)
        throw IOException(QStringLiteral("volume: cannot close ") + writePath_);
    // The content must reach the disk before the rename. In the other order a power cut could
    // leave the target's name on a file whose data was not yet written.
    syncToDisk(writePath_);
    FolderItem(writePath_).moveTo(FolderItem(target_), true);
    // Cleared only once the move has succeeded: a failure before this leaves the path set, and the
    // destructor deletes the temporary file. If the flush below throws, the new file is already in
    // place.
    writePath_.clear();
    syncToDisk(FolderItem(target_).parent().path()); // the rename itself
}

sqlite3* VirtualVolume::database() const
{
    if (!db_)
        throw IOException(QStringLiteral("volume: closed"));
    return db_;
}

std::shared_ptr<VirtualVolume> VirtualVolume::Open(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable())
        throw IOException(QStringLiteral("volume: cannot read ") + filePath);
    // Read-only and immutable: reading never writes, locks or rolls back a journal.
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3* db = nullptr;
    // The parameter immutable=1 can only be given in a URI. toEncoded() escapes a "?" in the
    // file's own name, which would otherwise start the parameters.
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                   nullptr);
    auto volume = std::make_shared<VirtualVolume>(Token{}, db, false);
    if (rc != SQLITE_OK)
        throw IOException(QStringLiteral("volume: cannot open ") + filePath);
    // SQLite opens a file without reading it, so one that is no database fails only at the first
    // statement. Such errors are therefore reported as a wrong format.
    try {
        Statement id(db, "PRAGMA application_id;");
        if (!id.step() || id.intAt(0) != kApplicationId)
            throw UnsupportedFormatException();
        // Prepared but never stepped: preparing already fails when the table or one of the columns
        // is missing, and no entry is read.
        Statement schema(db, "SELECT kind, type, bytes FROM entries WHERE path = ''");
    } catch (const RuntimeException&) {
        throw UnsupportedFormatException(QStringLiteral("volume: not a volume: ") + filePath);
    }
    return volume;
}

VirtualVolume::Item VirtualVolume::Root()
{
    // The item shares ownership, so the volume lives as long as an item of it does.
    return Item(shared_from_this(), QString());
}

QString VirtualVolume::Item::Name() const
{
    // "a/b/c" gives "c"; the root gives an empty name.
    return path_.section(QLatin1Char('/'), -1);
}

VirtualVolume::Item VirtualVolume::Item::Child(const QString& name) const
{
    // A slash would reach more than one level down and bypass the check of the folder between.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        throw IOException(QStringLiteral("volume: bad name ") + name);
    // Children of the root get no leading slash: "a", then "a/b".
    return Item(volume_, path_.isEmpty() ? name : path_ + QLatin1Char('/') + name);
}

VirtualVolume::Kind VirtualVolume::Item::kind() const
{
    // The root has no row, so it is answered without a query and counts as a folder even after
    // Commit.
    if (path_.isEmpty())
        return Kind::Folder;
    Statement q(volume_->database(), "SELECT kind FROM entries WHERE path = ?1");
    q.bind(1, path_);
    return q.step() ? kindFromNumber(q.intAt(0)) : Kind::Missing;
}

QString VirtualVolume::Item::Type() const
{
    if (path_.isEmpty())
        return {};
    Statement q(volume_->database(), "SELECT type FROM entries WHERE path = ?1");
    q.bind(1, path_);
    return q.step() ? q.textAt(0) : QString();
}

void VirtualVolume::Item::requireParentFolder() const
{
    if (!volume_->writable_)
        throw IOException(QStringLiteral("volume: opened for reading only"));
    // "a/b/c" gives "a/b", and "a" gives the empty path, which is the root and passes as a folder.
    // Only the direct parent is looked up, as it was itself checked when it was made.
    const QString parent = path_.section(QLatin1Char('/'), 0, -2);
    if (!Item(volume_, parent).Directory())
        throw IOException(QStringLiteral("volume: no folder for ") + path_);
}

void VirtualVolume::Item::store(Kind kind, const QString& fileType, const QByteArray& bytes) const
{
    // path is the primary key, so an existing row is replaced whole, with its kind and type.
    Statement q(volume_->database(), "INSERT OR REPLACE INTO entries (path, kind, type, bytes)"
                              " VALUES (?1, ?2, ?3, ?4)");
    q.bind(1, path_).bind(2, int(kind)).bind(3, fileType).bindBlob(4, bytes);
    q.step();
}

void VirtualVolume::Item::CreateAsFolder() const
{
    requireParentFolder();
    // Creating a folder that exists changes nothing and keeps its entries.
    const Kind k = kind();
    if (k == Kind::Folder)
        return;
    if (k != Kind::Missing)
        throw IOException(QStringLiteral("volume: an entry is in the way of ") + path_);
    store(Kind::Folder, QString(), QByteArray());
}

void VirtualVolume::Item::Write(const QByteArray& bytes, const QString& fileType) const
{
    requireParentFolder();
    // Replacing a folder's row would leave the rows below it without a parent folder. This also
    // stops a write to the root.
    if (kind() == Kind::Folder)
        throw IOException(QStringLiteral("volume: a folder is in the way of ") + path_);
    store(Kind::Bytes, fileType, bytes);
}

void VirtualVolume::Item::WriteText(const QString& text) const
{
    requireParentFolder();
    if (kind() == Kind::Folder)
        throw IOException(QStringLiteral("volume: a folder is in the way of ") + path_);
    store(Kind::Text, TextType, text.toUtf8());
}

QByteArray VirtualVolume::Item::ReadAll() const
{
    if (path_.isEmpty())
        throw IOException(QStringLiteral("volume: the root is a folder"));
    Statement q(volume_->database(), "SELECT kind, bytes FROM entries WHERE path = ?1");
    q.bind(1, path_);
    // A missing entry throws here, whereas Type() answers it with an empty string.
    if (!q.step())
        throw IOException(QStringLiteral("volume: no entry ") + path_);
    if (kindFromNumber(q.intAt(0)) == Kind::Folder)
        throw IOException(QStringLiteral("volume: ") + path_ + QStringLiteral(" is a folder"));
    return q.blobAt(1);
}

QString VirtualVolume::Item::ReadText() const
{
    // The kind is not checked beyond ReadAll(), so a byte entry is decoded as UTF-8 too.
    return QString::fromUtf8(ReadAll());
}
