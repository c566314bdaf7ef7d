#pragma once
// A text field of at most MaxLength characters (longer text is cut there when set), compared by
// the rules of its language. Flags: 1 = may be blank (every field may; accepted for the record),
// 8 = indexed by words (see VDataBase.h). Other flag bits raise VException.

#include "VField.h"

#include <string>
#include <string_view>

class VVarChar : public VField {
public:
    static constexpr int FlagNullable = 1;
    static constexpr int FlagIndexByWords = 8;

    VVarChar(VBaseObject* table, const QString& name, int maxLength, const QString& language,
             int flags = 0);

    int MaxLength() const { return maxLength_; }
    const QString& Language() const { return language_; }
    int Flags() const { return flags_; }
    bool IsIndexedByWords() const { return flags_ & FlagIndexByWords; }

    QString GetString() const override;
    void SetString(const QString& value) override;
    QString Value() const { return GetString(); }
    // Sets the value from valid UTF-8 text, cut to MaxLength like SetString.
    void SetUtf8(std::string_view utf8);
    // The value in UTF-8 (kept until the value changes).
    std::string_view Utf8() const;
    // The byte length of the longest start of valid UTF-8 text that is at most `maxUnits` UTF-16
    // code units long without splitting a character (the text's length when it fits).
    static size_t fitUtf8(std::string_view utf8, qsizetype maxUnits);
    void setValue(const QString& value) { SetString(value); }

protected:
    void clearValue() override;

private:
    int maxLength_;
    QString language_;
    int flags_;
    // The value is kept as text, as UTF-8 or both, each made from the other when first asked.
    mutable QString value_;
    mutable std::string utf8_;
    mutable bool hasText_ = true, hasUtf8_ = true;
};

// The engine's name for the text value of a cursor column.
using VString = VVarChar;
