#pragma once
// A text field of at most MaxLength characters (longer text is cut there when set), compared by
// the rules of its language. Flags: 1 = may be blank (every field may; accepted for the record),
// 8 = indexed by words (see VDataBase.h). Other flag bits raise VException.

#include "VField.h"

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

    QString GetString() const override { return value_; }
    void SetString(const QString& value) override;
    QString Value() const { return value_; }
    void setValue(const QString& value) { SetString(value); }

protected:
    void clearValue() override { value_.clear(); }

private:
    int maxLength_;
    QString language_;
    int flags_;
    QString value_;
};

// The engine's name for the text value of a cursor column.
using VString = VVarChar;
