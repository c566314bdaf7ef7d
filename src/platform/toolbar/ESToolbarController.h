#pragma once
// The toolbar strip across the top of a window. Three view modes set its height: 0 icon and
// text (57 pixels), 1 icon only (41), 2 text only (21); any other mode is as tall as mode 0.
// Hidden, the strip is pushed out above the window's top edge, with everything inside it.
//
// The strip tells its window of every change through two signals, so that the window can size
// itself and move its contents: ViewChanged (the new height) after a view change, ToolbarHidden
// (hidden, the strip's height) after hiding or showing.

#include <QWidget>

class ESToolbarController : public QWidget {
    Q_OBJECT
public:
    explicit ESToolbarController(QWidget* parent = nullptr);

    static int heightForView(int mode);

    int view() const { return view_; }
    bool IsHidden() const { return hidden_; }

    // Applies the view as ChangeView does and enables the strip.
    void InitWithView(int mode);
    // While the strip is shown: sets its height for the mode and raises ViewChanged.
    // While it is hidden: nothing.
    void ChangeView(int mode);
    // Moves the strip up by its height (true) or down by it (false), then raises ToolbarHidden.
    // Each call moves again, so callers alternate true and false.
    void Hide(bool hidden);
    // Enables or disables the strip with everything in it.
    void Enable(bool enabled);
    // Lays the strip's contents out for its current width.
    void Resized();

signals:
    void ViewChanged(int newHeight);
    void ToolbarHidden(bool hidden, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int view_ = 0;
    bool hidden_ = false;
};
