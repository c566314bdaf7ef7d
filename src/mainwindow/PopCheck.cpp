#include "PopCheck.h"

#include "SafePopupMenu.h"

#include "platform/Mouse.h"

PopCheck::PopCheck(SafePopupMenu* p) : Thread(p), pop(p)
{
    setStackSize(102400);
    Run();
}

PopCheck::~PopCheck()
{
    Kill();
}

void PopCheck::RunEvent()
{
    // Qt's menu stays open after a quick click, until a row is chosen or the menu is left: its
    // tracking is over only when the button is up and the menu closed.
    while (pop && (platform::Mouse::ButtonDown() || pop->menuOpen()))
        platform::yield();
    if (pop)
        pop->MouseButtonReleased();
    pop.clear();
}
