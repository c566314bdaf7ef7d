#pragma once
// A separator of a toolbar strip: an upright line between two groups of items; it takes no
// clicks.

#include "ESToolbarItem.h"

class ESToolbarSeparator : public ESToolbarItem {
    Q_OBJECT
public:
    explicit ESToolbarSeparator(QWidget* parent = nullptr);

    void enable(bool enabled) { setEnabled(enabled); }

    QSize sizeHint() const override { return QSize(12, 32); }
    void addToOverflowMenu(QMenu* menu) override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
