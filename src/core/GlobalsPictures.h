#pragma once
// The shared helper for pictures: icons are given to it before use.

#include <QImage>

namespace Globals {

// A new picture of the same size with a depth of 32 bits, the given one drawn into it at 0, 0.
QImage copyTo32bit(const QImage& picture);

} // namespace Globals
