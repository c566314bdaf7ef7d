#pragma once
// One value of the preferences store: Integer (32-bit), Double, Date, String, Boolean or
// PrefsIntArray, or none. Date and PrefsIntArray values are objects held by shared reference, so
// that the store hands out the very object it was given.

#include "PrefsIntArray.h"
#include "platform/Date.h"

#include <QString>
#include <memory>
#include <variant>

class PrefsValue {
public:
    enum class Type { None, Integer, Double, Date, String, Boolean, IntArray };

    PrefsValue() = default;
    PrefsValue(qint32 v) : v_(v) {}
    PrefsValue(double v) : v_(v) {}
    PrefsValue(bool v) : v_(v) {}
    PrefsValue(const QString& v) : v_(v) {}
    PrefsValue(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    PrefsValue(std::shared_ptr<Date> v); // a null pointer gives none
    PrefsValue(std::shared_ptr<PrefsIntArray> v);

    Type type() const { return Type(v_.index()); }

    // Conversions; ok (when given) tells whether the value converts. Integer and Double convert
    // into each other (a Double to an Integer truncates toward zero, when it fits), numbers to
    // text as decimal digits, text to a number when the whole text is one, Booleans to 1 and 0,
    // "True" and "False", numbers to a Boolean by being non-zero.
    qint32 toInteger(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    QString toString(bool* ok = nullptr) const;
    bool toBoolean(bool* ok = nullptr) const;
    std::shared_ptr<Date> toDate() const;           // the object itself; null for other types
    std::shared_ptr<PrefsIntArray> toIntArray() const; // the object itself; null for other types

    // Same type and value; Date and PrefsIntArray objects compare by content.
    bool operator==(const PrefsValue& other) const;

private:
    std::variant<std::monostate, qint32, double, std::shared_ptr<Date>, QString, bool, std::shared_ptr<PrefsIntArray>> v_;
};
