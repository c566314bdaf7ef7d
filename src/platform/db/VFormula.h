#pragma once
// The formula of a computed field: LOWER(x), CONCAT(x, ...), a field name of the same table, or
// a text literal in single quotes (a backslash takes the next character as it is).

#include <QString>
#include <vector>

class VBaseObject;
class VField;

struct VFormula {
    enum class Kind { Field, Literal, Lower, Concat };
    Kind kind = Kind::Literal;
    QString text; // the field's name or the literal
    std::vector<VFormula> args;

    // Parses a formula; VException (VErr::Syntax) when it is not one.
    static VFormula parse(const QString& formula);
    // The value for the table's record buffer (a blank field counts as empty text).
    // VException (VErr::Schema) for a field the table does not have.
    QString evaluate(const VBaseObject& table) const;
    // The names of the fields it reads.
    void fieldNames(std::vector<QString>& out) const;
};
