/*
 * Steps through a query's records and copies the current one into column objects that the cursor
 * owns. The rows are either all given at the start or fetched in pages; row() hides the
 * difference, and moveTo, which all four moves go through, reads from it. Moving rewrites the same
 * column objects, so a pointer from Field stays valid but its value changes.
 */
#include "VCursor.h"

#include "VException.h"

VCursor::VCursor(std::vector<Column> columns, int64_t count, Fetch fetch)
    : VCursor(std::move(columns), {})
{
    lazy_ = true;
    count_ = count;
    // Rounded up to whole pages: 300 records give (300 + 127) / 128 = 3 pages, the last holding
    // 44.
    pages_.resize(size_t((count + int64_t(PageSize) - 1) / int64_t(PageSize)));
    fetch_ = std::move(fetch);
    // This must come after lazy_, count_, pages_ and fetch_ are set, since row() uses them all.
    // SqlSelect lends its open connection for this one fetch and withdraws it when the constructor
    // returns.
    if (!pages_.empty())
        row(0); // the first page at once, as the query's moment has it
}

const VCursor::Row& VCursor::row(int64_t index)
{
    if (!lazy_)
        return rows_[size_t(index)];
    std::vector<Row>& page = pages_[size_t(index) / PageSize];
    // Example with 300 records: index 200 lies in page 1, which starts at 128 and has min(172,
    // 128) = 128 rows; the row is at place 72 in it.
    if (page.empty()) {
        const int64_t from = index / int64_t(PageSize) * int64_t(PageSize);
        const size_t n = size_t(std::min<int64_t>(count_ - from, int64_t(PageSize)));
        page = fetch_(from, n);
        // A fetch that returns too few rows is filled up with empty ones. So the index below stays
        // in range, and the page no longer counts as unread.
        page.resize(n);
    }
    return page[size_t(index) % PageSize];
}

VCursor::VCursor(std::vector<Column> columns, std::vector<Row> rows) : rows_(std::move(rows))
{
    for (const Column& c : columns) {
        switch (c.type) {
        case VFieldType::VarChar:
            // The column objects belong to no table; they only carry values.
            fields_.push_back(std::make_unique<VVarChar>(nullptr, c.name, 0, QString()));
            break;
        case VFieldType::DateTime:
            fields_.push_back(std::make_unique<VDateTime>(nullptr, c.name));
            break;
        case VFieldType::ULong:
        case VFieldType::ObjectPtr:
            fields_.push_back(std::make_unique<VULong>(nullptr, c.name));
            break;
        }
    }
}

VCursor::~VCursor() = default;

bool VCursor::moveTo(int64_t index)
{
    if (index < 0 || index >= RecordCount()) {
        // Parked just outside the records, so that one step back from the end reaches the last
        // record and one step forward from the start the first.
        pos_ = index < 0 ? -1 : RecordCount();
        for (auto& f : fields_)
            f->SetBlank();
        return false;
    }
    pos_ = index;
    const Row& r = row(index);
    for (size_t i = 0; i < fields_.size(); ++i) {
        VField* f = fields_[i].get();
        // An empty row, as for a record deleted meanwhile, gives nulls and so blanks each column.
        const QVariant v = i < r.size() ? r[i] : QVariant();
        if (v.isNull()) {
            f->SetBlank();
        } else if (f->Type() == VFieldType::ULong) {
            static_cast<VULong*>(f)->setValue(uint32_t(v.toLongLong()));
        } else {
            f->SetString(v.toString());
        }
    }
    return true;
}

bool VCursor::FirstRecord() { return moveTo(0); }
bool VCursor::NextRecord() { return moveTo(pos_ + 1); }
// Before the first record it stays at -1 instead of counting further down.
bool VCursor::PrevRecord() { return moveTo(pos_ < 0 ? -1 : pos_ - 1); }
bool VCursor::LastRecord() { return moveTo(RecordCount() - 1); }

VField* VCursor::Field(int column) const
{
    if (column < 1 || column > FieldCount())
        throw OutOfBoundsException(
            QStringLiteral("Cursor column %1 of %2").arg(column).arg(FieldCount()));
    return fields_[size_t(column - 1)].get();
}

namespace {
template <class T>
T* typed(VField* f, const char* kind)
{
    // Object pointer columns pass as numbers too, since the constructor makes a VULong for them.
    if (auto* t = dynamic_cast<T*>(f))
        return t;
    throw TypeMismatchException(
        QStringLiteral("Cursor column %1 is not a %2 column").arg(f->Name(), QLatin1String(kind)));
}
} // namespace

VULong* VCursor::ULongField(int column) const { return typed<VULong>(Field(column), "number"); }
VVarChar* VCursor::VarCharField(int column) const
{
    return typed<VVarChar>(Field(column), "text");
}
VDateTime* VCursor::DateTimeField(int column) const
{
    return typed<VDateTime>(Field(column), "date-time");
}
