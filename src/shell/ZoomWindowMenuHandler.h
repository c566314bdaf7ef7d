#pragma once
// Window > Zoom Window for one registered window, a toggle: the first command makes the
// window's content fill the free area of its screen (without panels and docks, below the
// window's title bar and menu bar) from 5 pixels off its left edge to its right and bottom
// edges; the next gives back the bounds from before. Bounds are those of the window's content,
// as the main window stores them (platform/WindowBounds.h).

#include "shell/WindowCommandHandler.h"

class ZoomWindowMenuHandler : public WindowCommandHandler {
public:
    explicit ZoomWindowMenuHandler(QWidget* w);

    // Whether the window has a zoom box (a maximise button).
    static bool hasZoomBox(const QWidget* w);

    bool IsZoomed = false;
    int oldLeft = 0;
    int oldWidth = 0;
    int oldTop = 0;
    int oldHeight = 0;

protected:
    void EnableMenu(NotifyingMenuItem* item) override;
    bool Action(NotifyingMenuItem* item) override;
};
