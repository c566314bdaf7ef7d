/*
 * Keeps a list of top-level widgets by activation and answers front-to-back queries from it. A
 * single tracker listens to focus changes and moves the focused window to the head.
 * windowsFrontToBack filters that list and appends the listed windows it lacks; the two front
 * queries search its result.
 */
#include "WindowList.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

class WindowOrder : public QObject {
public:
    WindowOrder()
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // Null means that no window of the application has the focus, as when another
            // application is active; the order stays as it was.
            if (!window)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == window)
                    bringForward(w);
        });
        if (QWidget* active = QApplication::activeWindow())
            bringForward(active);
    }

    // Most recently activated first.
    QList<QPointer<QWidget>> order;

private:
    void bringForward(QWidget* w)
    {
        // Example: with A, B, C in the list, activating C gives C, A, B. Entries of deleted
        // widgets have become null and go too.
        order.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
        order.prepend(w);
    }
};

WindowOrder* tracker = nullptr;

bool isListed(const QWidget* w)
{
    if (!w->isWindow() || !w->isVisible())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

} // namespace

void trackWindowOrder()
{
    // Without an application object there is nothing to connect to; a later call tries again.
    if (!tracker && qApp)
        tracker = new WindowOrder; // lives as long as the process
}

QList<QWidget*> windowsFrontToBack()
{
    trackWindowOrder();
    QList<QWidget*> listed;
    if (tracker)
        for (const QPointer<QWidget>& w : tracker->order)
            if (w && isListed(w))
                listed.append(w);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isListed(w) && !listed.contains(w))
            listed.append(w);
    return listed;
}

QWidget* frontWindow()
{
    const QList<QWidget*> windows = windowsFrontToBack();
    return windows.isEmpty() ? nullptr : windows.first();
}

QWidget* frontNonFloatingWindow()
{
    for (QWidget* w : windowsFrontToBack())
        if (w->windowType() != Qt::Tool)
            return w;
    return nullptr;
}

} // namespace platform
