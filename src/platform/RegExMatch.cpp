/*
 * Reads sub-expressions out of the stored offset pairs and the subject kept with them; every
 * access by index passes through check() first.
 */
#include "RegExMatch.h"

#include "Exceptions.h"

void RegExMatch::check(int i) const
{
    if (i < 0 || i >= SubExpressionCount())
        throw OutOfBoundsException(QString("sub-expression %1 of %2").arg(i).arg(SubExpressionCount()));
}

int RegExMatch::SubExpressionStartB(int i) const
{
    check(i);
    return int(offsets_[2 * i]);
}

int RegExMatch::SubExpressionLengthB(int i) const
{
    check(i);
    const qsizetype start = offsets_[2 * i], end = offsets_[2 * i + 1];
    // An unset group has start -1 and counts as length 0, which also keeps SubExpressionBytes from
    // cutting at -1.
    return start < 0 || end < start ? 0 : int(end - start);
}

QByteArray RegExMatch::SubExpressionBytes(int i) const
{
    const int length = SubExpressionLengthB(i);
    return length > 0 ? subject_.mid(offsets_[2 * i], length) : QByteArray();
}

QString RegExMatch::SubExpressionString(int i) const
{
    return platform::decode(SubExpressionBytes(i), encoding_);
}
