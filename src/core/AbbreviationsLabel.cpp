/*
 * Decodes the resource inside a static's initializer, so a failed open is also remembered, as an
 * empty text.
 */
#include "AbbreviationsLabel.h"

#include "platform/Encodings.h"

#include <QFile>

QString AbbreviationsLabel()
{
    static const QString text = [] {
        QFile resource(":/TEXT/168.txt");
        return resource.open(QIODevice::ReadOnly) ? platform::fromUtf8(resource.readAll()) : QString();
    }();
    return text;
}
