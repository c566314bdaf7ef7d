/*
 * Answers which modifier keys are held, from a stored override when one is set and otherwise by
 * asking the window system at that moment. The three key tests go through modifiers(), so one
 * override governs them all.
 */
#include "Keyboard.h"

#include <QGuiApplication>

namespace platform {

namespace {
std::optional<Qt::KeyboardModifiers>& overridden()
{
    static std::optional<Qt::KeyboardModifiers> state;
    return state;
}
} // namespace

Qt::KeyboardModifiers Keyboard::modifiers()
{
    if (overridden())
        return *overridden();
    return QGuiApplication::queryKeyboardModifiers();
}

bool Keyboard::OptionKey()
{
    return modifiers().testFlag(Qt::AltModifier);
}

bool Keyboard::ShiftKey()
{
    return modifiers().testFlag(Qt::ShiftModifier);
}

bool Keyboard::CommandKey()
{
    return modifiers().testFlag(Qt::ControlModifier);
}

void Keyboard::setModifiers(std::optional<Qt::KeyboardModifiers> state)
{
    overridden() = state;
}

} // namespace platform
