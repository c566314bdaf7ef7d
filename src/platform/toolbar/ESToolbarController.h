#pragma once
// The toolbar strip across the top of a window. Three view modes set its height: 0 icon and
// text (57 pixels), 1 icon only (41), 2 text only (21); any other mode is as tall as mode 0.
// Hidden, the strip is pushed out above the window's top edge, with everything inside it.
//
// Its items (ESToolbarItem children) stand in a row from the left in the order of their
// itemIndex, with the end cap last; the row ends at the first other control placed in the strip
// to the right of the items (a label at its right end, say) or at the strip's right edge, and
// follows that control when it moves. The items that do not fit leave the row for the end cap's
// menu.
//
// The strip's context menu offers the three view modes and hiding the strip. The strip tells its
// window of every change through two signals, so that the window can size itself and move its
// contents: ViewChanged (the new height) after a view change, ToolbarHidden (hidden, the strip's
// height) after hiding or showing.

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

class ESToolbarEndcap;
class ESToolbarItem;
class QMenu;

class ESToolbarController : public QWidget {
    Q_OBJECT
public:
    explicit ESToolbarController(QWidget* parent = nullptr);

    static int heightForView(int mode);
    static constexpr int LeftMargin = 8;
    static constexpr int Spacing = 2;

    int view() const { return view_; }
    bool IsHidden() const { return hidden_; }

    // Collects the strip's items in the order of their itemIndex (1, 2, ... with no gap, then
    // the end cap; any other order stops the application) and records their enabled states;
    // applies the view as ChangeView does; enables the strip and gives each item its state.
    void InitWithView(int mode);
    // While the strip is shown: sets its height for the mode, lays the items out again at the
    // strip's top, as high as the strip less 3 pixels, and raises ViewChanged. While it is
    // hidden: nothing.
    void ChangeView(int mode);
    // Moves the strip up by its height (true) or down by it (false), then raises ToolbarHidden.
    // Each call moves again, so callers alternate true and false.
    void Hide(bool hidden);
    // False saves every item's enabled state and disables the strip and its items; true enables
    // the strip and gives every item back the state last saved.
    void Enable(bool enabled);
    // Lays the items out for the strip's current width.
    void Resized();

    // The collected items, in their order (the end cap last).
    const std::vector<QPointer<ESToolbarItem>>& items() const { return items_; }
    // The items that do not fit now, in their order.
    std::vector<ESToolbarItem*> overflowItems() const;
    // The context menu as a right click on the strip shows it.
    QMenu* makeContextMenu();

signals:
    void ViewChanged(int newHeight);
    void ToolbarHidden(bool hidden, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveStates();
    void restoreStates();
    void fillOverflowMenu(QMenu* menu);

    int view_ = 0;
    bool hidden_ = false;
    bool enabled_ = true;
    std::vector<QPointer<ESToolbarItem>> items_;
    QPointer<ESToolbarEndcap> endcap_;
    std::map<ESToolbarItem*, bool> saved_;
    std::vector<QPointer<ESToolbarItem>> overflow_;
};
