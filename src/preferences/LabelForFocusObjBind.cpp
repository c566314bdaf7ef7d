/*
 * bind enters the binder among the source's receivers and remembers the control, which
 * PerformAction later focuses. d is a QPointer, so it turns null when the control is destroyed.
 */
#include "LabelForFocusObjBind.h"

#include "actionSource.h"
#include "platform/Exceptions.h"

std::shared_ptr<LabelForFocusObjBind> LabelForFocusObjBind::make()
{
    return std::shared_ptr<LabelForFocusObjBind>(new LabelForFocusObjBind());
}

void LabelForFocusObjBind::bind(QObject* source, QObject* target)
{
    auto* from = dynamic_cast<actionSource*>(source);
    if (!from)
        throw NilObjectException(QStringLiteral("the binding's source tells no actions"));
    auto* control = qobject_cast<QWidget*>(target);
    if (!control)
        throw NilObjectException(QStringLiteral("the binding's target is no control"));
    // Both casts have succeeded by now, so a refused bind leaves the receivers and the old target
    // unchanged.
    from->addActionNotificationReceiver(shared_from_this());
    d = control;
}

void LabelForFocusObjBind::PerformAction()
{
    if (!d)
        throw NilObjectException(QStringLiteral("the binding has no control to focus"));
    d->setFocus(Qt::ShortcutFocusReason);
}
