#pragma once
// A SELECT as the layer can also answer it from memory: its WHERE as a tree of conditions on one
// table (the driving table) that the records' cached values (VTableCache) decide, and its ORDER BY
// on that table's fields. The parser makes one beside the SQLite statement when every condition is
// one of these:
//   a number, pointer or RecID of the driving table compared with a literal or with another of
//   them; a word condition (LEFT(f,0)='t', f='t' on a word-indexed field); LIKE on a text field;
//   AND, OR, NOT; and, for every other table of FROM, exactly one join "d.ptr = x.RecID" among
//   the top-level AND's terms.
// The result is the same as the SQLite statement's: the same records, ordered the same way (full
// ties by RecID), with the same three-valued logic of NULL.

#include "VCursor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VBaseObject;
class VTableCache;

class VQueryPlan {
public:
    struct Node {
        enum Kind { And, Or, Not, Compare, Columns, Join, Words, Like } kind = And;
        std::vector<std::unique_ptr<Node>> children; // And, Or, Not
        int scope = -1;                              // the scope the condition reads
        // Compare: column op value. Columns: column op column2. Join: column = other.RecID.
        // A column is a field's position in its table, or -1 for RecID.
        int column = -1, column2 = -1;
        enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
        int64_t value = 0;
        int other = -1;
        std::string joinSql; // the join as SQLite text, for reading the records' columns
        // Words and Like: the index's candidates (when `indexed`; `exact`: no check needed).
        bool indexed = false, exact = false;
        std::vector<int64_t> ids;
        std::string term; // Words: the folded term
        bool equal = false;
        std::string pattern; // Like: the regular expression (UTF-8)
        bool caseless = false;
    };
    struct OrderKey {
        int column = -1; // a field's position, or -1 for RecID
        bool text = false;
        bool desc = false;
    };

    std::vector<VBaseObject*> tables; // by scope
    int driving = -1;
    std::unique_ptr<Node> where;
    std::vector<OrderKey> order;
    // Reads the selected columns, and the driving table's RecID after them, of the records whose
    // RecIDs are the JSON array bound as ?1.
    std::string fetchSql;
    std::vector<VCursor::Column> columns;
    // Where each selected column comes from: a scope and a field's position (-1 for RecID).
    struct Source {
        int scope = -1;
        int column = -1;
    };
    std::vector<Source> sources;

    // Checks the tree's shape (see above) and sets `driving`; false when it cannot be answered
    // from memory.
    bool settle();

    // True when the word index finds the candidates of every word condition and LIKE (no scan).
    bool indexed() const;
    // What the driving table's cache must hold: the text fields the conditions read.
    std::vector<int> textColumns() const;
    // Whether the caches can make the rows: no selected column is a date (they hold no dates).
    bool rowsFromCaches() const;
    // The text fields of a scope's table that the selected columns read.
    std::vector<int> selectedTexts(int scope) const;
    // The rows of the given records of the driving table, read from the caches (by scope),
    // which hold the selected columns.
    std::vector<VCursor::Row> rows(const std::vector<const VTableCache*>& caches,
                                   const std::vector<int64_t>& ids) const;
    // The order as the cache knows it ("" for RecID order).
    std::string orderName() const;

    // The driving table's matching records, as RecIDs in the statement's order. `caches` by scope.
    std::vector<int64_t> run(const std::vector<const VTableCache*>& caches) const;
};
