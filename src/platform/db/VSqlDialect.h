#pragma once
// The parser of the engine's SQL dialect (see VDataBase.h): it turns a statement's text into an
// SQLite statement in which every literal is a bound parameter. Word-indexed conditions are
// resolved through the Index it is given (the candidates' RecIDs become one more parameter).

#include "VCursor.h"
#include "VWordIndex.h"

#include <QString>
#include <string>
#include <vector>

class VBaseObject;
class VDataBase;
class VField;
class VVarChar;

class VSqlDialect {
public:
    struct Bind {
        bool isText = false;
        int64_t number = 0;
        std::string text;
    };
    enum class Kind { Select, Delete, Update };
    struct Statement {
        Kind kind = Kind::Select;
        // Select and Update: the whole SQLite statement. Delete: the condition alone, on the
        // table's own name ("" for every record); the caller builds the cascade around it.
        std::string sql;
        std::vector<Bind> binds; // ?1, ?2, ... in order
        std::vector<VCursor::Column> columns; // Select
        VBaseObject* table = nullptr;         // Delete, Update
        std::vector<VField*> setFields;       // Update
    };
    class Index {
    public:
        virtual ~Index() = default;
        virtual VWordIndex::Candidates words(VVarChar* field, std::string_view term, bool equal) = 0;
        virtual VWordIndex::Candidates like(VVarChar* field, const QString& pattern) = 0;
    };

    // VException (VErr::Syntax, VErr::Schema, VErr::Type) when the text is not a statement of
    // the dialect on the database's tables.
    static Statement translate(const QString& text, const VDataBase& db, Index& index);

    // The stored form ("YYYY-MM-DD HH:MM:SS") of a date literal; empty when it is not one.
    static QString dateLiteral(const QString& text, int dateFormat, const QString& dateSep,
                               const QString& timeSep);

    // A name as an SQLite identifier (names are checked to be plain identifiers).
    static std::string quote(const QString& name);
};
