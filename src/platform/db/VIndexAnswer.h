#pragma once
// Answers a SELECT from the word index when its shape lets it (VQueryPlan.h), without SQLite
// reading or sorting the records it selects:
//   - it is ordered by the driving table's lookup order (VRecordOrder.h), which the postings
//     follow within each segment;
//   - it has one word condition or LIKE, a term of the top-level AND;
//   - its other conditions read the driving table only in the order's first field, a number (a
//     book, say), and other tables only through joins on that field.
// The index gives the candidates of each segment by rank; a condition the postings do not decide
// alone (LIKE, a term of several words) is checked by SQLite on the candidates (of a LIKE, on those
// the index does not vouch for: VWordIndex::Candidates::unsure), and a condition
// the index cannot narrow by SQLite on every record. The other conditions hold alike for all the
// records of one value of the first field: SQLite decides them once per value, on one of its
// records. The count is then the lists' sizes, and the records come in the segments' order; where
// the key ranges of segments overlap (transactions that added to the same book), their lists are
// merged by the records' keys, read as the places are asked for.

#include "VSqlDialect.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class VRecordOrder;
class VScanPool;
class VSegmentStore;

class VIndexAnswer {
public:
    // The records a statement selects, in its order.
    class Records {
    public:
        virtual ~Records() = default;
        virtual int64_t count() const = 0;
        // The RecIDs at places [first, first + n), read on `conn` (0 for a record gone).
        virtual std::vector<int64_t> recIds(sqlite3* conn, int64_t first, size_t n) = 0;
    };

    // Nothing when the statement does not fit, or the index does not know every record it checks.
    // SQLite's checks of many records run on `pool`.
    static std::shared_ptr<Records> find(const VSqlDialect::Statement& st, sqlite3* conn,
                                         const VRecordOrder& order, const VSegmentStore& store,
                                         VScanPool& pool);
};
