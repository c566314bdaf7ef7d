// The Window menu: registering and leaving, what an enabling pass claims, choosing a window's
// entry, Zoom Window and Minimize Window.
#include "core/DBCModule.h"
#include "core/RequireException.h"
#include "platform/Seams.h"
#include "platform/WindowBounds.h"
#include "platform/WindowList.h"
#include "shell/BringAllToFrontMenuHandler.h"
#include "shell/Menu.h"
#include "shell/NotifyingMenuItem.h"
#include "shell/WindowMenuItem.h"
#include "shell/MinimizeWindowMenuHandler.h"
#include "shell/WindowListMenuHandler.h"
#include "shell/ZoomWindowMenuHandler.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture with a current menu bar and one active document window. The window is deliberately not
// registered in the Window menu, so each test calls AddWindowToMenu() itself and can look at the
// state before and after.
class WindowMenuTest : public ::testing::Test {
protected:
    // The menu has to be current before makeWindow() runs, because the window's bar is made from
    // it. The assertion stops a test that would otherwise use a null Window menu.
    void SetUp() override
    {
        menu = std::make_unique<Menu>();
        MenuBar::setCurrent(menu.get());
        windowMenu = menu->WindowMenu();
        ASSERT_NE(windowMenu, nullptr);
        main = makeWindow("English-Spanish Dictionary");
    }
    // All windows go before the menu whose bars they carry, and the current pointer is cleared
    // before the menu is destroyed.
    void TearDown() override
    {
        others.clear();
        main.reset();
        MenuBar::setCurrent(nullptr);
        menu.reset();
    }
    // The new window is shown and activated, so the latest one made is the front window. Its fixed
    // 400 by 300 geometry gives the zoom test definite bounds to come back to. The caller owns the
    // result.
    std::unique_ptr<QMainWindow> makeWindow(const QString& title)
    {
        auto w = std::make_unique<QMainWindow>();
        w->setMenuBar(menu->makeQMenuBar(w.get()));
        w->setWindowTitle(title);
        w->setGeometry(100, 120, 400, 300);
        w->show();
        activate(w.get());
        return w;
    }
    // Activation is asynchronous, so this waits for it. A timeout is recorded as a failure, but
    // the test goes on.
    static void activate(QWidget* w)
    {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Finds the entry by the name derived from the window pointer, not by its title, so a renamed
    // window is still found. The result is null while the window is not registered.
    MenuItem* entry(QWidget* w) const { return windowMenu->Child(WindowMenuItem::entryName(w)); }
    // Enabled() only tells what the last pass decided, so a pass is run before reading it.
    bool enabledAfterPass(MenuItem* item)
    {
        menu->runEnablingPass();
        return item->Enabled();
    }

    std::unique_ptr<Menu> menu;
    WindowMenuItem* windowMenu = nullptr;
    std::unique_ptr<QMainWindow> main;
    // Further windows, owned here so that they live until TearDown; back() is the newest and, just
    // after creation, the front one.
    std::vector<std::unique_ptr<QWidget>> others;
};

TEST_F(WindowMenuTest, ARegisteredFrontWindowHasItsEntryAndTheWindowCommands)
{
    // The window is in front but not registered, which is not enough for either command.
    EXPECT_FALSE(enabledAfterPass(windowMenu->WindowZoomWindow()));
    EXPECT_FALSE(enabledAfterPass(windowMenu->WindowMinimizeWindow()));

    windowMenu->AddWindowToMenu(main.get());
    MenuItem* own = entry(main.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(windowMenu->Item(windowMenu->Count() - 1), own); // after the About item
    EXPECT_EQ(own->Text(), "English-Spanish Dictionary");

    menu->runEnablingPass();
    EXPECT_TRUE(windowMenu->WindowZoomWindow()->Enabled());
    EXPECT_TRUE(windowMenu->WindowMinimizeWindow()->Enabled());
    EXPECT_TRUE(windowMenu->WindowBringAllToFront()->Enabled());
    EXPECT_TRUE(own->Enabled());
    EXPECT_TRUE(own->Checked());

    // Registering again changes nothing.
    windowMenu->AddWindowToMenu(main.get());
    // Adding the window twice must not add a second handler or a second entry, or one choice would
    // zoom twice and seem to do nothing.
    EXPECT_EQ(windowMenu->WindowZoomWindow()->Handlers().size(), 1u);
    EXPECT_EQ(menu->items(WindowMenuItem::entryName(main.get())).size(), 1);

    windowMenu->RemoveWindowFromMenu(main.get());
    EXPECT_EQ(entry(main.get()), nullptr);
    // Leaving takes away the window's handlers along with its entry, and without a handler the
    // next pass leaves both commands disabled.
    EXPECT_TRUE(windowMenu->WindowZoomWindow()->Handlers().empty());
    EXPECT_TRUE(windowMenu->WindowMinimizeWindow()->Handlers().empty());
    EXPECT_FALSE(enabledAfterPass(windowMenu->WindowZoomWindow()));
    EXPECT_FALSE(windowMenu->WindowMinimizeWindow()->Enabled());

    // Removing a window that is not registered changes nothing.
    windowMenu->RemoveWindowFromMenu(main.get());
    // Seven is the menu without window entries: four commands, About among them, and three
    // separators.
    EXPECT_EQ(windowMenu->Count(), 7);
}

TEST_F(WindowMenuTest, TheEntryShowsTheFirst31CharactersOfTheTitle)
{
    const QString title = QString("A window title of forty characters long.");
    ASSERT_EQ(title.size(), 40);
    main->setWindowTitle(title);
    windowMenu->AddWindowToMenu(main.get());
    // The 40-character title is cut without an ellipsis, leaving "A window title of forty
    // charact".
    EXPECT_EQ(entry(main.get())->Text(), title.left(31));
    // The entry follows a later title change, here once the next pass has run.
    main->setWindowTitle("Renamed");
    menu->runEnablingPass();
    EXPECT_EQ(entry(main.get())->Text(), "Renamed");
}

TEST_F(WindowMenuTest, ChoosingAnEntryBringsItsWindowToTheFront)
{
    windowMenu->AddWindowToMenu(main.get());
    others.push_back(makeWindow("Other"));
    ASSERT_EQ(platform::frontWindow(), others.back().get());

    // Both windows are open but only the first is registered. Its commands apply to it alone, so
    // they go dark while the other window is in front.
    menu->runEnablingPass();
    EXPECT_FALSE(entry(main.get())->Checked());
    EXPECT_FALSE(windowMenu->WindowMinimizeWindow()->Enabled()); // not the front window
    EXPECT_FALSE(windowMenu->WindowZoomWindow()->Enabled());

    // The entry itself stays enabled when its window is behind, since bringing that window forward
    // is its purpose.
    EXPECT_TRUE(menu->choose(entry(main.get())));
    EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
    EXPECT_EQ(platform::frontWindow(), main.get());
    menu->runEnablingPass();
    EXPECT_TRUE(entry(main.get())->Checked());
}

// Zoom fills the screen's free area, bounds taken as the main window stores them: its content's
// rectangle, below the menu bar inside the window.
TEST_F(WindowMenuTest, ZoomFillsTheScreensFreeAreaAndZoomAgainGivesTheBoundsBack)
{
    windowMenu->AddWindowToMenu(main.get());
    const QRect before = main->geometry();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // The bar's height is measured, not assumed, because it depends on the style and font in use.
    const int menuBar = main->menuWidget()->height();
    ASSERT_GT(menuBar, 0);

    ASSERT_TRUE(menu->choose(windowMenu->WindowZoomWindow()));
    // The frame and the menu bar inside the free area, the content below the menu bar.
    EXPECT_EQ(main->frameGeometry(), free.adjusted(5, 0, 0, 0));
    // geometry() includes the menu bar inside the window while the content does not, so the
    // content starts one bar height lower.
    EXPECT_EQ(platform::contentBounds(main.get()).top(), main->geometry().top() + menuBar);

    // The same command toggles: the second choice returns to the geometry held before the first,
    // to the pixel.
    ASSERT_TRUE(menu->choose(windowMenu->WindowZoomWindow()));
    EXPECT_EQ(main->geometry(), before);

    // A window with a central widget: the same, by its content.
    auto* content = new QWidget;
    main->setCentralWidget(content);
    content->show();
    ASSERT_TRUE(menu->choose(windowMenu->WindowZoomWindow()));
    EXPECT_EQ(main->frameGeometry(), free.adjusted(5, 0, 0, 0));
    // The child's position is relative to the window, so the window's top left corner is added to
    // compare in screen coordinates.
    EXPECT_EQ(QRect(main->geometry().topLeft() + content->pos(), content->size()), platform::contentBounds(main.get()));
    ASSERT_TRUE(menu->choose(windowMenu->WindowZoomWindow()));
    EXPECT_EQ(main->geometry(), before);
}

// The two commands are claimed by different rules. Zoom also looks for a zoom box, so a dialog
// leaves it disabled; Minimize is claimed for any registered front window, and its handler then
// does nothing when the window cannot be minimised.
TEST_F(WindowMenuTest, ZoomNeedsAZoomBoxAndMinimizeAMinimiseButton)
{
    EXPECT_TRUE(ZoomWindowMenuHandler::hasZoomBox(main.get()));
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle("A dialog");
    dialog->show();
    activate(dialog.get());
    windowMenu->AddWindowToMenu(dialog.get());
    menu->runEnablingPass();
    EXPECT_FALSE(windowMenu->WindowZoomWindow()->Enabled());
    // The dialog is the front window, so Minimize is claimed, but it cannot be minimised.
    EXPECT_TRUE(windowMenu->WindowMinimizeWindow()->Enabled());
    // choose() reports that the command was delivered, not that it had an effect, hence true
    // although the dialog stays as it was.
    EXPECT_TRUE(menu->choose(windowMenu->WindowMinimizeWindow()));
    EXPECT_FALSE(dialog->isMinimized());
    // The dialog is local to this test, so it leaves the menu before it is destroyed.
    windowMenu->RemoveWindowFromMenu(dialog.get());
}

TEST_F(WindowMenuTest, MinimizeMinimisesTheFrontDocumentWindow)
{
    windowMenu->AddWindowToMenu(main.get());
    ASSERT_TRUE(menu->choose(windowMenu->WindowMinimizeWindow()));
    EXPECT_TRUE(main->isMinimized());
    // Its entry shows it again.
    ASSERT_TRUE(menu->choose(entry(main.get())));
    EXPECT_FALSE(main->isMinimized());
}

// Neither window is registered, as this command does not depend on that. Reactivating the first
// one puts it ahead of "Second", and raising them all must keep that order.
TEST_F(WindowMenuTest, BringAllToFrontKeepsTheOrder)
{
    others.push_back(makeWindow("Second"));
    activate(main.get());
    const QList<QWidget*> before = platform::windowsFrontToBack();
    ASSERT_TRUE(menu->choose(windowMenu->WindowBringAllToFront()));
    EXPECT_EQ(platform::windowsFrontToBack(), before);
    EXPECT_EQ(platform::frontWindow(), main.get());
}

TEST_F(WindowMenuTest, HandlersAreAddedOnceAndContractsAreChecked)
{
    NotifyingMenuItem* item = windowMenu->WindowBringAllToFront();
    ASSERT_EQ(item->Handlers().size(), 1u);
    // A copy of the shared pointer keeps the handler alive, so h.get() can still be looked up
    // after its removal.
    const auto h = item->Handlers().front();
    item->AddHandler(h);
    EXPECT_EQ(item->Handlers().size(), 1u);
    EXPECT_EQ(item->IndexOf(h.get()), 0);
    // Removal turns the handler's index from 0 into -1, the answer for one that is not in the
    // list.
    item->RemoveHandler(h);
    EXPECT_EQ(item->IndexOf(h.get()), -1);

}

// Each case breaks a null precondition. The exception must reach the caller as well as the log,
// and the location must name the class that makes the check, as AbstractMenuHandler does for the
// concrete handler used here.
TEST_F(WindowMenuTest, AFailedContractIsLoggedWithItsLocationAndRaisedAgain)
{
    struct Case {
        const char* location;
        std::function<void()> call;
    };
    NotifyingMenuItem* item = windowMenu->WindowBringAllToFront();
    const auto handler = item->Handlers().front();
    const Case cases[] = {
        {"WindowMenuItem.AddWindowToMenu", [&] { windowMenu->AddWindowToMenu(nullptr); }},
        {"WindowMenuItem.RemoveWindowFromMenu", [&] { windowMenu->RemoveWindowFromMenu(nullptr); }},
        {"NotifyingMenuItem.AddHandler", [&] { item->AddHandler(nullptr); }},
        {"NotifyingMenuItem.RemoveHandler", [&] { item->RemoveHandler(nullptr); }},
        {"AbstractMenuHandler.PerformAction", [&] { handler->PerformAction(nullptr); }},
        {"AbstractMenuHandler.MenuEnable", [&] { handler->MenuEnable(nullptr); }},
        {"ZoomWindowMenuHandler.Constructor", [] { ZoomWindowMenuHandler z(nullptr); }},
        {"MinimizeWindowMenuHandler.Constructor", [] { MinimizeWindowMenuHandler m(nullptr); }},
        {"WindowListMenuHandler.Constructor", [] { WindowListMenuHandler l(nullptr); }},
    };
    QStringList lines;
    // The previous hook is kept to be put back. This one captures the local list by reference, so
    // it must not stay installed after the test returns.
    const auto previous = platform::setConsoleHook([&](const QString& line) { lines << line; });
    DBCModule::LogExceptionsToConsole = true;
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also fails if one exception is logged twice.
        lines.clear();
        EXPECT_THROW(c.call(), RequireException) << c.location;
        EXPECT_EQ(lines, QStringList({"Exception type: RequireException",
                                      QString("Location: ") + c.location}));
    }
    // The flag is static; left on, it would make later tests log their exceptions too.
    DBCModule::LogExceptionsToConsole = false;
    platform::setConsoleHook(previous);
}

} // namespace
