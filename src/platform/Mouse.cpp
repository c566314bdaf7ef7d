/*
 * Reports the mouse button and the pointer position, each from its own override when set and
 * otherwise from Qt. The overrides are independent: a fixed position leaves the button state real.
 */
#include "Mouse.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

namespace {
std::optional<bool>& overriddenDown()
{
    static std::optional<bool> down;
    return down;
}
std::optional<QPoint>& overriddenPosition()
{
    static std::optional<QPoint> position;
    return position;
}
} // namespace

bool Mouse::ButtonDown()
{
    if (overriddenDown())
        return *overriddenDown();
    // Any button counts, not just the left one.
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

QPoint Mouse::Position()
{
    if (overriddenPosition())
        return *overriddenPosition();
    return QCursor::pos();
}

void Mouse::setButtonDown(std::optional<bool> down)
{
    overriddenDown() = down;
}

void Mouse::setPosition(std::optional<QPoint> position)
{
    overriddenPosition() = position;
}

} // namespace platform
