#pragma once
// A field of a table (or a column of a cursor). A field made in a table's constructor belongs to
// that table, in the order made: the table deletes the fields it still holds when it goes, and a
// field deleted earlier (a member object, a unique_ptr) leaves its table by itself.
//
// The value is the table's record buffer (SetBlank, the setters, AddRecord) or, for a cursor's
// column, the cursor's current record. A blank field holds no value and reads as empty text / 0.

#include "VFormula.h"

#include <QString>
#include <memory>

class VBaseObject;

enum class VFieldType { VarChar, ULong, DateTime, ObjectPtr };

class VField {
public:
    virtual ~VField();
    VField(const VField&) = delete;
    VField& operator=(const VField&) = delete;

    const QString& Name() const { return name_; }
    VBaseObject* Table() const { return table_; }
    VFieldType Type() const { return type_; }

    // Makes this a computed field: its value follows the formula at every AddRecord and is stored
    // like any other. The formula is LOWER(x), CONCAT(x, y, ...), a field name of the same table
    // or a text literal in single quotes, nested freely: "LOWER(CONCAT(original,' ',translated))".
    // A formula outside that syntax raises VException.
    void SetMethod(const QString& formula);
    const QString& Method() const { return method_; }
    bool IsMethod() const { return !method_.isEmpty(); }

    bool IsNull() const { return null_; }
    void SetBlank();

    virtual QString GetString() const = 0;
    virtual void SetString(const QString& value) = 0;

    // The parsed formula, nullptr for a plain field.
    const VFormula* formula() const { return formula_.get(); }

protected:
    VField(VBaseObject* table, const QString& name, VFieldType type);
    virtual void clearValue() = 0;
    bool null_ = true;

private:
    friend class VBaseObject;
    VBaseObject* table_;
    QString name_;
    VFieldType type_;
    QString method_;
    std::unique_ptr<VFormula> formula_;
};
