/*
 * Relays QToolButton's clicked signal straight to Action from construction on.
 */
#include "ESToolbarButton.h"

ESToolbarButton::ESToolbarButton(QWidget* parent) : ESToolbarItem(parent)
{
    connect(this, &QToolButton::clicked, this, &ESToolbarButton::Action);
}
