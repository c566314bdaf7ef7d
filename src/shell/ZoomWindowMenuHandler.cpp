#include "ZoomWindowMenuHandler.h"

#include "platform/WindowList.h"
#include "shell/WindowMenuGuard.h"

#include <QGuiApplication>
#include <QScreen>

ZoomWindowMenuHandler::ZoomWindowMenuHandler(QWidget* w)
    : WindowCommandHandler(w, "ZoomWindowMenuHandler.Constructor")
{
}

bool ZoomWindowMenuHandler::hasZoomBox(const QWidget* w)
{
    return w && w->windowType() == Qt::Window &&
           w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

void ZoomWindowMenuHandler::EnableMenu(NotifyingMenuItem* item)
{
    windowmenu::guarded("ZoomWindowMenuHandler.EnableMenu", [&] {
        if (window() && window() == platform::frontWindow() && hasZoomBox(window()))
            claim(item);
    });
}

bool ZoomWindowMenuHandler::Action(NotifyingMenuItem*)
{
    return windowmenu::guarded("ZoomWindowMenuHandler.Action", [&] {
        QWidget* w = window();
        if (!w)
            return false;
        if (IsZoomed) {
            w->setGeometry(oldLeft, oldTop, oldWidth, oldHeight);
        } else {
            const QRect bounds = w->geometry();
            oldLeft = bounds.left();
            oldTop = bounds.top();
            oldWidth = bounds.width();
            oldHeight = bounds.height();
            const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
            w->setGeometry(5, 45, screen.width() - 5, screen.height() - 45);
        }
        IsZoomed = !IsZoomed;
        return false;
    });
}
