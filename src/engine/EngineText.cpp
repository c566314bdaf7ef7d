/*
 * Escapes text for SQL literals and strips the extension from dictionary file names.
 */
#include "EngineText.h"

namespace engine {

QString quoteSQL(const QString& s)
{
    QString q;
    q.reserve(s.size() + 8);
    for (QChar c : s) {
        // For example, it's becomes it\'s.
        if (c == '\\' || c == '\'')
            q += '\\';
        q += c;
    }
    return q;
}

// Only one ending goes: a.tsv.tsv gives a.tsv.
QString bookFileName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive) ? fileName.chopped(4)
                                                                        : fileName;
}

} // namespace engine
