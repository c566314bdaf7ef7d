#pragma once
// The formula of a computed field: LOWER(x), CONCAT(x, ...), a field name of the same table, or
// a text literal in single quotes (a backslash takes the next character as it is).

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class VBaseObject;
class VField;

struct VFormula {
    enum class Kind { Field, Literal, Lower, Concat };
    Kind kind = Kind::Literal;
    QString text; // the field's name or the literal
    std::vector<VFormula> args;
    mutable const VField* field = nullptr; // Kind::Field, found at the first evaluation
    mutable size_t fieldPos = 0;
    std::string literalUtf8; // Kind::Literal

    // Parses a formula; VException (VErr::Syntax) when it is not one.
    static VFormula parse(const QString& formula);
    // The value for the table's record buffer (a blank field counts as empty text).
    // VException (VErr::Schema) for a field the table does not have.
    QString evaluate(const VBaseObject& table) const;
    // The same in UTF-8, appended to `out`, with the fields' values taken from `utf8` (by the
    // field's position in the table; empty for a blank field).
    void evaluateUtf8(const VBaseObject& table, const std::vector<std::string_view>& utf8,
                      std::string& out) const;
    // The names of the fields it reads.
    void fieldNames(std::vector<QString>& out) const;
};
