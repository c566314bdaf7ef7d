// The guarded pop-up menu: Change for a choice of another row at once, and for the selected row
// chosen again when the mouse button comes up over the control.
#include "mainwindow/PopCheck.h"
#include "mainwindow/SafePopupMenu.h"

#include "common/TestSupport.h"
#include "platform/Mouse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

class SafePopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        pop = new SafePopupMenu(&window);
        pop->setGeometry(40, 50, 150, 24);
        pop->addItems({"all the dictionaries", "some dictionaries", "Main dictionary"});
        pop->setCurrentIndex(1);
        window.show();
        QObject::connect(pop, &SafePopupMenu::Change, [this] { ++changes; });
        origin = pop->mapToGlobal(QPoint(0, 0));
    }
    void TearDown() override
    {
        platform::Mouse::setButtonDown(std::nullopt);
        platform::Mouse::setPosition(std::nullopt);
    }

    // A press on the control that opens its menu; then row chosen in the menu (-1: the menu is
    // left without a choice), and the button up at release (screen coordinates).
    void pressChooseRelease(int row, QPoint release)
    {
        platform::Mouse::setButtonDown(true);
        platform::Mouse::setPosition(origin + QPoint(20, 12));
        const QPoint local(20, 12);
        QMouseEvent press(QEvent::MouseButtonPress, local, origin + local, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pop, &press);
        ASSERT_TRUE(testsupport::runUntil([&] { return pop->menuOpen(); }));
        EXPECT_FALSE(pop->ChangeDone);
        if (row >= 0) {
            pop->view()->setCurrentIndex(pop->model()->index(row, 0));
            QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(pop->view(), &ret);
        } else {
            pop->hidePopup();
        }
        platform::Mouse::setPosition(release);
        platform::Mouse::setButtonDown(false);
        ASSERT_TRUE(testsupport::runUntil([&] { return pop->findChildren<PopCheck*>().isEmpty(); }));
    }

    QWidget window;
    SafePopupMenu* pop = nullptr;
    QPoint origin;
    int changes = 0;
};

TEST_F(SafePopupMenuTest, ChangeComesOnceForEveryChoiceAndNotForAMenuLeftElsewhere)
{
    struct Case {
        const char* name;
        int row;
        QPoint release; // from the control's top left corner
        int changes;
    } cases[] = {
        {"another row", 2, {20, 200}, 1},
        {"the selected row again, released over the control", 1, {20, 12}, 1},
        {"the menu left far from the control", -1, {400, 400}, 0},
        {"released on the left border", -1, {0, 12}, 0},
        {"released on the bottom border", -1, {20, 24}, 0},
        {"released just inside the corner", -1, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pop->setCurrentIndex(1);
        changes = 0;
        pressChooseRelease(c.row, origin + c.release);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(pop->currentIndex(), c.row >= 0 ? c.row : 1);
    }
}

TEST_F(SafePopupMenuTest, TheThreadWaitsForTheButtonAndTheMenu)
{
    platform::Mouse::setButtonDown(true);
    const QPoint local(20, 12);
    platform::Mouse::setPosition(origin + local);
    QMouseEvent press(QEvent::MouseButtonPress, local, origin + local, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pop, &press);
    ASSERT_TRUE(testsupport::runUntil([&] { return pop->menuOpen(); }));
    // The button is up, but the menu stays open after a quick click: nothing decided yet.
    platform::Mouse::setButtonDown(false);
    testsupport::runUntil([] { return false; }, 100);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pop->findChildren<PopCheck*>().size(), 1);
    pop->hidePopup();
    ASSERT_TRUE(testsupport::runUntil([&] { return pop->findChildren<PopCheck*>().isEmpty(); }));
    EXPECT_EQ(changes, 1);
}

TEST_F(SafePopupMenuTest, AKeyboardChoiceOfTheSelectedRowIsAChange)
{
    pop->setFocus();
    pop->showPopup();
    ASSERT_TRUE(pop->menuOpen());
    pop->view()->setCurrentIndex(pop->model()->index(1, 0));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pop->view(), &ret);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pop->ChangeDone);
}

} // namespace
