#pragma once
// A date and time of day, as the system keeps it.
//
// TotalSeconds counts seconds (with fraction) from the epoch 1904-01-01 00:00:00 UTC, so a
// Date whose total seconds are 0 lies far in the past (it means "never" for a time stamp). The
// fields year to second are the local time of that instant.

#include <QDateTime>

class Date {
public:
    // The current date and time.
    Date();
    // The given local date and time. Out-of-range fields carry over (month 13 is January of
    // the next year, second -1 the last second of the minute before).
    Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static Date fromTotalSeconds(double seconds);
    static Date fromQDateTime(const QDateTime& dateTime);

    double totalSeconds() const { return seconds_; }
    void setTotalSeconds(double seconds) { seconds_ = seconds; }

    int year() const;
    int month() const;  // 1 to 12
    int day() const;    // 1 to 31
    int hour() const;   // 0 to 23
    int minute() const; // 0 to 59
    int second() const; // 0 to 59

    // Each setter keeps the other fields and carries over like the constructor.
    void setYear(int v);
    void setMonth(int v);
    void setDay(int v);
    void setHour(int v);
    void setMinute(int v);
    void setSecond(int v);

    QDateTime toQDateTime() const; // local time, to the millisecond

    bool operator==(const Date& other) const { return seconds_ == other.seconds_; }

private:
    void setFields(int year, int month, int day, int hour, int minute, int second);
    double seconds_ = 0;
};
