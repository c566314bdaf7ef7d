#pragma once
// The application's menu bar: File, Edit, Recents and Window, built once at start-up. Items are
// found by name (MenuBar::item); the Window menu is the item named "WindowMenu".
//
// Item names, top to bottom:
//   File:    MenuFileVisitUs, MenuFileCheckUpdates, -, MenuFilePrint (Ctrl+P), MenuFilePageSetup,
//            -, MenuFileClose (Ctrl+W), MENUFileQuit (Ctrl+Q, always enabled)
//   Edit:    MenuEditUndo (Ctrl+Z), -, EditCut (X), EditCopy (C), EditPaste (V), EditClear, -,
//            EditSelectAll (A), -, MENUEditSpeak, -, MenuEditFind (F), MenuEditFindAgain (G), -,
//            MENUEditPreferences (Ctrl+,), -, MENUEditFindClipboard
//   Recents: MENURecentsRecentItem element 0 (hidden), then the added elements, -,
//            MENURecentsClearRecents
//   Window:  WindowZoomWindow, WindowMinimizeWindow (Ctrl+M), -, WindowBringAllToFront, -, -,
//            MENUAppleAboutThisApplication, then one entry per registered window

#include "platform/MenuBar.h"

class WindowMenuItem;

class Menu : public MenuBar {
    Q_OBJECT
public:
    Menu();

    // The application's menu bar, when it is a Menu.
    static Menu* instance();

    WindowMenuItem* WindowMenu() const;
    MenuItem* RecentsMenu() const;
};
