#pragma once
// The end cap of a toolbar strip, its last item: while some items do not fit on the strip it
// shows a chevron whose menu offers them; while all fit it is hidden.

#include "ESToolbarItem.h"

class ESToolbarEndcap : public ESToolbarItem {
    Q_OBJECT
public:
    explicit ESToolbarEndcap(QWidget* parent = nullptr);

    void enable(bool enabled) { setEnabled(enabled); }

    QMenu* overflowMenu() const { return menu_; }
    QSize sizeHint() const override { return QSize(18, 20); }
    void setViewMode(int) override {} // the chevron alone in every view

signals:
    // The menu is about to be shown: it is to be filled with the items that do not fit.
    void aboutToShowOverflow(QMenu* menu);

private:
    QMenu* menu_;
};
