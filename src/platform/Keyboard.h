#pragma once
// The keyboard's modifier keys as they are held now. The Mac's Option key is Alt here and its
// Command key is Ctrl. The state comes from the window system unless a test sets it.

#include <Qt>
#include <optional>

namespace platform {

class Keyboard {
public:
    static bool OptionKey();  // Alt
    static bool ShiftKey();
    static bool CommandKey(); // Ctrl
    static Qt::KeyboardModifiers modifiers();

    // Tests: the state to report instead of the real one; std::nullopt reports the real one.
    static void setModifiers(std::optional<Qt::KeyboardModifiers> state);
};

} // namespace platform
