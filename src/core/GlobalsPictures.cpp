/*
 * Paints the picture over opaque white, so transparent parts become white; an empty size returns a
 * null image.
 */
#include "GlobalsPictures.h"

#include <QPainter>

namespace Globals {

QImage copyTo32bit(const QImage& picture)
{
    QImage copy(picture.size(), QImage::Format_RGB32);
    if (copy.isNull())
        return copy;
    copy.fill(Qt::white);
    QPainter p(&copy);
    p.drawImage(0, 0, picture);
    return copy;
}

} // namespace Globals
