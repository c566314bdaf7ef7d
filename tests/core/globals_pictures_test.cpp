// The picture copy of the shared module.
#include "core/GlobalsPictures.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

TEST(GlobalsPictures, CopyTo32bitKeepsSizeAndPixels)
{
    // One byte per pixel, with rows padded from 5 to 8 bytes: a copy that ignored the padding
    // would misplace the bright pixel at (1, 2).
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.setPixelColor(1, 2, QColor(200, 200, 200));
    const QImage copy = Globals::copyTo32bit(grey);
    EXPECT_EQ(copy.size(), grey.size());
    EXPECT_EQ(copy.depth(), 32);
    EXPECT_EQ(copy.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(copy.pixel(1, 2), qRgb(200, 200, 200));
    EXPECT_TRUE(Globals::copyTo32bit(QImage()).isNull());
}

} // namespace
