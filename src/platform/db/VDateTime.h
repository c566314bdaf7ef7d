#pragma once
// A date-time field (year, month, day, hour, minute, second). Stored as the text
// "YYYY-MM-DD HH:MM:SS", so that it reads plainly in any SQLite tool and sorts in time order.

#include "VField.h"

#include <QDate>
#include <QTime>

class VDateTime : public VField {
public:
    VDateTime(VBaseObject* table, const QString& name);

    void SetDate(int year, int month, int day);
    void SetTime(int hour, int minute, int second);
    int Year() const { return date_.year(); }
    int Month() const { return date_.month(); }
    int Day() const { return date_.day(); }
    int Hour() const { return time_.hour(); }
    int Minute() const { return time_.minute(); }
    int Second() const { return time_.second(); }

    // The stored form "YYYY-MM-DD HH:MM:SS"; SetString takes the same form.
    QString GetString() const override;
    void SetString(const QString& value) override;

    // Parses the stored form; false when `text` is not one.
    static bool parseStored(const QString& text, QDate& date, QTime& time);

protected:
    void clearValue() override;

private:
    QDate date_; // a date-time without a valid date is blank
    QTime time_{0, 0, 0};
};
