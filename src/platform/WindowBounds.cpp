/*
 * Converts between a window's geometry and the rectangle of its content, and keeps that content on
 * the screen. contentBounds measures, setContentBounds applies the margins it finds, and fitInto
 * is plain arithmetic on rectangles. keepInScreenWhenShown joins them: an event filter waits for
 * the first show, then fits the content into availableContentArea once the event loop runs again.
 */
#include "WindowBounds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace platform {

QRect contentBounds(const QWidget* window)
{
    // The content's place follows the window's size only once its layout has run.
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
    // geometry() leaves out the window manager's frame and is in screen coordinates for a
    // top-level window, so adding the central widget's position inside the window gives a screen
    // position.
    const QRect g = window->geometry();
    if (const auto* main = qobject_cast<const QMainWindow*>(window)) {
        if (const QWidget* central = main->centralWidget())
            return QRect(g.topLeft() + central->pos(), central->size());
        if (const QWidget* bar = main->menuWidget())
            return g.adjusted(0, bar->isVisible() ? bar->height() : 0, 0, 0);
    }
    return g;
}

void setContentBounds(QWidget* window, const QRect& bounds)
{
    const QRect g = window->geometry();
    // Example: a window at (100, 100), 800 x 600, with a 30 pixel menu bar has its content at
    // (100, 130), 800 x 570. Bounds of (0, 50), 400 x 300 then give the window (0, 20), 400 x 330.
    const QRect now = contentBounds(window);
    // What the window holds above, left of, right of and below its content stays as it is.
    window->setGeometry(bounds.left() - (now.left() - g.left()), bounds.top() - (now.top() - g.top()),
                        bounds.width() + g.width() - now.width(),
                        bounds.height() + g.height() - now.height());
}

QRect availableContentArea(const QWidget* window, const QPoint& at)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return contentBounds(window);
    const QRect frame = window->frameGeometry();
    const QRect content = contentBounds(window);
    return screen->availableGeometry().adjusted(content.left() - frame.left(), content.top() - frame.top(),
                                                content.right() - frame.right(),
                                                content.bottom() - frame.bottom());
}

QRect fitInto(qint64 left, qint64 top, qint64 width, qint64 height, const QRect& area)
{
    // An empty area still gives a size of 1, since std::clamp needs an upper bound not below the
    // lower one.
    const qint64 w = std::clamp<qint64>(width, 1, std::max(1, area.width()));
    const qint64 h = std::clamp<qint64>(height, 1, std::max(1, area.height()));
    // The last left edge at which the width fits: in an area from 0, 1000 wide, a width of 300
    // gives 700, so a left of 900 becomes 700.
    const qint64 lastLeft = std::max<qint64>(area.left(), area.left() + area.width() - w);
    const qint64 lastTop = std::max<qint64>(area.top(), area.top() + area.height() - h);
    const qint64 x = std::clamp<qint64>(left, area.left(), lastLeft);
    const qint64 y = std::clamp<qint64>(top, area.top(), lastTop);
    return QRect(int(x), int(y), int(w), int(h));
}

namespace {

class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            // Removed at the first show, so that later shows do not move the window again.
            window_->removeEventFilter(this);
            // After the show has been handled: the frame is known by then.
            QTimer::singleShot(0, this, [this] {
                const QRect now = contentBounds(window_);
                const QRect fitted = fitInto(now.left(), now.top(), now.width(), now.height(),
                                             availableContentArea(window_, now.topLeft()));
                if (fitted != now)
                    setContentBounds(window_, fitted);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void keepInScreenWhenShown(QWidget* window)
{
    // The window is the filter's parent, so a window deleted before it is shown takes the filter
    // with it.
    new FitWhenShown(window);
}

} // namespace platform
