#pragma once
// A statement of the engine's SQL dialect (see VDataBase.h) as SQLite runs it: the tree of its
// parse (VSqlParse.h) written as an SQLite statement in which every literal is a bound parameter,
// and as the plan the layer may answer from memory (VQueryPlan.h). Word-indexed conditions are
// resolved through the Index it is given (the candidates' RecIDs become one more parameter).

#include "VCursor.h"
#include "VSqlParse.h"
#include "VWordIndex.h"

#include <QString>
#include <memory>
#include <span>
#include <string>
#include <vector>

class VBaseObject;
class VSqliteStatement;
struct sqlite3;
class VDataBase;
class VQueryPlan;
class VField;
class VVarChar;

class VSqlDialect {
public:
    struct Bind {
        bool isText = false;
        int64_t number = 0;
        std::string text;
        // A list of numbers, or of the RecIDs of a word index's candidates, bound as the text of
        // a JSON array (found and written only when it is bound).
        bool isIdList = false;
        std::vector<int64_t> ids;
        std::shared_ptr<const VWordIndex::Candidates> candidates;
    };
    // The JSON array of a list of RecIDs.
    static std::string idList(std::span<const int64_t> ids);
    // Binds `binds` as ?1, ?2, ... of `s`: a word index's candidates as the JSON array of their
    // RecIDs read on `conn`, or of `candidatesAs` when given.
    static void bindAll(VSqliteStatement& s, const std::vector<Bind>& binds, sqlite3* conn,
                        const std::vector<int64_t>* candidatesAs = nullptr);
    using Kind = VSqlParse::Kind;
    struct Statement {
        Kind kind = Kind::Select;
        // Select and Update: the whole SQLite statement. Delete: the condition alone, on the
        // table's own name ("" for every record); the caller builds the cascade around it.
        std::string sql;
        std::vector<Bind> binds; // ?1, ?2, ... in order
        std::vector<VCursor::Column> columns; // Select
        VBaseObject* table = nullptr;         // Delete, Update
        std::vector<VField*> setFields;       // Update
        // Select: the same statement as the layer can answer it from memory; none when it cannot.
        std::shared_ptr<VQueryPlan> plan;
    };
    class Index {
    public:
        virtual ~Index() = default;
        virtual VWordIndex::Candidates words(VVarChar* field, std::string_view term, bool equal) = 0;
        virtual VWordIndex::Candidates like(VVarChar* field, const QString& pattern, bool caseless) = 0;
    };

    // VException (VErr::Syntax, VErr::Schema, VErr::Type) when the text is not a statement of
    // the dialect on the database's tables.
    static Statement translate(const QString& text, const VDataBase& db, Index& index);

    // A name as an SQLite identifier (names are checked to be plain identifiers).
    static std::string quote(const QString& name);
};
