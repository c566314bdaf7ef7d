#pragma once
// The result of VDataBase::SqlSelect: all records of the query, read when the query ran (later
// changes do not show), columns counted from 1, records from 1. A query answered from memory
// knows its records (their number and order) when it runs and makes their rows a page at a time
// from the same copy, so later changes do not show either; only when it selects a date column
// are the rows read from the database, the first page at once and the others when first
// visited, as they are by that time (a record deleted in between, or a database closed, reads
// blank). The column objects hold the
// current record's values; a column's kind follows what it selects: text fields give VVarChar,
// date-time fields VDateTime, RecID, object pointers and COUNT(*) give VULong.

#include "VDateTime.h"
#include "VULong.h"
#include "VVarChar.h"

#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VCursor {
public:
    struct Column {
        VFieldType type;
        QString name;
    };
    using Row = std::vector<QVariant>;
    VCursor(std::vector<Column> columns, std::vector<Row> rows);
    // Reads the rows of the given RecIDs, in their order (an empty row for a RecID gone).
    using Fetch = std::function<std::vector<Row>(const std::vector<int64_t>& ids)>;
    static constexpr size_t PageSize = 128;
    // A cursor over the records `ids`, in that order; `firstPage` holds the first PageSize rows.
    VCursor(std::vector<Column> columns, std::vector<int64_t> ids, std::vector<Row> firstPage,
            Fetch fetch);
    ~VCursor();

    int64_t RecordCount() const { return lazy_ ? int64_t(ids_.size()) : int64_t(rows_.size()); }
    int FieldCount() const { return int(fields_.size()); }

    // Each moves to a record and returns True when one is current.
    bool FirstRecord();
    bool NextRecord();
    bool PrevRecord();
    bool LastRecord();
    // The current record, from 1; 0 before the first and after the last.
    int64_t CurrentPosition() const { return pos_ < 0 || pos_ >= RecordCount() ? 0 : pos_ + 1; }

    // Column by number from 1; OutOfBoundsException outside, TypeMismatchException for a column
    // of another kind.
    VField* Field(int column) const;
    VULong* ULongField(int column) const;
    VVarChar* VarCharField(int column) const;
    VDateTime* DateTimeField(int column) const;

private:
    bool moveTo(int64_t index);
    const Row& row(int64_t index);

    std::vector<std::unique_ptr<VField>> fields_;
    std::vector<Row> rows_;
    bool lazy_ = false;
    std::vector<int64_t> ids_;
    std::vector<std::vector<Row>> pages_; // empty until read
    Fetch fetch_;
    int64_t pos_ = -1;
};
