/*
 * Lays out a strip of toolbar items in one row and moves those that do not fit into the end cap's
 * menu. InitWithView must run once the child items exist: it gathers and orders them, then applies
 * a view mode, which sets the height and ends in Resized. Resized is the one place that positions
 * items and rebuilds the overflow list; resizes and changes to the strip's other controls lead
 * back to it. Enabling and disabling go through a saved table of each item's own state.
 */
#include "ESToolbarController.h"

#include "ESToolbarEndcap.h"
#include "ESToolbarItem.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <algorithm>

ESToolbarController::ESToolbarController(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    resize(width(), heightForView(0));
}

// A mode other than 1 or 2 counts as 0.
int ESToolbarController::heightForView(int mode)
{
    switch (mode) {
    case 1: return 41;
    case 2: return 21;
    default: return 57;
    }
}

void ESToolbarController::InitWithView(int mode)
{
    items_.clear();
    endcap_ = nullptr;
    std::vector<ESToolbarItem*> found;
    for (ESToolbarItem* item : findChildren<ESToolbarItem*>(Qt::FindDirectChildrenOnly)) {
        if (auto* cap = qobject_cast<ESToolbarEndcap*>(item)) {
            if (endcap_)
                qFatal("ESToolbarController: a toolbar has one end cap");
            endcap_ = cap;
            // The unique connection keeps a repeated InitWithView from filling the menu twice.
            connect(cap, &ESToolbarEndcap::aboutToShowOverflow, this,
                    &ESToolbarController::fillOverflowMenu, Qt::UniqueConnection);
        } else {
            found.push_back(item);
        }
    }
    // Duplicates fail the check below as gaps do: with 1, 1, 2 the second item has 1 where 2 is
    // due.
    std::stable_sort(found.begin(), found.end(),
                     [](const ESToolbarItem* a, const ESToolbarItem* b) { return a->itemIndex < b->itemIndex; });
    // The end cap comes after the last item only when the indexes run 1, 2, ... without a gap.
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i]->itemIndex != int(i) + 1)
            qFatal("ESToolbarController: toolbar item %d stands after the end cap (indexes must run "
                   "from 1 without a gap)", found[i]->itemIndex);
    if (!endcap_)
        qFatal("ESToolbarController: a toolbar ends with an end cap");
    for (ESToolbarItem* item : found)
        items_.emplace_back(item);
    items_.emplace_back(endcap_.data());
    // The other controls in the strip may end the row; it follows them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<ESToolbarItem*>(child))
            child->installEventFilter(this);

    enabled_ = true;
    // Enable(true) below restores from this table, so it must be filled first.
    saveStates();
    ChangeView(mode);
    Enable(true);
}

void ESToolbarController::ChangeView(int mode)
{
    // A mode asked for while hidden is dropped, not remembered; the height therefore stays what
    // Hide moved the strip by.
    if (hidden_)
        return;
    resize(width(), heightForView(mode));
    view_ = mode;
    for (const auto& item : items_)
        if (item)
            item->setViewMode(mode);
    // Needed even after resize(): an unchanged height sends no resize event, and a changed one may
    // lay out the row before the items have the new mode.
    Resized();
    emit ViewChanged(height());
}

void ESToolbarController::Hide(bool hidden)
{
    hidden_ = hidden;
    move(x(), y() + (hidden ? -height() : height()));
    setVisible(!hidden);
    emit ToolbarHidden(hidden, height());
}

void ESToolbarController::saveStates()
{
    saved_.clear();
    // Asks for the state relative to the toolbar, so a disabled toolbar or window does not make
    // every item count as disabled.
    for (const auto& item : items_)
        if (item)
            saved_[item.data()] = item->isEnabledTo(this);
}

void ESToolbarController::restoreStates()
{
    for (const auto& item : items_) {
        if (!item)
            continue;
        const auto it = saved_.find(item.data());
        // An item without a saved state comes back enabled.
        item->setEnabled(it == saved_.end() || it->second);
    }
}

void ESToolbarController::Enable(bool enabled)
{
    if (enabled) {
        setEnabled(true);
        restoreStates();
    } else if (enabled_) {
        // A second disabling in a row keeps the states of the first.
        saveStates();
        for (const auto& item : items_)
            if (item)
                item->setEnabled(false);
        setEnabled(false);
    }
    enabled_ = enabled;
}

void ESToolbarController::Resized()
{
    overflow_.clear();
    // Resize events can come before InitWithView has gathered any items.
    if (items_.empty()) {
        update();
        return;
    }
    // The row ends at the first other control to the right of the items' start.
    int end = width();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<ESToolbarItem*>(child) && !child->isHidden() && child->x() > LeftMargin)
            end = std::min(end, child->x());

    // Leaves the bottom three pixel rows free, so the items do not cover the line paintEvent draws
    // there.
    const int itemHeight = std::max(1, height() - 3);
    std::vector<ESToolbarItem*> row;
    int total = LeftMargin;
    for (const auto& item : items_)
        if (item && item != endcap_) {
            row.push_back(item.data());
            total += item->sizeHint().width() + Spacing;
        }
    // The total carries one Spacing too many after the last item. If LeftMargin and Spacing were
    // 4, three items of 40 would give 136 and fit an end of 132 without the cap. At 131 with a cap
    // of 10, the second still fits (48 + 40 + 4 + 10 = 102), the third does not (146).
    const bool allFit = total - Spacing <= end;
    const int capWidth = endcap_ ? endcap_->sizeHint().width() : 0;
    int x = LeftMargin;
    for (ESToolbarItem* item : row) {
        const int w = item->sizeHint().width();
        // Once one item overflows, all later ones follow, even narrower ones, so the menu
        // continues the row's order.
        const bool fits = allFit || (overflow_.empty() && x + w + Spacing + capWidth <= end);
        if (fits) {
            item->setGeometry(x, 0, w, itemHeight);
            item->show();
            x += w + Spacing;
        } else {
            item->hide();
            overflow_.emplace_back(item);
        }
    }
    if (endcap_) {
        endcap_->setGeometry(x, 0, capWidth, itemHeight);
        endcap_->setVisible(!overflow_.empty());
    }
    update();
}

std::vector<ESToolbarItem*> ESToolbarController::overflowItems() const
{
    std::vector<ESToolbarItem*> list;
    for (const auto& item : overflow_)
        if (item)
            list.push_back(item.data());
    return list;
}

void ESToolbarController::fillOverflowMenu(QMenu* menu)
{
    for (ESToolbarItem* item : overflowItems())
        item->addToOverflowMenu(menu);
}

// The caller shows the menu, which deletes itself when closed.
QMenu* ESToolbarController::makeContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* views = new QActionGroup(menu);
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    const QString names[3] = {QStringLiteral("Icon && Text"), QStringLiteral("Icon Only"),
                              QStringLiteral("Text Only")};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* action = menu->addAction(names[mode]);
        action->setCheckable(true);
        // Comparing heights instead of modes checks the first entry for an out-of-range mode too.
        action->setChecked(heightForView(view_) == heightForView(mode));
        views->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { ChangeView(mode); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Hide Toolbar")), &QAction::triggered, this,
            [this] { Hide(true); });
    return menu;
}

void ESToolbarController::contextMenuEvent(QContextMenuEvent* event)
{
    if (hidden_)
        return;
    makeContextMenu()->popup(event->globalPos());
    event->accept();
}

bool ESToolbarController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // A control moved to another parent keeps this filter but no longer affects the row.
        if (watched->parent() == this)
            Resized();
        break;
    default:
        break;
    }
    // The event is only observed and still reaches the control.
    return QWidget::eventFilter(watched, event);
}

void ESToolbarController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resized();
}

void ESToolbarController::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient band(0, 0, 0, height());
    const QColor base = palette().color(QPalette::Window);
    band.setColorAt(0, base.lighter(106));
    band.setColorAt(1, base.darker(106));
    p.fillRect(rect(), band);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, height() - 1, width(), height() - 1);
}
