#pragma once
// The store of settings: typed values under text keys, held in memory and kept in the
// preferences file, of which the store reads and rewrites one section (its version).
//
// File layout (all numbers big-endian): the sections back to back from offset 0, then an index
// of one record per non-empty section (name length: 1 byte; name; end offset: 4 bytes, signed),
// so the last 4 bytes of the file are the offset where the index begins. A section is a run of
// entries: key length (1 byte), key, type tag (1 byte), value:
//   2 Integer (4 bytes)   5 Double (8)   7 Date (8: its total seconds as a double)
//   8 String (2-byte signed length m, then m bytes)   11 Boolean (1 byte)
//   20 PrefsIntArray (4-byte upper bound u, then u + 1 elements of 4 bytes)
// Text (keys, section names, String values) is UTF-8 with each byte's two 4-bit halves swapped.
//
// The file is only ever replaced whole: a write goes to a new file in the same folder, which is
// then renamed over the old one in one step, so a crash leaves the old file or the new one.
// Loading and writing hand control to the scheduler once per index record and once per entry.

#include "PrefsValue.h"
#include "platform/Encodings.h"
#include "platform/FolderItem.h"

#include <QMap>
#include <QString>

class BinaryStream;

class QuorvelPrefs {
public:
    // Loads the section named version from file, after deleting the new files that writes killed
    // before their rename left beside it (".Preferences.XXXXXX"). A missing or unreadable file,
    // a file without that section or a file that breaks off gives an empty store; a file that is
    // not a preferences file (an index start outside 3 to length - 5, an unknown type tag)
    // raises UnsupportedFormatException.
    QuorvelPrefs(const FolderItem& file, const QString& version);
    // As above; when the store is empty it loads the section oldVersion instead and, when that
    // gave any value, writes them at once as the section version.
    QuorvelPrefs(const FolderItem& file, const QString& version, const QString& oldVersion);
    // Writes the file when a value changed since the last write; a failure is dropped here.
    ~QuorvelPrefs();
    QuorvelPrefs(const QuorvelPrefs&) = delete;
    QuorvelPrefs& operator=(const QuorvelPrefs&) = delete;

    // Writes every value as the section named version, carrying every other section over byte
    // for byte, and clears changed. Failures of the file system raise (IOException); the old file
    // stays as it was. A key over 255 bytes or a text value over 32,767 bytes (once in the file's
    // encoding) cannot be stored: that one value is left out, with a line on the console naming
    // it, and everything else is written. A version over 255 bytes raises OutOfBoundsException
    // and leaves the file as it was.
    void writeToFile();

    // The getters never raise: a missing key or a value that does not convert gives 0, "",
    // False or 0.0.
    qint32 getIntValue(const QString& key) const;
    QString getStrValue(const QString& key) const;
    bool getBoolValue(const QString& key) const;
    double getDblValue(const QString& key) const;
    // The stored object itself; a new empty array (not stored) when the key is missing or holds
    // another type.
    std::shared_ptr<PrefsIntArray> getIntArrValue(const QString& key) const;
    // The stored object itself; a new Date of now (not stored) when missing or of another type.
    std::shared_ptr<Date> getDateValue(const QString& key) const;
    // The value as stored; the text "" when the key is missing.
    PrefsValue getVariantValue(const QString& key) const;

    void setValue(const QString& key, const PrefsValue& value);
    void removeValue(const QString& key); // a missing key only sets changed
    void removeAllValues();
    bool isEmpty() const { return read_.isEmpty(); }

    const QString& version() const { return version_; }
    const FolderItem& file() const { return file_; }
    bool changed() const { return changed_; }
    // Forgets that values changed since the last write, so that the store writes nothing when
    // it is released (a quit that must leave the file as it is).
    void discardChanges() { changed_ = false; }
    platform::TextEncoding defaultEncoding() const { return defaultEncoding_; }

private:
    QMap<QString, PrefsValue> readFromFile(const QString& section) const;
    static QByteArray scrambleKey(const QByteArray& bytes);
    void writeEntry(BinaryStream& out, const QString& key, const PrefsValue& value) const;
    QString temporaryPrefix() const;
    QByteArray toFile(const QString& text) const;
    QString fromFile(const QByteArray& bytes) const;

    QString version_;
    FolderItem file_;
    QMap<QString, PrefsValue> read_;
    bool changed_ = false;
    platform::TextEncoding defaultEncoding_ = platform::TextEncoding::UTF8;
};
