/*
 * Keeps a text value as UTF-16, UTF-8 or both. A setter cuts the text to the limit, stores one
 * form and marks the other stale; GetString and Utf8 fill in the stale form on demand. At least
 * one of hasText_ and hasUtf8_ must stay true, or the value is lost. The const getters write to
 * mutable members, so even reads of one object must not overlap between threads.
 */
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
        // With a limit of 3, "ab😀" has four units and the third is a high surrogate, so the cut
        // moves to 2.
        if (value_[cut - 1].isHighSurrogate())
            --cut; // never split a surrogate pair
        value_.truncate(cut);
    }
    hasText_ = true;
    hasUtf8_ = false;
    null_ = false;
}

void VVarChar::SetUtf8(std::string_view utf8)
{
    // The limit counts UTF-16 units here too, so both setters cut a text at the same place.
    if (maxLength_ > 0)
        utf8 = utf8.substr(0, fitUtf8(utf8, maxLength_));
    utf8_.assign(utf8);
    hasUtf8_ = true;
    hasText_ = false;
    null_ = false;
}

QString VVarChar::GetString() const
{
    if (!hasText_) {
        value_ = QString::fromUtf8(utf8_.data(), qsizetype(utf8_.size()));
        hasText_ = true;
    }
    return value_;
}

std::string_view VVarChar::Utf8() const
{
    if (!hasUtf8_) {
        const QByteArray u = value_.toUtf8();
        utf8_.assign(u.constData(), size_t(u.size()));
        hasUtf8_ = true;
    }
    return utf8_;
}

void VVarChar::clearValue()
{
    value_.clear();
    utf8_.clear();
    // Two empty forms agree, so neither needs converting.
    hasText_ = hasUtf8_ = true;
}

size_t VVarChar::fitUtf8(std::string_view utf8, qsizetype maxUnits)
{
    if (utf8.size() <= size_t(maxUnits))
        return utf8.size(); // never more units than bytes
    qsizetype units = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte
        units += b >= 0xF0 ? 2 : 1; // four bytes: a surrogate pair in UTF-16
        // Units are added at a lead byte, so i is where the character that does not fit begins.
        // For "aé😀" and 3 units the count goes 1, 2, 4 and the result is 3 bytes.
        if (units > maxUnits)
            return i;
    }
    return utf8.size();
}
