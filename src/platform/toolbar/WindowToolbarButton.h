#pragma once
// The window's toolbar button: a small toggle at the right end of the window's menu bar (where
// the window keeps it reachable while its toolbar strip is hidden). A click raises
// WindowToolbarButtonClicked; the window answers by hiding or showing its strip and tells the
// button which state to show with setToolbarShown.

#include <QToolButton>

class QMainWindow;

class WindowToolbarButton : public QToolButton {
    Q_OBJECT
public:
    // Puts the button into the window's menu bar, making the menu bar when the window has none.
    explicit WindowToolbarButton(QMainWindow* window);

    void setToolbarShown(bool shown) { setChecked(shown); }
    QSize sizeHint() const override { return QSize(26, 18); }

signals:
    void WindowToolbarButtonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
};
