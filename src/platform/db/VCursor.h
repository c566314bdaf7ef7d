#pragma once
// The result of VDataBase::SqlSelect: all records of the query, read when the query ran (later
// changes do not show), columns counted from 1, records from 1. The column objects hold the
// current record's values; a column's kind follows what it selects: text fields give VVarChar,
// date-time fields VDateTime, RecID, object pointers and COUNT(*) give VULong.

#include "VDateTime.h"
#include "VULong.h"
#include "VVarChar.h"

#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class VCursor {
public:
    struct Column {
        VFieldType type;
        QString name;
    };
    VCursor(std::vector<Column> columns, std::vector<std::vector<QVariant>> rows);
    ~VCursor();

    int64_t RecordCount() const { return int64_t(rows_.size()); }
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

    std::vector<std::unique_ptr<VField>> fields_;
    std::vector<std::vector<QVariant>> rows_;
    int64_t pos_ = -1;
};
