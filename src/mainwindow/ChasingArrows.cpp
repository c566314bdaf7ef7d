/*
 * Draws eight strokes around a circle and moves the bright one on by a step every tenth of a
 * second while shown.
 */
#include "ChasingArrows.h"

#include <QPainter>

namespace {
constexpr int kStrokes = 8;
}

ChasingArrows::ChasingArrows(QWidget* parent) : QWidget(parent)
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kStrokes;
        update();
    });
}

void ChasingArrows::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    QColor c = palette().color(QPalette::WindowText);
    for (int i = 0; i < kStrokes; ++i) {
        // The stroke just before step_ is fully opaque and the one at step_ the faintest: with
        // step_ 3, stroke 2 gets 0.15 + 0.85 * 7 / 7 = 1 and stroke 3 gets 0.15.
        c.setAlphaF(0.15 + 0.85 * ((i + kStrokes - step_) % kStrokes) / double(kStrokes - 1));
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.rotate(360.0 / kStrokes);
    }
}

void ChasingArrows::showEvent(QShowEvent*)
{
    timer_.start();
}

void ChasingArrows::hideEvent(QHideEvent*)
{
    timer_.stop();
}
