// Shared windows: one instance while open, a new one after it closed.
#include "platform/SharedWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class SharedTestWindow : public QWidget {
public:
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose)
            e->ignore();
        else
            QWidget::closeEvent(e);
    }
};

using Shared = SharedWindow<SharedTestWindow>;

TEST(SharedWindow, OneInstanceUntilItCloses)
{
    EXPECT_EQ(Shared::instanceIfOpen(), nullptr);
    SharedTestWindow* first = Shared::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Shared::instance(), first) << "made only at the first use";
    first->show();
    EXPECT_EQ(Shared::instance(), first) << "shown, still the same";

    // A close that the window refuses keeps it.
    first->refuseClose = true;
    EXPECT_FALSE(first->close());
    EXPECT_EQ(Shared::instanceIfOpen(), first);

    first->refuseClose = false;
    QPointer<SharedTestWindow> closed = first;
    EXPECT_TRUE(first->close());
    EXPECT_EQ(Shared::instanceIfOpen(), nullptr) << "gone as soon as it closed";
    SharedTestWindow* second = Shared::instance();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(Shared::instance(), second);

    // The closed one is deleted by the event loop; the new one stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(Shared::instanceIfOpen(), second);
    delete second;
    EXPECT_EQ(Shared::instanceIfOpen(), nullptr) << "deleting it drops it too";
}

} // namespace
