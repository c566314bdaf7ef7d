/*
 * Keeps one process-wide list of file types and answers lookups by name or by file extension with
 * a linear search. The order of registration matters, because the first match wins. The pointers
 * returned by the lookups point into that list, so do not hold them across add or clear.
 */
#include "FileTypes.h"

#include <QFileInfo>

namespace {

QList<FileType>& registry()
{
    static QList<FileType> types;
    return types;
}

bool hasExtension(const FileType& type, const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // The name must be longer than the extension: "a.prefs" matches ".prefs", but a file called
    // just ".prefs" does not.
    for (const QString& extension : type.extensionList())
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QStringList FileType::extensionList() const
{
    return Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void FileTypes::add(const FileType& type)
{
    QList<FileType>& types = registry();
    for (FileType& known : types)
        if (known.Name.compare(type.Name, Qt::CaseInsensitive) == 0) {
            // Replaced in place, so the type keeps its rank in forFile.
            known = type;
            return;
        }
    types.append(type);
}

void FileTypes::clear()
{
    registry().clear();
}

QList<FileType> FileTypes::all()
{
    return registry();
}

const FileType* FileTypes::byName(const QString& name)
{
    for (const FileType& type : registry())
        if (type.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &type;
    return nullptr;
}

const FileType* FileTypes::forFile(const QString& fileName)
{
    for (const FileType& type : registry())
        if (hasExtension(type, fileName))
            return &type;
    return nullptr;
}

bool FileTypes::isOfType(const QString& fileName, const QString& typeName)
{
    const FileType* type = byName(typeName);
    return type && hasExtension(*type, fileName);
}
