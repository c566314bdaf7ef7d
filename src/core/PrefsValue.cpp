/*
 * Converts the value held in a variant to the type a caller asks for, and compares two values. The
 * conversions switch on type(), which is the variant's index cast to Type, so the enum and the
 * variant's alternatives must stay in the same order. The scalar conversions report through
 * answer, while toDate and toIntArray signal a mismatch with a null pointer.
 */
#include "PrefsValue.h"

#include <cmath>
#include <limits>

namespace {

// Sets ok when the caller gave one, and replaces a value that did not convert with T(), so a
// failure gives 0, 0.0, false or an empty text.
template <typename T>
T answer(bool* ok, bool good, T value)
{
    if (ok)
        *ok = good;
    return good ? value : T();
}

} // namespace

PrefsValue::PrefsValue(std::shared_ptr<Date> v)
{
    // A null pointer leaves v_ at its monostate, so type() is Date only when there is an object;
    // operator== dereferences it without a check.
    if (v)
        v_ = std::move(v);
}

PrefsValue::PrefsValue(std::shared_ptr<PrefsIntArray> v)
{
    if (v)
        v_ = std::move(v);
}

qint32 PrefsValue::toInteger(bool* ok) const
{
    switch (type()) {
    case Type::Integer:
        return answer(ok, true, std::get<qint32>(v_));
    case Type::Double: {
        const double d = std::trunc(std::get<double>(v_));
        // Tested before the cast, because casting a double outside the range of qint32 is
        // undefined. 2147483647.9 truncates to 2147483647 and fits; 2147483648.0, an infinity and
        // a NaN do not.
        const bool fits = d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max();
        return answer(ok, fits, fits ? qint32(d) : 0);
    }
    case Type::String: {
        bool good = false;
        const qint32 n = std::get<QString>(v_).toInt(&good);
        return answer(ok, good, n);
    }
    case Type::Boolean:
        return answer(ok, true, qint32(std::get<bool>(v_)));
    default:
        return answer(ok, false, 0);
    }
}

double PrefsValue::toDouble(bool* ok) const
{
    switch (type()) {
    case Type::Integer:
        return answer(ok, true, double(std::get<qint32>(v_)));
    case Type::Double:
        return answer(ok, true, std::get<double>(v_));
    case Type::String: {
        bool good = false;
        const double d = std::get<QString>(v_).toDouble(&good);
        return answer(ok, good, d);
    }
    case Type::Boolean:
        return answer(ok, true, std::get<bool>(v_) ? 1.0 : 0.0);
    default:
        return answer(ok, false, 0.0);
    }
}

QString PrefsValue::toString(bool* ok) const
{
    switch (type()) {
    case Type::Integer:
        return answer(ok, true, QString::number(std::get<qint32>(v_)));
    case Type::Double:
        // Fifteen significant digits hide binary rounding: the sum 0.1 + 0.2 gives "0.3".
        return answer(ok, true, QString::number(std::get<double>(v_), 'g', 15));
    case Type::String:
        return answer(ok, true, std::get<QString>(v_));
    case Type::Boolean:
        return answer(ok, true, QString(std::get<bool>(v_) ? "True" : "False"));
    default:
        return answer(ok, false, QString());
    }
}

bool PrefsValue::toBoolean(bool* ok) const
{
    switch (type()) {
    case Type::Integer:
        return answer(ok, true, std::get<qint32>(v_) != 0);
    case Type::Double:
        return answer(ok, true, std::get<double>(v_) != 0.0);
    case Type::String: {
        const QString& s = std::get<QString>(v_);
        // Only these two words convert: the text "1" fails, though the Integer 1 gives true.
        const bool isTrue = s.compare("True", Qt::CaseInsensitive) == 0;
        return answer(ok, isTrue || s.compare("False", Qt::CaseInsensitive) == 0, isTrue);
    }
    case Type::Boolean:
        return answer(ok, true, std::get<bool>(v_));
    default:
        return answer(ok, false, false);
    }
}

std::shared_ptr<Date> PrefsValue::toDate() const
{
    return type() == Type::Date ? std::get<std::shared_ptr<Date>>(v_) : nullptr;
}

std::shared_ptr<PrefsIntArray> PrefsValue::toIntArray() const
{
    return type() == Type::IntArray ? std::get<std::shared_ptr<PrefsIntArray>>(v_) : nullptr;
}

bool PrefsValue::operator==(const PrefsValue& other) const
{
    // No conversion takes place here: Integer 1 and Double 1.0 are different values.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Date:
        // Comparing v_ itself would compare the pointers, not the dates.
        return *toDate() == *other.toDate();
    case Type::IntArray:
        return toIntArray()->arr == other.toIntArray()->arr;
    default:
        return v_ == other.v_;
    }
}
