#include "VRecordOrder.h"

#include "VBaseObject.h"
#include "VField.h"
#include "VSqlDialect.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"

#include "VParallel.h"

#include <algorithm>
#include <cstring>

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

std::vector<uint32_t> VRecordOrder::sorted(std::string_view keys, const std::vector<uint32_t>& ends)
{
    // Each key's first 16 bytes as two numbers decide most comparisons; the whole key the rest.
    struct Item {
        uint64_t a, b;
        uint32_t at;
    };
    const size_t n = ends.size();
    const auto key = [&](uint32_t k) {
        const uint32_t from = k ? ends[k - 1] : 0;
        return keys.substr(from, ends[k] - from);
    };
    const auto word = [](std::string_view k, size_t from) {
        unsigned char b[8] = {};
        if (from < k.size())
            std::memcpy(b, k.data() + from, std::min<size_t>(8, k.size() - from));
        uint64_t v = 0;
        for (unsigned char c : b)
            v = (v << 8) | c;
        return v;
    };
    std::vector<Item> items(n);
    for (size_t k = 0; k < n; ++k) {
        const std::string_view x = key(uint32_t(k));
        items[k] = {word(x, 0), word(x, 8), uint32_t(k)};
    }
    const auto less = [&](const Item& x, const Item& y) {
        if (x.a != y.a)
            return x.a < y.a;
        if (x.b != y.b)
            return x.b < y.b;
        return key(x.at) < key(y.at);
    };
    // Sorted in parts side by side, then merged pairwise.
    const size_t parts = VParallel::parts(n, 1 << 16);
    std::vector<size_t> bounds;
    for (size_t p = 0; p <= parts; ++p)
        bounds.push_back(n * p / parts);
    VParallel::run(parts, [&](size_t p) { std::sort(items.begin() + long(bounds[p]), items.begin() + long(bounds[p + 1]), less); });
    while (bounds.size() > 2) {
        std::vector<size_t> next;
        const size_t merges = (bounds.size() - 1) / 2;
        VParallel::run(merges, [&](size_t m) {
            std::inplace_merge(items.begin() + long(bounds[2 * m]), items.begin() + long(bounds[2 * m + 1]),
                               items.begin() + long(bounds[2 * m + 2]), less);
        });
        for (size_t m = 0; m < merges; ++m)
            next.push_back(bounds[2 * m]);
        if ((bounds.size() - 1) % 2)
            next.push_back(bounds[bounds.size() - 2]);
        next.push_back(bounds.back());
        bounds.swap(next);
    }
    std::vector<uint32_t> out(n);
    for (size_t k = 0; k < n; ++k)
        out[k] = items[k].at;
    return out;
}
