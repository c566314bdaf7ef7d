/*
 * Builds a pointer field on top of the number field, refusing a missing target or any deletion
 * control but Cascade.
 */
#include "VObjectPtr.h"

#include "VException.h"

VObjectPtr::VObjectPtr(VBaseObject* table, const QString& name, VBaseObject* target,
                       int deletionControl)
    : VULong(table, name, VFieldType::ObjectPtr), target_(target), deletionControl_(deletionControl)
{
    // The base is already built at this point, so a throw runs its destructor before the exception
    // leaves.
    if (!target)
        throw VException(QStringLiteral("Object pointer %1 has no target table").arg(name),
                         VErr::Schema);
    if (deletionControl != Cascade)
        throw VException(QStringLiteral("Object pointer %1: deletion control %2 is not offered "
                                        "(1, delete the pointing records, is)")
                             .arg(name)
                             .arg(deletionControl),
                         VErr::Schema);
}
