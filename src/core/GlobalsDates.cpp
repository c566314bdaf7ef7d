/*
 * Compares and formats dates field by field, taking the separators from the database so that the
 * text follows its settings.
 */
#include "GlobalsDates.h"

#include "platform/Date.h"
#include "platform/db/VDataBase.h"
#include "platform/db/VDateTime.h"

namespace Globals {

int CmpVRBdate(const VDateTime& dbValue, const Date& date)
{
    const int a[] = {dbValue.Year(), dbValue.Month(), dbValue.Day(),
                     dbValue.Hour(), dbValue.Minute(), dbValue.Second()};
    const int b[] = {date.year(), date.month(), date.day(),
                     date.hour(), date.minute(), date.second()};
    // The first difference decides: 2007 against 2006 gives 1 whatever the months are. Callers can
    // rely on the sign for order, not on the size as a duration.
    for (int i = 0; i < 6; ++i)
        if (a[i] != b[i])
            return a[i] - b[i];
    return 0;
}

QString CreateVSQLdateString(const Date& date, const VDataBase& db)
{
    const QString d = db.DateSep(), t = db.TimeSep();
    return QString::number(date.day()) + d + QString::number(date.month()) + d +
           QString::number(date.year()) + ' ' + QString::number(date.hour()) + t +
           QString::number(date.minute()) + t + QString::number(date.second());
}

QString CreateVSQLdateString(const Date& date)
{
    // mainDatabase starts null and is dereferenced here, so it must be set before this overload is
    // called.
    return CreateVSQLdateString(date, *mainDatabase);
}

} // namespace Globals
