/*
 * Keeps an instant as seconds from the 1904 epoch and converts through Qt's 1970-based
 * milliseconds by subtracting or adding kEpochMs. The getters work out local fields from the
 * instant on each call, and the setters rebuild the instant through setFields.
 */
#include "Date.h"

#include <QTimeZone>
#include <cmath>

namespace {

// Milliseconds from 1970-01-01 UTC back to 1904-01-01 UTC.
const qint64 kEpochMs = QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();

QDateTime local(double seconds)
{
    // Rounding down keeps instants before the epoch in the right millisecond: -0.0005 seconds
    // gives -1 ms, where a plain cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(kEpochMs + qint64(std::floor(seconds * 1000.0)));
}

} // namespace

Date::Date() : seconds_(double(QDateTime::currentMSecsSinceEpoch() - kEpochMs) / 1000.0) {}

Date::Date(int year, int month, int day, int hour, int minute, int second)
{
    setFields(year, month, day, hour, minute, second);
}

Date Date::fromTotalSeconds(double seconds)
{
    Date d(1904, 1, 1);
    d.seconds_ = seconds;
    return d;
}

Date Date::fromQDateTime(const QDateTime& dateTime)
{
    return fromTotalSeconds(double(dateTime.toMSecsSinceEpoch() - kEpochMs) / 1000.0);
}

QDateTime Date::toQDateTime() const
{
    return local(seconds_);
}

int Date::year() const { return local(seconds_).date().year(); }
int Date::month() const { return local(seconds_).date().month(); }
int Date::day() const { return local(seconds_).date().day(); }
int Date::hour() const { return local(seconds_).time().hour(); }
int Date::minute() const { return local(seconds_).time().minute(); }
int Date::second() const { return local(seconds_).time().second(); }

// The setters pass whole seconds, so a fraction is dropped. Carrying applies too: 31 January 2023
// with setMonth(2) becomes 3 March.
void Date::setYear(int v) { setFields(v, month(), day(), hour(), minute(), second()); }
void Date::setMonth(int v) { setFields(year(), v, day(), hour(), minute(), second()); }
void Date::setDay(int v) { setFields(year(), month(), v, hour(), minute(), second()); }
void Date::setHour(int v) { setFields(year(), month(), day(), v, minute(), second()); }
void Date::setMinute(int v) { setFields(year(), month(), day(), hour(), v, second()); }
void Date::setSecond(int v) { setFields(year(), month(), day(), hour(), minute(), v); }

void Date::setFields(int year, int month, int day, int hour, int minute, int second)
{
    // Carry over: months into years, seconds into days; then the local date and time.
    const qint64 secs = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    // Division rounded down, so that rest stays within 0 to 86399: secs -1 gives days -1 and rest
    // 86399, which is 23:59:59 of the day before.
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 rest = secs - days * 86400;
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1 + days);
    const QDateTime dt(date, QTime(0, 0).addSecs(int(rest)));
    seconds_ = double(dt.toMSecsSinceEpoch() - kEpochMs) / 1000.0;
}
