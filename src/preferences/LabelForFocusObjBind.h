#pragma once
// Ties a label's accelerator key to a control: bound to an action source (an
// AccKeyActionStaticText) and a control, it adds itself to the source's receivers and, when the
// source tells it, gives the control the keyboard focus. The control does not know its label.

#include "actionNotificationReceiver.h"
#include "bindingInterface.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class LabelForFocusObjBind : public actionNotificationReceiver,
                             public bindingInterface,
                             public std::enable_shared_from_this<LabelForFocusObjBind> {
public:
    // A binder is held by the labels it is bound to, so it is made shared.
    static std::shared_ptr<LabelForFocusObjBind> make();

    // source must be an actionSource and target a control (a widget); otherwise
    // NilObjectException. A later bind replaces the target.
    void bind(QObject* source, QObject* target) override;
    // Gives the bound control the focus; NilObjectException when never bound (or the control
    // is gone).
    void PerformAction() override;

    // The control to focus; none until bound.
    QPointer<QWidget> d;

private:
    LabelForFocusObjBind() = default;
};
