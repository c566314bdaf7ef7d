/*
 * Keeps the open state, the arrow and the Action signal in step, with clicks going through the
 * same setValue as code does.
 */
#include "DisclosureTriangle.h"

DisclosureTriangle::DisclosureTriangle(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setArrowType(Qt::DownArrow);
    connect(this, &QToolButton::clicked, this, [this] { setValue(!value_); });
}

void DisclosureTriangle::setValue(bool open)
{
    if (open == value_)
        return;
    value_ = open;
    setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    emit Action();
}
