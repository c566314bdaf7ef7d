// The toolbar kit: the order of the items, the three views, hiding, enabling, the context menu
// and the end cap's menu of the items that do not fit.
#include "platform/toolbar/ESToolbarButton.h"
#include "platform/toolbar/ESToolbarController.h"
#include "platform/toolbar/ESToolbarEndcap.h"
#include "platform/toolbar/ESToolbarMenuButton.h"
#include "platform/toolbar/ESToolbarSeparator.h"
#include "platform/toolbar/WindowToolbarButton.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage square(QColor colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A strip in a window of its own: two buttons, a separator, a menu button and the end cap, made
// in another order than their indexes, and a label at the strip's right end.
class ToolbarKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(620, 300);
        strip = new ESToolbarController(window.get());
        strip->setGeometry(0, 0, 620, 57);
        cap = new ESToolbarEndcap(strip);
        menuButton = new ESToolbarMenuButton(strip);
        menuButton->SetupButton(4, square(Qt::green), QImage(), "Recents", "");
        menuButton->AddItem("apple");
        menuButton->AddItem("-");
        menuButton->AddItem("pear");
        second = new ESToolbarButton(strip);
        second->SetupButton(2, square(Qt::blue), QImage(), "  Print  ", "");
        separator = new ESToolbarSeparator(strip);
        separator->itemIndex = 3;
        first = new ESToolbarButton(strip);
        first->SetupButton(1, square(Qt::red), QImage(), "Speak", "");
        label = new QLabel("Found 7", strip);
        label->setGeometry(394, 36, 210, 14);
        window->show();
    }

    // Right-clicks the strip and gives back the menu that opens.
    QMenu* contextMenu()
    {
        const QPoint at(strip->width() / 2, 3);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &e);
        QMenu* menu = nullptr;
        testsupport::runUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); });
        return menu;
    }

    static QAction* actionNamed(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    ESToolbarController* strip = nullptr;
    ESToolbarEndcap* cap = nullptr;
    ESToolbarMenuButton* menuButton = nullptr;
    ESToolbarButton* first = nullptr;
    ESToolbarButton* second = nullptr;
    ESToolbarSeparator* separator = nullptr;
    QLabel* label = nullptr;
};

TEST_F(ToolbarKit, ItemsStandInTheirOrderWithTheEndCapLast)
{
    second->enable(false);
    strip->InitWithView(0);
    const std::vector<ESToolbarItem*> expected = {first, second, separator, menuButton, cap};
    ASSERT_EQ(strip->items().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(strip->items()[i].data(), expected[i]) << i;
    // Left to right, none overlapping, all before the label; the end cap hidden while all fit.
    int right = 0;
    for (ESToolbarItem* item : std::initializer_list<ESToolbarItem*>{first, second, separator, menuButton}) {
        EXPECT_TRUE(item->isVisible());
        EXPECT_GE(item->x(), right);
        right = item->geometry().right() + 1;
    }
    EXPECT_LE(right, label->x());
    EXPECT_FALSE(cap->isVisible());
    // The state an item had before stays.
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(second->text(), "  Print  ");
}

TEST_F(ToolbarKit, ViewsSetTheHeightAndWhatTheItemsShow)
{
    strip->InitWithView(0);
    QSignalSpy changed(strip, &ESToolbarController::ViewChanged);
    const struct {
        int mode, height;
        Qt::ToolButtonStyle style;
    } cases[] = {
        {1, 41, Qt::ToolButtonIconOnly},
        {2, 21, Qt::ToolButtonTextOnly},
        {0, 57, Qt::ToolButtonTextUnderIcon},
        {7, 57, Qt::ToolButtonTextUnderIcon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        strip->ChangeView(c.mode);
        EXPECT_EQ(strip->view(), c.mode);
        EXPECT_EQ(strip->height(), c.height);
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.takeLast().at(0).toInt(), c.height);
        for (ESToolbarItem* item : std::initializer_list<ESToolbarItem*>{first, menuButton}) {
            EXPECT_EQ(item->y(), 0);
            EXPECT_EQ(item->height(), c.height - 3);
            EXPECT_EQ(item->toolButtonStyle(), c.style);
        }
    }
    // An icon-only item is narrower than the same item with its caption under the icon.
    strip->ChangeView(1);
    const int iconOnly = first->width();
    strip->ChangeView(0);
    EXPECT_LE(iconOnly, first->width());
}

TEST_F(ToolbarKit, HidingMovesTheStripOutAndBackAndKeepsTheView)
{
    strip->InitWithView(2);
    QSignalSpy hiddenSpy(strip, &ESToolbarController::ToolbarHidden);
    QSignalSpy changed(strip, &ESToolbarController::ViewChanged);
    const QPoint labelAt = label->mapTo(window.get(), QPoint());
    strip->Hide(true);
    EXPECT_TRUE(strip->IsHidden());
    EXPECT_EQ(strip->y(), -21);
    EXPECT_EQ(label->mapTo(window.get(), QPoint()), labelAt - QPoint(0, 21));
    ASSERT_EQ(hiddenSpy.size(), 1);
    EXPECT_EQ(hiddenSpy.at(0).at(0).toBool(), true);
    EXPECT_EQ(hiddenSpy.at(0).at(1).toInt(), 21);
    // No view changes while hidden.
    strip->ChangeView(0);
    EXPECT_EQ(strip->view(), 2);
    EXPECT_EQ(strip->height(), 21);
    EXPECT_TRUE(changed.isEmpty());
    strip->Hide(false);
    EXPECT_FALSE(strip->IsHidden());
    EXPECT_EQ(strip->y(), 0);
    EXPECT_TRUE(strip->isVisible());
    ASSERT_EQ(hiddenSpy.size(), 2);
    EXPECT_EQ(hiddenSpy.at(1).at(0).toBool(), false);
    EXPECT_EQ(hiddenSpy.at(1).at(1).toInt(), 21);
}

TEST_F(ToolbarKit, DisablingSavesTheItemsStatesAndEnablingGivesThemBack)
{
    strip->InitWithView(0);
    menuButton->enable(false);
    strip->Enable(false);
    EXPECT_FALSE(strip->isEnabled());
    for (const auto& item : strip->items())
        EXPECT_FALSE(item->isEnabled());
    strip->Enable(false); // a second time keeps the states saved by the first
    strip->Enable(true);
    EXPECT_TRUE(strip->isEnabled());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    EXPECT_FALSE(menuButton->isEnabled());
}

TEST_F(ToolbarKit, TheContextMenuChangesTheViewAndHidesTheStrip)
{
    strip->InitWithView(0);
    QMenu* menu = contextMenu();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"Icon && Text", "Icon Only", "Text Only", "-", "Hide Toolbar"}));
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    actionNamed(menu, "Text Only")->trigger();
    menu->close();
    EXPECT_EQ(strip->view(), 2);
    EXPECT_EQ(strip->height(), 21);

    menu = contextMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(actionNamed(menu, "Text Only")->isChecked());
    QSignalSpy hiddenSpy(strip, &ESToolbarController::ToolbarHidden);
    actionNamed(menu, "Hide Toolbar")->trigger();
    menu->close();
    EXPECT_TRUE(strip->IsHidden());
    EXPECT_EQ(hiddenSpy.size(), 1);
}

TEST_F(ToolbarKit, ItemsThatDoNotFitGoIntoTheEndCapsMenu)
{
    strip->InitWithView(0);
    QSignalSpy clicked(second, &ESToolbarButton::Action);
    QSignalSpy chosen(menuButton, &ESToolbarMenuButton::Change);
    // Narrow: the label's left edge ends the row just after the first button.
    label->move(first->geometry().right() + ESToolbarController::Spacing + cap->sizeHint().width() + 2,
                label->y()); // the strip follows the label by itself
    EXPECT_TRUE(first->isVisible());
    for (ESToolbarItem* item : std::initializer_list<ESToolbarItem*>{second, separator, menuButton})
        EXPECT_FALSE(item->isVisible());
    ASSERT_TRUE(cap->isVisible());
    EXPECT_GT(cap->x(), first->geometry().right());
    EXPECT_LE(cap->geometry().right(), label->x());
    EXPECT_EQ(strip->overflowItems(), (std::vector<ESToolbarItem*>{second, separator, menuButton}));

    // The end cap's menu offers them, in their order; choosing there does what the item does.
    QMenu* menu = cap->overflowMenu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), "Print");
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    QMenu* sub = menu->actions().at(2)->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(menu->actions().at(2)->text(), "Recents");
    menu->actions().at(0)->trigger();
    EXPECT_EQ(clicked.size(), 1);
    ASSERT_EQ(sub->actions().size(), 3);
    sub->actions().at(2)->trigger(); // a choice in the submenu is one in the button's menu
    ASSERT_TRUE(testsupport::runUntil([&] { return !chosen.isEmpty(); }));
    EXPECT_EQ(chosen.at(0).at(0).toString(), "pear");
    EXPECT_EQ(chosen.at(0).at(1).toInt(), 2);

    // A disabled item is disabled in the menu too; the menu is made anew each time it opens.
    second->enable(false);
    menuButton->enable(false);
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());

    // Wide again: every item is back on the strip and the end cap goes.
    label->move(394, label->y());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(menuButton->isVisible());
    EXPECT_FALSE(cap->isVisible());
    EXPECT_TRUE(strip->overflowItems().empty());
}

TEST_F(ToolbarKit, ANarrowerStripMovesItemsIntoTheEndCapsMenu)
{
    delete label;
    strip->InitWithView(0);
    const int wide = menuButton->geometry().right() + 1;
    strip->resize(wide - 1, strip->height()); // the kit lays out again by itself
    EXPECT_FALSE(menuButton->isVisible());
    EXPECT_TRUE(cap->isVisible());
    EXPECT_FALSE(strip->overflowItems().empty());
    strip->resize(wide, strip->height());
    EXPECT_TRUE(menuButton->isVisible());
    EXPECT_FALSE(cap->isVisible());
}

TEST_F(ToolbarKit, AClickOpensTheMenuButtonsMenuOnItsFirstItem)
{
    strip->InitWithView(0);
    QMenu* menu = menuButton->popupMenu();
    QAction* active = nullptr;
    bool shown = false;
    // The menu runs its own loop while it is open; this looks at it from there and closes it.
    QTimer::singleShot(200, menu, [&] {
        shown = menu->isVisible();
        active = menu->activeAction();
        menu->close();
    });
    menuButton->click();
    ASSERT_TRUE(testsupport::runUntil([&] { return shown || !menu->isVisible(); }));
    EXPECT_TRUE(shown);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->text(), "apple");
}

TEST_F(ToolbarKit, TheMaskMakesTheIconTransparent)
{
    QImage mask(32, 32, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    first->SetupButton(1, square(Qt::red), mask, "Speak", "");
    const QImage shown = first->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(shown.pixel(4, 10)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(28, 10)), 255);
    EXPECT_EQ(QColor(shown.pixel(28, 10)), QColor(Qt::red));
}

using ToolbarKitDeathTest = ToolbarKit;

TEST_F(ToolbarKitDeathTest, AGapInTheIndexesStopsTheApplication)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    separator->itemIndex = 9;
    EXPECT_DEATH(strip->InitWithView(0), "end cap");
}

TEST(WindowToolbarButton, SitsAtTheMenuBarsRightEndAndReportsClicks)
{
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.menuBar()->addMenu("File");
    auto* button = new WindowToolbarButton(&window);
    window.show();
    EXPECT_EQ(window.menuBar()->cornerWidget(Qt::TopRightCorner), button);
    QSignalSpy clicked(button, &WindowToolbarButton::WindowToolbarButtonClicked);
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_EQ(clicked.size(), 1);
    // The shown state is the window's to set.
    EXPECT_TRUE(button->isChecked());
    button->setToolbarShown(false);
    EXPECT_FALSE(button->isChecked());
}

} // namespace
