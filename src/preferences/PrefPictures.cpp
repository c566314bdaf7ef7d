#include "PrefPictures.h"

namespace PrefPictures {
namespace {

// Kept until the process ends (never destroyed, which a picture must not be after the
// application object).
const QPixmap& picture(int number)
{
    return *new QPixmap(QStringLiteral(":/pict/%1.png").arg(number));
}

} // namespace

QPixmap PrefsGeneralIcon()
{
    static const QPixmap& p = picture(191);
    return p;
}

QPixmap PrefsGeneralMask()
{
    static const QPixmap& p = picture(192);
    return p;
}

QPixmap UpdatePrefIcon()
{
    static const QPixmap& p = picture(174);
    return p;
}

QPixmap UpdatePrefMask()
{
    static const QPixmap& p = picture(173);
    return p;
}

} // namespace PrefPictures
