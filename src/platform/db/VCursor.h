#pragma once
// The result of VDataBase::SqlSelect: all records of the query, read when the query ran (later
// changes do not show), columns counted from 1, records from 1. A query answered from the word
// index knows its records (their number and order) when it runs and reads their rows a page at a
// time: the first page at once, the others when first visited, as they are by that time (a record
// deleted in between, or a database closed, reads blank). The column objects hold the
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
    // Reads the rows of the records at places [first, first + n) (an empty row for one gone).
    using Fetch = std::function<std::vector<Row>(int64_t first, size_t n)>;
    static constexpr size_t PageSize = 128;
    // A cursor over `count` records whose rows `fetch` reads, a page of PageSize at a time (the
    // first one at once).
    VCursor(std::vector<Column> columns, int64_t count, Fetch fetch);
    ~VCursor();

    int64_t RecordCount() const { return lazy_ ? count_ : int64_t(rows_.size()); }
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
    int64_t count_ = 0;
    std::vector<std::vector<Row>> pages_; // empty until read
    Fetch fetch_;
    int64_t pos_ = -1;
};
