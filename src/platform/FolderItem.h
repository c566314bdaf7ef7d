#pragma once
// A reference to a file or folder, which need not exist. Operations that change the file system
// raise IOException when they fail; the queries never raise.

#include "Date.h"

#include <QString>
#include <vector>

class FolderItem {
public:
    FolderItem() = default; // no item (isNull)
    explicit FolderItem(const QString& path);

    bool isNull() const { return path_.isEmpty(); }
    QString path() const { return path_; } // absolute and clean
    QString name() const;                  // the last path component
    FolderItem child(const QString& name) const;
    FolderItem parent() const;

    bool exists() const;
    bool isFolder() const;
    bool isReadable() const;
    bool isWriteable() const;
    qint64 length() const; // bytes of a file; 0 for a folder or a missing item
    Date modificationDate() const;

    // A locked item cannot be written: it has no write permission. setLocked raises
    // IOException when the permissions cannot be changed.
    bool locked() const;
    void setLocked(bool locked) const;

    // The items of a folder, in order of name (empty for a file or a missing item).
    std::vector<FolderItem> children() const;

    // Creates this folder (and missing parents). An existing folder is left as it is.
    void createAsFolder() const;
    // Deletes a file, or a folder with everything in it. A missing item is an error.
    void deleteItem() const;
    // Moves the item to destination (a full path, so it may also rename it). With replace, an
    // existing file at destination is replaced in one atomic step (rename(2)), so that a reader
    // sees the old file or the new one, never a mix; without it an existing destination is an
    // error.
    void moveTo(const FolderItem& destination, bool replace = false) const;
    // Renames the item within its folder.
    void rename(const QString& newName) const;

    // Creates a new, empty file with a unique name in this folder, beginning with prefix, and
    // returns it. Used to write a file that later replaces another with moveTo(.., true).
    FolderItem createTemporaryFile(const QString& prefix) const;
    // Deletes the files of this folder that createTemporaryFile(prefix) made and nobody moved
    // away: what a write killed before its move leaves. Other files stay; a file that cannot be
    // deleted is left as it is.
    void deleteTemporaryFiles(const QString& prefix) const;

    bool operator==(const FolderItem& other) const { return path_ == other.path_; }

private:
    QString path_;
};
