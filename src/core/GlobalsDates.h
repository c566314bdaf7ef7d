#pragma once
// The database's date routines of the shared module: comparing a database date-time with a date
// field by field, and writing a date as the database's date text.

#include <QString>

class Date;
class VDataBase;
class VDateTime;

namespace Globals {

// Compares year, month, day, hour, minute and second in that order; at the first field that
// differs returns the database value's field minus the date's, else 0.
int CmpVRBdate(const VDateTime& dbValue, const Date& date);

// "day/month/year hour:minute:second" with the database's date and time separators, each number
// without leading zeros: 5 March 2007 08:04:09 gives 5/3/2007 8:4:9.
QString CreateVSQLdateString(const Date& date, const VDataBase& db);
// The same on the main window's database (mainDatabase).
QString CreateVSQLdateString(const Date& date);

// The main window's database, set by the main window once it has opened it.
inline VDataBase* mainDatabase = nullptr;

} // namespace Globals
