#include "VRecordOrder.h"

#include "VBaseObject.h"
#include "VField.h"
#include "VSqlDialect.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"

#include <algorithm>

namespace {

void appendBigEndian(std::string& key, uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        key += char((v >> shift) & 0xFF);
}

// A text as its bytes with every 0 byte written 0 FF, ended by 0 01: a longer text that starts
// with a shorter one sorts after it.
void appendEscaped(std::string& key, std::string_view bytes)
{
    for (char c : bytes) {
        key += c;
        if (c == '\0')
            key += '\xFF';
    }
    key += '\0';
    key += '\x01';
}

} // namespace

VRecordOrder::VRecordOrder(const VBaseObject& table)
{
    fields_ = table.LookupOrder();
    for (VField* f : fields_) {
        const auto& all = table.Fields();
        positions_.push_back(int(std::find(all.begin(), all.end(), f) - all.begin()));
    }
    numberFirst_ = !fields_.empty() && fields_.front()->Type() != VFieldType::VarChar;
}

std::string VRecordOrder::describe() const
{
    std::string out;
    for (VField* f : fields_)
        out += f->Name().toStdString() + ",";
    return out;
}

void VRecordOrder::appendNumber(std::string& key, int64_t value)
{
    key += '\x01';
    appendBigEndian(key, uint64_t(value) ^ (uint64_t(1) << 63));
}

void VRecordOrder::appendText(std::string& key, std::string_view utf8)
{
    key += '\x01';
    appendEscaped(key, VTextFold::fold(utf8));
    appendEscaped(key, utf8);
}

void VRecordOrder::appendRecId(std::string& key, int64_t id) { appendBigEndian(key, uint64_t(id)); }

bool VRecordOrder::firstNumber(std::string_view key, int64_t& value)
{
    if (key.size() < 9 || key[0] != '\x01')
        return false;
    uint64_t v = 0;
    for (size_t k = 1; k < 9; ++k)
        v = (v << 8) | uint8_t(key[k]);
    value = int64_t(v ^ (uint64_t(1) << 63));
    return true;
}

std::string VRecordOrder::columnsSql() const
{
    std::string out;
    for (VField* f : fields_)
        out += (out.empty() ? "" : ", ") + VSqlDialect::quote(f->Name());
    return out;
}

void VRecordOrder::appendRow(std::string& key, const VSqliteStatement& row, int first) const
{
    for (size_t k = 0; k < fields_.size(); ++k) {
        const int c = first + int(k);
        if (row.columnIsNull(c))
            appendNull(key);
        else if (fields_[k]->Type() == VFieldType::VarChar)
            appendText(key, row.columnText(c));
        else
            appendNumber(key, row.columnInt(c));
    }
}
