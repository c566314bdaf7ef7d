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
    key += '\x02';
    const auto n = uint32_t(utf8.size());
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key += utf8;
}

std::string VRecordOrder::finished(std::string_view raw)
{
    std::string key;
    appendFinished(key, raw);
    return key;
}

void VRecordOrder::appendFinished(std::string& key, std::string_view raw)
{
    size_t p = 0;
    // Values until the RecID's 8 bytes.
    while (raw.size() - p > 8) {
        const char tag = raw[p];
        if (tag == '\0') {
            key += '\0';
            p += 1;
        } else if (tag == '\x01') {
            key += raw.substr(p, 9);
            p += 9;
        } else {
            uint32_t n = 0;
            std::memcpy(&n, raw.data() + p + 1, sizeof n);
            const std::string_view text = raw.substr(p + 1 + sizeof n, n);
            key += '\x01';
            appendEscaped(key, VTextFold::fold(text));
            appendEscaped(key, text);
            p += 1 + sizeof n + n;
        }
    }
    key += raw.substr(p);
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

VRecordOrder::Keys VRecordOrder::finishKeys(std::string& raw, std::vector<uint32_t>& ends)
{
    // Finished side by side, each part into a buffer of its own; the raw keys then go.
    Keys out;
    const size_t count = ends.size();
    const size_t parts = VParallel::parts(count, 1 << 15);
    out.parts.resize(parts);
    out.where.resize(count);
    VParallel::run(parts, [&](size_t p) {
        std::string& buffer = out.parts[p];
        const size_t first = count * p / parts, last = count * (p + 1) / parts;
        if (last > first) // a finished key holds a text twice (folded and plain): some 1.4 times the raw one
            buffer.reserve(size_t(ends[last - 1] - (first ? ends[first - 1] : 0)) * 3 / 2);
        for (size_t k = first; k < last; ++k) {
            const uint32_t from = k ? ends[k - 1] : 0;
            const auto at = uint32_t(buffer.size());
            appendFinished(buffer, std::string_view(raw).substr(from, ends[k] - from));
            out.where[k] = {uint32_t(p), at, uint32_t(buffer.size())};
        }
    });
    std::string().swap(raw);
    std::vector<uint32_t>().swap(ends);
    return out;
}

std::vector<uint32_t> VRecordOrder::order(const Keys& keys)
{
    // Twelve bytes of each key as two numbers decide most comparisons; the whole key the rest.
    struct Item {
        uint64_t a;
        uint32_t b, at;
    };
    const size_t n = keys.size();
    const auto bytes = [](std::string_view k, size_t from, size_t count) {
        uint64_t v = 0;
        for (size_t i = from; i < from + count; ++i)
            v = (v << 8) | (i < k.size() ? uint8_t(k[i]) : 0);
        return v;
    };
    // The bytes every key starts with (one book's, say) decide nothing: the numbers start after.
    size_t shared = n ? keys[0].size() : 0;
    for (size_t k = 1; k < n && shared > 0; ++k) {
        const std::string_view x = keys[0], y = keys[k];
        size_t i = 0;
        while (i < shared && i < y.size() && x[i] == y[i])
            ++i;
        shared = i;
    }
    std::vector<Item> items(n);
    for (size_t k = 0; k < n; ++k) {
        const std::string_view x = keys[k];
        items[k] = {bytes(x, shared, 8), uint32_t(bytes(x, shared + 8, 4)), uint32_t(k)};
    }
    const auto less = [&](const Item& x, const Item& y) {
        if (x.a != y.a)
            return x.a < y.a;
        if (x.b != y.b)
            return x.b < y.b;
        return keys[x.at] < keys[y.at];
    };
    // Sorted in parts side by side, then merged at once.
    const size_t parts = VParallel::parts(n, 1 << 16);
    std::vector<size_t> head(parts), end(parts);
    for (size_t p = 0; p < parts; ++p) {
        head[p] = n * p / parts;
        end[p] = n * (p + 1) / parts;
    }
    VParallel::run(parts, [&](size_t p) { std::sort(items.begin() + long(head[p]), items.begin() + long(end[p]), less); });
    // The parts' heads in a heap, the least on top.
    std::vector<size_t> heap;
    const auto later = [&](size_t x, size_t y) { return less(items[head[y]], items[head[x]]); };
    for (size_t p = 0; p < parts; ++p)
        if (head[p] < end[p])
            heap.push_back(p);
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<uint32_t> out;
    out.reserve(n);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const size_t p = heap.back();
        out.push_back(items[head[p]++].at);
        if (head[p] < end[p])
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
    }
    return out;
}
