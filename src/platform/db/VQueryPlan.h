#pragma once
// A SELECT's shape as the word index may answer it (VIndexAnswer.h): its WHERE as a tree of
// conditions on one table (the driving table) and its ORDER BY on that table's fields. The dialect's
// writer (VSqlDialect.h) makes one beside the SQLite statement when every condition is one of these:
//   a number, pointer or RecID of the driving table compared with a literal or with another of
//   them; a word condition (LEFT(f,0)='t', f='t' on a word-indexed field); LIKE on a text field;
//   AND, OR, NOT; and, for every other table of FROM, exactly one join "d.ptr = x.RecID" among
//   the top-level AND's terms.
// The tree only tells the shape: what its conditions mean is left to SQLite.

#include "VCursor.h"
#include "VWordIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VBaseObject;

class VQueryPlan {
public:
    struct Node {
        enum Kind { And, Or, Not, Compare, Columns, Join, Words, Like } kind = And;
        std::vector<std::unique_ptr<Node>> children; // And, Or, Not
        int scope = -1;                              // the scope the condition reads
        // Compare: column with a literal. Columns: column with column2. Join: column =
        // other.RecID. A column is a field's position in its table, or -1 for RecID.
        int column = -1, column2 = -1;
        int other = -1;
        std::string joinSql; // the join as SQLite text, for reading the records' columns
        // Words and Like: the index's candidates (when `indexed`; `exact`: no check needed), and
        // the condition on one record as SQLite text, its one parameter ?1 being `checkText`.
        bool indexed = false, exact = false;
        std::shared_ptr<const VWordIndex::Candidates> candidates;
        std::string checkSql, checkText;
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
    // The FROM as SQLite text, the driving table alone in it, and its RecID as they name it.
    std::string from, drivingFrom, recIdSql;
    // Whether the statement selects one record: the statement's parameters, then its RecID.
    std::string selectsSql;

    // Checks the tree's shape (see above) and sets `driving`; false when it does not fit.
    bool settle();
    // Every node of the tree, and the terms of its top-level AND.
    std::vector<const Node*> nodes() const;
    std::vector<const Node*> conjuncts() const;
};
