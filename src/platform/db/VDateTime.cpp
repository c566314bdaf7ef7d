/*
 * Holds a date and a time separately and converts them to and from fixed-width text; a value
 * without a valid date reads as blank, whatever its time.
 */
#include "VDateTime.h"

#include <QRegularExpression>

VDateTime::VDateTime(VBaseObject* table, const QString& name)
    : VField(table, name, VFieldType::DateTime)
{
}

void VDateTime::SetDate(int year, int month, int day)
{
    date_ = QDate(year, month, day);
    null_ = !date_.isValid();
}

void VDateTime::SetTime(int hour, int minute, int second)
{
    time_ = QTime(hour, minute, second);
    // An invalid QTime gives -1 for its parts, so 24:00:00 becomes midnight; null_ is untouched,
    // so a time alone leaves a blank field blank.
    if (!time_.isValid())
        time_ = QTime(0, 0, 0);
}

void VDateTime::clearValue()
{
    date_ = QDate();
    time_ = QTime(0, 0, 0);
}

QString VDateTime::GetString() const
{
    if (null_ || !date_.isValid())
        return {};
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date_.year(), 4, 10, QChar(u'0'))
        .arg(date_.month(), 2, 10, QChar(u'0'))
        .arg(date_.day(), 2, 10, QChar(u'0'))
        .arg(time_.hour(), 2, 10, QChar(u'0'))
        .arg(time_.minute(), 2, 10, QChar(u'0'))
        .arg(time_.second(), 2, 10, QChar(u'0'));
}

bool VDateTime::parseStored(const QString& text, QDate& date, QTime& time)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    // The pattern checks only the layout: "2007-02-30 08:04:09" matches, but QDate rejects it, and
    // false is returned with both outputs already overwritten.
    date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    return date.isValid() && time.isValid();
}

void VDateTime::SetString(const QString& value)
{
    // Parsing into locals keeps a failed parse from leaving its partial results in the members.
    QDate d;
    QTime t;
    if (parseStored(value, d, t)) {
        date_ = d;
        time_ = t;
        null_ = false;
    } else {
        SetBlank();
    }
}
