#pragma once
// The registry of the application's file types. A type has a name ("text/tab-separated-values"),
// the Mac creator and type codes (kept here only; nothing on this system reads them) and its
// extensions (".prefs;.pref;.inf"). A file's type is known by its extension, compared without
// regard to case; type names are compared the same way.

#include <QList>
#include <QString>
#include <QStringList>

struct FileType {
    QString Name;
    QString MacCreator;
    QString MacType;
    QString Extensions; // separated by ";", each with its leading point; empty for none

    QStringList extensionList() const;
};

class FileTypes {
public:
    // Adds a type; a type of the same name is replaced.
    static void add(const FileType& type);
    static void clear();
    static QList<FileType> all();
    // The type of that name, or none.
    static const FileType* byName(const QString& name);
    // The first registered type whose extensions hold the file name's extension, or none.
    static const FileType* forFile(const QString& fileName);
    // Whether the file name's extension is one of the named type's.
    static bool isOfType(const QString& fileName, const QString& typeName);
};
