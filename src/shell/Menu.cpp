/*
 * Builds the menu tree in the constructor: File and Edit come from tables of rows, while Recents
 * and Window are put together item by item. Menus and items appear in the order they are appended.
 * The accessors look the menus up by name again, so the names given here must match theirs.
 */
#include "Menu.h"

#include "shell/WindowMenuItem.h"

namespace {

struct Row {
    const char* name;
    const char* text;
    const char* key;
};

// Makes one item per row, in table order; a row with no name and the text "-" is a separator.
// Texts are read as UTF-8 because some hold "…".
MenuItem* makeMenu(MenuBar& bar, const char* name, const char* text, std::initializer_list<Row> rows)
{
    auto* menu = new MenuItem(QLatin1String(name), QString::fromUtf8(text));
    bar.Append(menu);
    for (const Row& row : rows)
        menu->Append(new MenuItem(QLatin1String(row.name), QString::fromUtf8(row.text),
                                  QLatin1String(row.key)));
    return menu;
}

} // namespace

Menu::Menu()
{
    MenuItem* file = makeMenu(*this, "FileMenu", "File",
                              {{"MenuFileVisitUs", "Visit Quorvel Online", ""},
                               {"MenuFileCheckUpdates", "Check for Updates", ""},
                               {"", "-", ""},
                               {"MenuFilePrint", "Print…", "P"},
                               {"MenuFilePageSetup", "Page Setup…", ""},
                               {"", "-", ""},
                               {"MenuFileClose", "Close", "W"}});
    // The rows make plain MenuItem objects only, so the QuitMenuItem is added afterwards and comes
    // last.
    file->Append(new QuitMenuItem(QStringLiteral("MENUFileQuit"), QStringLiteral("Quit %a"),
                                  QStringLiteral("Q")));

    makeMenu(*this, "EditMenu", "Edit",
             {{"MenuEditUndo", "Undo", "Z"},
              {"", "-", ""},
              {"EditCut", "Cut", "X"},
              {"EditCopy", "Copy", "C"},
              {"EditPaste", "Paste", "V"},
              {"EditClear", "Clear", ""},
              {"", "-", ""},
              {"EditSelectAll", "Select All", "A"},
              {"", "-", ""},
              {"MENUEditSpeak", "Speak", ""},
              {"", "-", ""},
              {"MenuEditFind", "Find in Field", "F"},
              {"MenuEditFindAgain", "Find in Field Again", "G"},
              {"", "-", ""},
              {"MENUEditPreferences", "Preferences...", ","},
              {"", "-", ""},
              {"MENUEditFindClipboard", "Find clipboard", ""}});

    auto* recents = new MenuItem(QStringLiteral("RecentsMenu"), QStringLiteral("Recents"));
    Append(recents);
    // Element 0 must be there before a recent item is added: MENURecentsRecentItem places itself
    // after the last element of this name and raises NilObjectException when it finds none.
    auto* first = new MenuItem(QStringLiteral("MENURecentsRecentItem"));
    first->setIndex(0);
    recents->Append(first);
    recents->Append(new MenuItem(QString(), QStringLiteral("-")));
    recents->Append(new MenuItem(QStringLiteral("MENURecentsClearRecents"),
                                 QStringLiteral("Clear Recents")));

    auto* window = new WindowMenuItem;
    window->setName(QStringLiteral("WindowMenu"));
    window->setText(QStringLiteral("Window"));
    Append(window);
    // The WindowMenuItem constructor has already added its own five items, so these two follow
    // them, and the entries of windows registered later come after About.
    window->Append(new MenuItem(QString(), QStringLiteral("-")));
    window->Append(new MenuItem(QStringLiteral("MENUAppleAboutThisApplication"),
                                QStringLiteral("About %a")));
}

Menu* Menu::instance()
{
    // Null when there is no current menu bar or it is of another class.
    return qobject_cast<Menu*>(MenuBar::current());
}

WindowMenuItem* Menu::WindowMenu() const
{
    return qobject_cast<WindowMenuItem*>(item(QStringLiteral("WindowMenu")));
}

MenuItem* Menu::RecentsMenu() const
{
    return item(QStringLiteral("RecentsMenu"));
}
