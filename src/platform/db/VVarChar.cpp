#include "VVarChar.h"

#include "VException.h"

VVarChar::VVarChar(VBaseObject* table, const QString& name, int maxLength, const QString& language,
                   int flags)
    : VField(table, name, VFieldType::VarChar), maxLength_(maxLength), language_(language),
      flags_(flags)
{
    if (flags & ~(FlagNullable | FlagIndexByWords))
        throw VException(QStringLiteral("Field %1: unsupported flags %2 (1 and 8 are offered)")
                             .arg(name)
                             .arg(flags),
                         VErr::Schema);
}

void VVarChar::SetString(const QString& value)
{
    value_ = value;
    if (maxLength_ > 0 && value_.size() > maxLength_) {
        qsizetype cut = maxLength_;
        if (value_[cut - 1].isHighSurrogate())
            --cut; // never split a surrogate pair
        value_.truncate(cut);
    }
    null_ = false;
}
