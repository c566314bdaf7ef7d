#pragma once
// The mouse as it is now: whether a button is held and where the pointer is on the screen. The
// state comes from the window system unless a test sets it.

#include <QPoint>
#include <optional>

namespace platform {

class Mouse {
public:
    // A mouse button is held down.
    static bool ButtonDown();
    // The pointer's position in screen coordinates.
    static QPoint Position();

    // Tests: the state to report instead of the real one; std::nullopt reports the real one.
    static void setButtonDown(std::optional<bool> down);
    static void setPosition(std::optional<QPoint> position);
};

} // namespace platform
