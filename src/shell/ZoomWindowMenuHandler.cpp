/*
 * Switches a window between its own bounds and the free screen area. The first command saves the
 * bounds and enlarges the window, the next one restores them, and IsZoomed tells which is due.
 * Each registered window has its own handler, so these values are kept per window.
 */
#include "ZoomWindowMenuHandler.h"

#include "platform/WindowBounds.h"
#include "platform/WindowList.h"
#include "shell/WindowMenuGuard.h"

namespace {

// A zoomed window leaves this much of the screen free at its left.
constexpr int kLeftMargin = 5;

} // namespace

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
        // The item is shared by the handlers of all registered windows; only the one whose window
        // is in front may claim it.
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
        // Bounds are the content's rectangle, as the window keeps them in the preferences.
        if (IsZoomed) {
            // The choice rests on IsZoomed, not on the present bounds: a window moved by hand
            // after zooming still goes back to the saved ones.
            platform::setContentBounds(w, QRect(oldLeft, oldTop, oldWidth, oldHeight));
        } else {
            // The old bounds must be read before the window is resized, and their centre is the
            // point for which the free area is asked.
            const QRect bounds = platform::contentBounds(w);
            oldLeft = bounds.left();
            oldTop = bounds.top();
            oldWidth = bounds.width();
            oldHeight = bounds.height();
            const QRect area = platform::availableContentArea(w, bounds.center());
            // Only the left edge moves: an area from x 0, 1920 wide, becomes one from x 5, 1915
            // wide, with the same right edge.
            platform::setContentBounds(w, area.adjusted(kLeftMargin, 0, 0, 0));
        }
        IsZoomed = !IsZoomed;
        return false;
    });
}
