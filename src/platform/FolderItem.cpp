/*
 * Wraps a cleaned absolute path and asks the file system afresh on each query, so results can
 * change between calls. Operations that change something funnel their failures through one helper
 * that throws IOException with the path. A safe file write combines createTemporaryFile, moveTo
 * with replace, and deleteTemporaryFiles for leftovers.
 */
#include "FolderItem.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void fail(const QString& what, const QString& path)
{
    throw IOException(what + " " + path);
}

} // namespace

// A relative path is resolved against the current directory now, so a later change of directory
// does not affect the item. An empty path stays empty, which is what isNull tests.
FolderItem::FolderItem(const QString& path)
    : path_(path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
{
}

QString FolderItem::name() const
{
    return QFileInfo(path_).fileName();
}

FolderItem FolderItem::child(const QString& name) const
{
    return FolderItem(path_ + '/' + name);
}

FolderItem FolderItem::parent() const
{
    const QFileInfo info(path_);
    // The root's parent is the null item, which ends a walk upwards.
    return info.isRoot() ? FolderItem() : FolderItem(info.path());
}

bool FolderItem::exists() const
{
    return !isNull() && QFileInfo::exists(path_);
}

bool FolderItem::isFolder() const
{
    return !isNull() && QFileInfo(path_).isDir();
}

bool FolderItem::isReadable() const
{
    return !isNull() && QFileInfo(path_).isReadable();
}

bool FolderItem::isWriteable() const
{
    return !isNull() && QFileInfo(path_).isWritable();
}

qint64 FolderItem::length() const
{
    const QFileInfo info(path_);
    return !isNull() && info.isFile() ? info.size() : 0;
}

Date FolderItem::modificationDate() const
{
    return Date::fromQDateTime(QFileInfo(path_).lastModified());
}

bool FolderItem::locked() const
{
    return exists() && !(QFile::permissions(path_) & QFileDevice::WriteOwner);
}

void FolderItem::setLocked(bool locked) const
{
    auto perms = QFile::permissions(path_);
    const auto write = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    // Locking removes every write bit, but unlocking restores just the owner's: mode 664 becomes
    // 444 and then 644.
    perms = locked ? perms & ~(write | QFileDevice::WriteGroup | QFileDevice::WriteOther) : perms | write;
    if (!exists() || !QFile::setPermissions(path_, perms))
        fail("cannot change the lock of", path_);
}

std::vector<FolderItem> FolderItem::children() const
{
    std::vector<FolderItem> items;
    if (!isFolder())
        return items;
    // QDir::System also lists broken symbolic links, so a child may report exists() as false.
    const auto names = QDir(path_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    items.reserve(names.size());
    for (const QString& n : names)
        items.push_back(child(n));
    return items;
}

void FolderItem::createAsFolder() const
{
    if (isNull() || !QDir().mkpath(path_) || !isFolder())
        fail("cannot create the folder", path_);
}

void FolderItem::deleteItem() const
{
    const QFileInfo info(path_);
    // isDir follows links, so a link to a folder is tested for and removed as a link, leaving the
    // target's contents alone. The isSymLink test on the other branch lets a broken link be
    // deleted, although exists() is false for it.
    const bool ok = info.isDir() && !info.isSymLink() ? QDir(path_).removeRecursively()
                                                      : (info.exists() || info.isSymLink()) && QFile::remove(path_);
    if (isNull() || !ok)
        fail("cannot delete", path_);
}

void FolderItem::moveTo(const FolderItem& destination, bool replace) const
{
    if (isNull() || destination.isNull() || !exists())
        fail("cannot move", path_);
    if (!replace && QFileInfo(destination.path_).exists())
        fail("cannot move onto the existing item", destination.path_);
    // rename(2) replaces an existing file in one step, and fails across file systems.
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(destination.path_).constData()) != 0)
        fail(QString("cannot move (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))), path_ + " -> " + destination.path_);
}

void FolderItem::rename(const QString& newName) const
{
    // A slash would make the child land in another folder, turning the rename into a move.
    if (newName.isEmpty() || newName.contains('/'))
        fail("not a name:", newName);
    moveTo(parent().child(newName));
}

FolderItem FolderItem::createTemporaryFile(const QString& prefix) const
{
    QTemporaryFile temp(path_ + '/' + prefix + ".XXXXXX");
    // Otherwise the destructor of temp would delete the file as this method returns.
    temp.setAutoRemove(false);
    if (!isFolder() || !temp.open())
        fail("cannot create a temporary file in", path_);
    return FolderItem(temp.fileName());
}

void FolderItem::deleteTemporaryFiles(const QString& prefix) const
{
    // An empty path would make QDir mean the current directory, and an empty prefix would match
    // files of other origin.
    if (isNull() || prefix.isEmpty())
        return;
    // createTemporaryFile's names: the prefix, a point and six letters or digits.
    const QRegularExpression made(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDir folder(path_);
    // Hidden is needed for a prefix that starts with a point. With the prefix "data", data.a1B2c3
    // is deleted and data.txt stays.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (made.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}
