#include "WindowToolbarButton.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>

WindowToolbarButton::WindowToolbarButton(QMainWindow* window) : QToolButton(window)
{
    setCheckable(true);
    setChecked(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("WindowToolbarButton"));
    // The state shown follows the strip (setToolbarShown), not the click itself.
    connect(this, &QToolButton::clicked, this, [this](bool) {
        setChecked(!isChecked());
        emit WindowToolbarButtonClicked();
    });
    auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
    if (!bar)
        bar = window->menuBar();
    bar->setCornerWidget(this, Qt::TopRightCorner);
    show();
}

void WindowToolbarButton::paintEvent(QPaintEvent*)
{
    // The pill of a title bar's toolbar button: filled while the strip is shown.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    QPainterPath path;
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QPalette& pal = palette();
    p.setPen(QPen(pal.color(underMouse() ? QPalette::Highlight : QPalette::Dark), 1));
    p.setBrush(isChecked() ? pal.color(QPalette::Mid) : pal.color(QPalette::Base));
    p.drawPath(path);
}
