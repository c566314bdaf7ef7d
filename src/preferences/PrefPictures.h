#pragma once
// The pictures of the Preferences window's page buttons, each loaded from the application's
// resources at its first use and kept for the rest of the run (a null picture when missing).

#include <QPixmap>

namespace PrefPictures {

QPixmap PrefsGeneralIcon(); // picture 191
QPixmap PrefsGeneralMask(); // picture 192
QPixmap UpdatePrefIcon();   // picture 174
QPixmap UpdatePrefMask();   // picture 173

} // namespace PrefPictures
