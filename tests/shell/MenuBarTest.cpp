// The menu bar: its items by name, the enabling rule (nothing but Quit is enabled unless a
// handler claims it), and that a pass runs before a menu opens and before a shortcut is taken.
#include "shell/MENURecentsRecentItem.h"
#include "shell/Menu.h"
#include "common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A document window that claims and answers the items it is told to.
class HostWindow : public QMainWindow, public MenuCommandTarget {
public:
    // Builds this window's own QMenuBar from the shared bar. The line edit is there to take key
    // events and to answer the text commands that the window itself does not claim.
    explicit HostWindow(MenuBar& bar)
    {
        setMenuBar(bar.makeQMenuBar(this));
        field = new QLineEdit(this);
        setCentralWidget(field);
        resize(400, 300);
    }
    // Registers a handler that records the item's name and index, so an item outside an array
    // shows up as "MenuFilePrint-1". The lambda keeps a pointer to this window and must not run
    // after the window is gone.
    void claim(const QString& name)
    {
        claimed.insert(name);
        addMenuHandler(name, [this, name](int index) {
            chosen.append(name + QString::number(index));
            return false;
        });
    }
    // Called during a pass. It looks the items up in MenuBar::current(), so a current bar must be
    // set, and it enables every item sharing a claimed name, which covers whole arrays such as the
    // recent items.
    void EnableMenuItems() override
    {
        ++passes;
        for (const QString& name : claimed)
            for (MenuItem* item : MenuBar::current()->items(name))
                item->setEnabled(true);
    }
    QLineEdit* field;
    // Emptying this set ends the claims at the next pass, while the handlers added by claim() stay
    // registered.
    QSet<QString> claimed;
    // Handler calls in the order they came, each as name plus index.
    QStringList chosen;
    int passes = 0;
};

class MenuBarTest : public ::testing::Test {
protected:
    // The order matters: the menu becomes current before the window builds its bar from it. The
    // wait and the focus come last because the key tests need an active window whose line edit has
    // the focus.
    void SetUp() override
    {
        menu = std::make_unique<Menu>();
        MenuBar::setCurrent(menu.get());
        window = std::make_unique<HostWindow>(*menu);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->field->setFocus();
    }
    // Undoes SetUp backwards. The window goes while its menu still exists, and the current pointer
    // is cleared before the Menu is destroyed so that it never dangles.
    void TearDown() override
    {
        window.reset();
        MenuBar::setCurrent(nullptr);
        menu.reset();
    }
    // Index -1 asks for an item that is not part of an array; array elements are asked for by
    // their own index.
    MenuItem* item(const char* name, int index = -1) { return menu->item(QLatin1String(name), index); }

    std::unique_ptr<Menu> menu;
    std::unique_ptr<HostWindow> window;
};

TEST_F(MenuBarTest, BuildsEveryMenuInOrderWithItsShortcuts)
{
    QStringList titles;
    for (int i = 0; i < menu->Count(); ++i)
        titles << menu->Item(i)->Text();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "Recents", "Window"}));

    // An empty shortcut string becomes an empty QKeySequence, so those rows also check that the
    // item has no key.
    struct Case {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    const Case cases[] = {
        {"MenuFileVisitUs", "Visit Quorvel Online", ""},
        {"MenuFileCheckUpdates", "Check for Updates", ""},
        {"MenuFilePrint", "Print…", "Ctrl+P"},
        {"MenuFilePageSetup", "Page Setup…", ""},
        {"MenuFileClose", "Close", "Ctrl+W"},
        {"MENUFileQuit", "Quit %a", "Ctrl+Q"},
        {"MenuEditUndo", "Undo", "Ctrl+Z"},
        {"EditCut", "Cut", "Ctrl+X"},
        {"EditCopy", "Copy", "Ctrl+C"},
        {"EditPaste", "Paste", "Ctrl+V"},
        {"EditClear", "Clear", ""},
        {"EditSelectAll", "Select All", "Ctrl+A"},
        {"MENUEditSpeak", "Speak", ""},
        {"MenuEditFind", "Find in Field", "Ctrl+F"},
        {"MenuEditFindAgain", "Find in Field Again", "Ctrl+G"},
        {"MENUEditPreferences", "Preferences...", "Ctrl+,"},
        {"MENUEditFindClipboard", "Find clipboard", ""},
        {"MENURecentsClearRecents", "Clear Recents", ""},
        {"WindowZoomWindow", "Zoom Window", ""},
        {"WindowMinimizeWindow", "Minimize Window", "Ctrl+M"},
        {"WindowBringAllToFront", "Bring All To Front", ""},
        {"MENUAppleAboutThisApplication", "About %a", ""},
    };
    for (const Case& c : cases) {
        MenuItem* found = item(c.name);
        // Stops the test here on a missing item, since the next lines dereference it.
        ASSERT_NE(found, nullptr) << c.name;
        // The texts hold a non-ASCII ellipsis, hence fromUtf8. The "%a" is expected unreplaced in
        // Text().
        EXPECT_EQ(found->Text(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(found->shortcut(), QKeySequence(QString::fromUtf8(c.shortcut))) << c.name;
    }
    // Names are compared without regard to case.
    EXPECT_EQ(menu->item("menufileprint"), item("MenuFilePrint"));

    // The Window menu: its fixed items, then the two the menu bar appends.
    QStringList window;
    MenuItem* w = item("WindowMenu");
    for (int i = 0; i < w->Count(); ++i)
        window << w->Item(i)->Text();
    EXPECT_EQ(window, QStringList({"Zoom Window", "Minimize Window", "-", "Bring All To Front", "-",
                                   "-", "About %a"}));
}

// The text "-" is what makes a separator. Text() keeps returning it, while the QAction behind the
// item has no text, so the dash is not shown as a label.
TEST_F(MenuBarTest, SeparatorsShowNoText)
{
    int separators = 0;
    for (MenuItem* item : menu->allItems()) {
        if (!item->isSeparator())
            continue;
        ++separators;
        EXPECT_TRUE(item->action()->isSeparator());
        EXPECT_TRUE(item->action()->text().isEmpty());
        EXPECT_EQ(item->Text(), "-");
    }
    EXPECT_GT(separators, 0);
    MenuItem* plain = menu->item("MenuEditFind");
    // Being a separator is not fixed at creation: setting "-" on an ordinary item empties its
    // action's text, and setting a real text makes it an ordinary action again.
    plain->setText("-");
    EXPECT_TRUE(plain->action()->text().isEmpty());
    plain->setText("Find in Field");
    EXPECT_FALSE(plain->action()->isSeparator());
    EXPECT_EQ(plain->action()->text(), "Find in Field");
}

TEST_F(MenuBarTest, EveryItemButQuitStartsEachPassDisabled)
{
    // Everything is switched on first, so an item found disabled afterwards was disabled by the
    // pass and did not merely start that way.
    for (MenuItem* i : menu->allItems())
        i->setEnabled(true);
    menu->runEnablingPass();
    for (MenuItem* i : menu->allItems()) {
        if (i->Count() > 0)
            continue; // a menu's title
        // Besides Quit, Bring All To Front stays enabled, because it has a handler of its own
        // without any window being registered.
        const bool expected = i->Name() == "MENUFileQuit" || i->Name() == "WindowBringAllToFront";
        EXPECT_EQ(i->Enabled(), expected) << qPrintable(i->Name());
    }
    // Claimed items are enabled only while the handler claims them.
    window->claim("MenuFilePrint");
    menu->runEnablingPass();
    EXPECT_TRUE(item("MenuFilePrint")->Enabled());
    // Only the claim is withdrawn; the handler remains. The item going dark again shows that each
    // pass decides afresh and that having a handler in the window is not enough.
    window->claimed.clear();
    menu->runEnablingPass();
    EXPECT_FALSE(item("MenuFilePrint")->Enabled());
}

// Choosing an item by name follows the enabling rule too: the claimed one reaches the handler
// once, the unclaimed one returns false and records nothing.
TEST_F(MenuBarTest, OnlyClaimedItemsCanBeChosen)
{
    window->claim("MenuFilePrint");
    EXPECT_TRUE(menu->choose("MenuFilePrint"));
    EXPECT_FALSE(menu->choose("MenuFilePageSetup"));
    EXPECT_EQ(window->chosen, QStringList({"MenuFilePrint-1"}));
}

TEST_F(MenuBarTest, APassRunsBeforeAMenuOpens)
{
    window->claim("MenuEditFind");
    QMenu* edit = item("EditMenu")->menu();
    // Showing and activating the window may already have caused passes, so only an increase over
    // this count proves that opening the menu ran one.
    const int before = window->passes;
    // popup() returns at once, unlike exec(), so the checks below run while the menu is open.
    edit->popup(QPoint(10, 10));
    EXPECT_GT(window->passes, before);
    EXPECT_TRUE(item("MenuEditFind")->action()->isEnabled());
    EXPECT_FALSE(item("MenuEditUndo")->action()->isEnabled());
    edit->close();
}

// Passes and commands must still find their window when Qt reports neither an active window nor a
// focus widget. The fallback is the window showing the bar and the widget that holds the focus
// inside it.
TEST_F(MenuBarTest, WithNoWindowActiveTheWindowThatShowsTheBarClaimsItsItems)
{
    window->claim("MenuEditFind");
    QTest::keyClicks(window->field, "abc");
    window->field->selectAll();
    // As on a display without a window manager, where a click on the window does not activate it.
    QApplication::setActiveWindow(nullptr);
    // Confirms the precondition; with either one still set, the ordinary route would answer and
    // the fallback would go untested.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);

    QMenu* edit = item("EditMenu")->menu();
    edit->popup(QPoint(10, 10));
    EXPECT_TRUE(item("MenuEditFind")->Enabled());
    EXPECT_TRUE(item("EditCopy")->Enabled()); // the field that has the window's focus
    EXPECT_FALSE(item("MenuEditUndo")->Enabled());
    edit->close();

    // The command reaches the same window.
    EXPECT_TRUE(menu->choose("MenuEditFind"));
    EXPECT_EQ(window->chosen, QStringList({"MenuEditFind-1"}));
    // The window never claimed EditCopy. The line edit answers it and copies its selection, the
    // typed "abc".
    EXPECT_TRUE(menu->choose("EditCopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
}

TEST_F(MenuBarTest, APassRunsBeforeAShortcutIsTaken)
{
    window->claim("MenuFilePrint");
    menu->runEnablingPass();
    item("MenuFilePrint")->setEnabled(false); // the pass before the key enables it again
    QTest::keyClick(window->field, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(window->chosen, QStringList({"MenuFilePrint-1"}));

    // An unclaimed item's key does nothing, even when the item was left enabled.
    item("MenuFilePageSetup")->setKey("J");
    item("MenuFilePageSetup")->setEnabled(true);
    QTest::keyClick(window->field, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(window->chosen, QStringList({"MenuFilePrint-1"}));
}

// Ctrl+Z is also the line edit's own undo key, so the two compete here. While the item is claimed,
// the handler gets the key and the text stays "abc"; without the claim the field undoes its
// typing.
TEST_F(MenuBarTest, AClaimedItemsShortcutComesBeforeTheTextFieldsOwnKey)
{
    // Typed rather than set with setText(), which clears the undo history and would leave the
    // field nothing to undo at the end.
    QTest::keyClicks(window->field, "abc");
    window->claim("MenuEditUndo");
    QTest::keyClick(window->field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->chosen, QStringList({"MenuEditUndo-1"}));
    EXPECT_EQ(window->field->text(), "abc");

    // Unclaimed, the key goes on to the field.
    window->claimed.clear();
    QTest::keyClick(window->field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->chosen.size(), 1);
    EXPECT_NE(window->field->text(), "abc");
}

// The field itself claims Copy, Cut and Clear according to its state: Copy needs a selection, Cut
// and Clear also need the field to be editable.
TEST_F(MenuBarTest, TextFieldsTakeCopyAndPasteOnlyWithASelection)
{
    window->field->setText("hola mundo");
    // Selects the first four characters, "hola", which is what the clipboard must hold after
    // Ctrl+C.
    window->field->setSelection(0, 4);
    menu->runEnablingPass();
    EXPECT_TRUE(item("EditCopy")->Enabled());
    EXPECT_TRUE(item("EditCut")->Enabled());
    EXPECT_FALSE(item("EditPaste")->Enabled()); // the application enables Paste

    // Emptied first, so that text left by another test cannot pass for the result of this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(window->field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "hola");

    window->field->setReadOnly(true);
    menu->runEnablingPass();
    EXPECT_TRUE(item("EditCopy")->Enabled());
    EXPECT_FALSE(item("EditCut")->Enabled());
    EXPECT_FALSE(item("EditClear")->Enabled());

    window->field->deselect();
    menu->runEnablingPass();
    EXPECT_FALSE(item("EditCopy")->Enabled());
}

TEST_F(MenuBarTest, RecentItemsJoinTheArrayBeforeTheSeparator)
{
    MenuItem* recents = item("RecentsMenu");
    // Creating the item is enough to put it into the current bar's array. An element with empty
    // text is already there, so the new ones get indexes 1 and 2.
    auto* first = new MENURecentsRecentItem;
    first->setText("casa");
    auto* second = new MENURecentsRecentItem;
    second->setText("perro");
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(second->Index(), 2);
    EXPECT_EQ(item("MENURecentsRecentItem", 2), second);
    QStringList texts;
    for (int i = 0; i < recents->Count(); ++i)
        texts << recents->Item(i)->Text();
    EXPECT_EQ(texts, QStringList({"", "casa", "perro", "-", "Clear Recents"}));

    // One claim by name serves the whole array; the index passed to the handler tells the elements
    // apart, here giving "MENURecentsRecentItem2".
    window->claim("MENURecentsRecentItem");
    EXPECT_TRUE(menu->choose(second));
    EXPECT_EQ(window->chosen, QStringList({"MENURecentsRecentItem2"}));

    // Close() takes the item out of both the menu and the array: five entries become four, and
    // three elements become two.
    first->Close();
    EXPECT_EQ(recents->Count(), 4);
    EXPECT_EQ(menu->items("MENURecentsRecentItem").size(), 2);
}

} // namespace
