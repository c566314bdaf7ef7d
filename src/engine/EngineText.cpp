#include "EngineText.h"

namespace engine {

QString quoteSQL(const QString& s)
{
    QString q;
    q.reserve(s.size() + 8);
    for (QChar c : s) {
        if (c == '\\' || c == '\'')
            q += '\\';
        q += c;
    }
    return q;
}

} // namespace engine
