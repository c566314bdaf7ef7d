#include "PrefBackground.h"

#include <QPainter>

PrefBackground::PrefBackground(QWidget* parent) : QWidget(parent) {}

void PrefBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (height() > 1) {
        // White under a mask of grey 138: the white covers (255 - 138) / 255 of the background.
        QImage strip(width(), height() - 1, QImage::Format_ARGB32);
        strip.fill(qRgba(255, 255, 255, 255 - 138));
        p.drawImage(0, 0, strip);
    }
    p.setPen(QColor(159, 159, 159));
    p.drawLine(0, height() - 1, width(), height() - 1);
}
