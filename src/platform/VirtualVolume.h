#pragma once
// A single-file volume: one file that holds a small tree of named folders and entries.
//
// The file is an SQLite database with one table of entries (path, kind, file type, bytes), so
// it can be looked into with the sqlite3 shell. Paths inside the volume join names with "/";
// the root folder has the empty path and is not stored.
//
// Create makes a new, empty volume in a new file beside the one named (".name.XXXXXX"), which
// stays as it was; Commit flushes the new file to disk and renames it over the named one in one
// step. So a writer replaces the volume as a whole, and a process killed at any moment of the
// write leaves the old file or the new one, each whole. A volume dropped without Commit takes
// its new file with it. Open reads a volume back; each entry is read on its own when asked for,
// so that in a damaged file the entries that can still be read stay readable.
// Every failure is an exception: IOException when the file cannot be made, read or written,
// UnsupportedFormatException when the file is not a volume.

#include <QByteArray>
#include <QString>
#include <memory>

struct sqlite3;

class VirtualVolume : public std::enable_shared_from_this<VirtualVolume> {
public:
    enum class Kind { Missing = -1, Folder = 0, Bytes = 1, Text = 2 };

    // An item (folder or entry) of a volume, known by its path; it may not exist yet.
    class Item {
    public:
        QString Name() const;
        QString Path() const { return path_; }
        Item Child(const QString& name) const;

        Kind kind() const;
        bool Exists() const { return kind() != Kind::Missing; }
        bool Directory() const { return kind() == Kind::Folder; }
        // The file type given when the entry was written ("" for a folder).
        QString Type() const;

        // Makes this item a folder; its parent must be a folder.
        void CreateAsFolder() const;
        // Writes a byte entry of the given file type, or a text entry (stored as UTF-8),
        // replacing the item when it exists; its parent must be a folder.
        void Write(const QByteArray& bytes, const QString& fileType) const;
        void WriteText(const QString& text) const;
        // The whole content of an entry (not a folder).
        QByteArray ReadAll() const;
        QString ReadText() const;

    private:
        friend class VirtualVolume;
        Item(std::shared_ptr<VirtualVolume> volume, QString path)
            : volume_(std::move(volume)), path_(std::move(path)) {}
        void store(Kind kind, const QString& fileType, const QByteArray& bytes) const;
        void requireParentFolder() const;
        std::shared_ptr<VirtualVolume> volume_;
        QString path_;
    };

    // The file type of a text entry.
    static inline const QString TextType = QStringLiteral("text/plain");

    // Also deletes the new files that earlier writes of filePath left behind when they were
    // killed before their Commit.
    static std::shared_ptr<VirtualVolume> Create(const QString& filePath);
    static std::shared_ptr<VirtualVolume> Open(const QString& filePath);

    // Puts a created volume in place of its file (above). The volume is closed afterwards: its
    // items can no longer be read or written.
    void Commit();

    ~VirtualVolume();
    VirtualVolume(const VirtualVolume&) = delete;
    VirtualVolume& operator=(const VirtualVolume&) = delete;

    Item Root();
    bool IsWritable() const { return writable_; }

private:
    struct Token {};

public:
    VirtualVolume(Token, sqlite3* db, bool writable);

private:
    sqlite3* database() const;
    sqlite3* db_;
    bool writable_;
    QString target_;    // the file a created volume replaces at Commit
    QString writePath_; // the new file it is written in until then
};
