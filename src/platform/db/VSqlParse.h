#pragma once
// The parse of a statement of the engine's SQL dialect (see VDataBase.h): the text as one tree,
// its names resolved on the database's tables and its literals checked against the fields they
// meet. What the tree becomes for SQLite is VSqlDialect's.

#include "VCursor.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VBaseObject;
class VDataBase;
class VField;

class VSqlParse {
public:
    enum class Kind { Select, Delete, Update };
    struct Scope {
        VBaseObject* table = nullptr;
        QString alias; // the table's name when it has none
    };
    // A field of a scope, or its RecID (no field).
    struct Ref {
        int scope = -1;
        VField* field = nullptr;
        bool isText() const;
        bool isNumeric() const; // RecID, number or object pointer
        bool isDate() const;
    };
    struct Cond {
        // Words: LEFT(f,0)='t', or f='t' on a field indexed by words. Compare: every other
        // comparison, its field on the left.
        enum Kind { And, Or, Not, Compare, Words, Like } kind = And;
        std::vector<Cond> children; // And, Or: two or more; Not: one
        Ref lhs;
        std::string op; // Compare: =, <>, <, >, <=, >=
        // Compare: the other field, or the literal: a number, a text, a date's stored form.
        bool rhsIsRef = false;
        Ref rhs;
        int64_t number = 0;
        // Compare: the literal text. Words: the term. Like: the pattern as written.
        QString text;
        bool equal = false;    // Words: whole words, not a beginning
        bool caseless = false; // Like: no_case
    };
    struct Column {
        bool count = false; // COUNT(*), else ref
        Ref ref;
        VCursor::Column column;
    };
    struct OrderKey {
        Ref ref;
        bool desc = false;
    };
    // UPDATE's field = literal: a number, a text (cut to the field's length), a date's stored form.
    struct Set {
        VField* field = nullptr;
        int64_t number = 0;
        QString text;
    };
    struct Statement {
        Kind kind = Kind::Select;
        std::vector<Scope> scopes; // FROM, or the one table of DELETE and UPDATE
        std::vector<Column> columns;
        std::unique_ptr<Cond> where;
        std::vector<OrderKey> order;
        std::vector<Set> sets;
    };

    // VException (VErr::Syntax, VErr::Schema, VErr::Type) when the text is not a statement of
    // the dialect on the database's tables.
    static Statement parse(const QString& text, const VDataBase& db);

    // The stored form ("YYYY-MM-DD HH:MM:SS") of a date literal; empty when it is not one.
    static QString dateLiteral(const QString& text, int dateFormat, const QString& dateSep,
                               const QString& timeSep);
};
