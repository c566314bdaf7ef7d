#pragma once
// A push button of a toolbar strip: a click raises Action, also when it is chosen from the end
// cap's menu of the items that do not fit.

#include "ESToolbarItem.h"

class ESToolbarButton : public ESToolbarItem {
    Q_OBJECT
public:
    explicit ESToolbarButton(QWidget* parent = nullptr);

    void enable(bool enabled) { setEnabled(enabled); }

signals:
    void Action();
};
