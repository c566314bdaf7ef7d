/*
 * Composes a page button off screen and copies it to the widget. compose reads the selected flag,
 * caption, pictures, size and enabled state and rebuilds both buffers; normal and paintEvent both
 * go through it. push moves the selection by setting its own flag and clearing that of the other
 * page buttons under the same window. open has to run first, since its signal is the chance to
 * supply the pictures.
 */
#include "PrefButton.h"

#include "core/AppLink.h"
#include "platform/DialogPresenter.h"
#include "platform/FontNumbers.h"
#include "platform/Seams.h"
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The picture with the mask's transparency: alpha = 255 - the mask's grey.
QPixmap masked(const QPixmap& picture, const QPixmap& mask)
{
    // In ARGB32 each pixel is one QRgb, which the scan line casts below rely on.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* m = y < grey.height() ? reinterpret_cast<const QRgb*>(grey.constScanLine(y)) : nullptr;
        for (int x = 0; x < image.width(); ++x) {
            // Grey 138 gives alpha 117. Pixels beyond the edge of a smaller mask become fully
            // transparent.
            const int alpha = m && x < grey.width() ? 255 - qGray(m[x]) : 0;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

PrefButton::PrefButton(QWidget* parent) : QWidget(parent)
{
    // compose fills the whole area with opaque white, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PrefButton::open()
{
    emit Open();
    if (pictNormal.isNull() || pictMask.isNull()) {
        platform::beep();
        platform::MsgBox(QStringLiteral("Button ") + objectName() +
                         QStringLiteral(" is missing one or all of the following: pictNormal or "
                                        "pictMask and cannot be drawn.  This app will now quit."));
        if (AppLink* app = AppLink::current())
            app->quit();
        else
            QCoreApplication::quit();
    }
}

void PrefButton::drawSelected(QPainter& g)
{
    g.fillRect(QRect(0, 0, width(), height()), QColor::fromHsvF(0, 0, 0.82));
}

void PrefButton::compose()
{
    // A pixmap with a zero side is null and cannot be painted on, hence at least 1 by 1.
    buffer2 = QPixmap(qMax(1, width()), qMax(1, height()));
    QPainter g(&buffer2);
    g.fillRect(QRect(0, 0, width(), height()), Qt::white);
    buffer = pictNormal.isNull() || pictMask.isNull() ? QPixmap() : masked(pictNormal, pictMask);
    if (selected)
        drawSelected(g);

    g.setFont(platform::screenFont(QString(), 11));
    const QFontMetrics fm = g.fontMetrics();
    // A disabled button (the Speech page without speech) shows its caption and picture faded.
    g.setPen(isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText));
    g.drawText((width() - fm.horizontalAdvance(caption)) / 2, height() - 9, caption);

    g.setPen(QColor::fromHsvF(0, 0, 0.64));
    g.drawLine(0, height() - 1, width(), height() - 1);

    if (!buffer.isNull()) {
        // Set after the caption and the line are drawn, so the opacity fades the picture alone.
        if (!isEnabled())
            g.setOpacity(0.4);
        // Centres the picture in the height left above one line of text: height 70, text 14 and
        // picture 32 put its top at 12.
        g.drawPixmap((width() - pictNormal.width()) / 2, (height() - fm.height() - buffer.height()) / 2, buffer);
    }
}

void PrefButton::normal()
{
    compose();
    update();
}

int PrefButton::getSWidth() const
{
    const int captionWidth = fontMetrics().horizontalAdvance(caption);
    if (captionWidth + 12 < pictNormal.width())
        return pictNormal.width() + 8;
    return captionWidth + 8;
}

void PrefButton::push()
{
    // The flag must be set before normal, which composes from it.
    selected = true;
    normal();
    for (QWidget* control : window()->findChildren<QWidget*>()) {
        if (auto* other = qobject_cast<PrefButton*>(control); other && other != this) {
            other->selected = false;
            other->normal();
        }
        platform::yield();
    }
    emit Action();
}

void PrefButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        push();
}

void PrefButton::paintEvent(QPaintEvent*)
{
    // Composing again here picks up a new size, caption or enabled state even when normal was not
    // called.
    compose();
    QPainter p(this);
    p.drawPixmap(0, 0, buffer2);
}
