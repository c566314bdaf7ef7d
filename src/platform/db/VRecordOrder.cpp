#include "VRecordOrder.h"

#include "VBaseObject.h"
#include "VField.h"
#include "VSqlDialect.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"

#include "VBatchWorker.h"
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

namespace {

// Raw keys are handed to the worker in chunks of this size; at most this many wait for it.
constexpr size_t RawChunkBytes = 1 << 20;
constexpr size_t MaxQueuedChunks = 4;

// Finishes the raw keys of a chunk (key k ending at ends[k]) into a part of its own of `keys`.
void finishChunk(const std::string& raw, const std::vector<uint32_t>& ends, VRecordOrder::Keys& keys)
{
    if (ends.empty())
        return;
    const auto part = uint32_t(keys.parts.size());
    std::string& buffer = keys.parts.emplace_back();
    // a finished key holds a text twice (folded and plain): some 1.4 times the raw one
    buffer.reserve(raw.size() * 3 / 2);
    uint32_t from = 0;
    for (const uint32_t end : ends) {
        const auto at = uint32_t(buffer.size());
        VRecordOrder::appendFinished(buffer, std::string_view(raw).substr(from, end - from));
        keys.where.push_back({part, at, uint32_t(buffer.size())});
        from = end;
    }
}

} // namespace

struct VRecordOrder::PendingKeys::Chunk {
    std::string raw;
    std::vector<uint32_t> ends;
    void clear()
    {
        raw.clear();
        ends.clear();
    }
};

struct VRecordOrder::PendingKeys::Worker {
    Keys finished; // only the thread touches it while it runs
    VBatchWorker<Chunk> chunks{[this](Chunk& c) { finishChunk(c.raw, c.ends, finished); }, MaxQueuedChunks};
};

VRecordOrder::PendingKeys::PendingKeys() = default;
VRecordOrder::PendingKeys::~PendingKeys() = default;
VRecordOrder::PendingKeys::PendingKeys(PendingKeys&&) noexcept = default;
VRecordOrder::PendingKeys& VRecordOrder::PendingKeys::operator=(PendingKeys&&) noexcept = default;

void VRecordOrder::PendingKeys::endKey()
{
    ends_.push_back(uint32_t(open_.size()));
    ++count_;
    if (open_.size() < RawChunkBytes)
        return;
    if (!worker_)
        worker_ = std::make_unique<Worker>();
    Chunk chunk{std::move(open_), std::move(ends_)};
    worker_->chunks.hand(chunk);
    open_ = std::move(chunk.raw);
    ends_ = std::move(chunk.ends);
    if (open_.capacity() < RawChunkBytes) // a fresh chunk, not one the worker was done with
        open_.reserve(RawChunkBytes + RawChunkBytes / 8);
}

VRecordOrder::Keys VRecordOrder::PendingKeys::finish()
{
    Keys keys;
    if (worker_) {
        worker_->chunks.drain();
        keys = std::move(worker_->finished);
        worker_->finished = Keys();
    }
    finishChunk(open_, ends_, keys);
    std::string().swap(open_);
    std::vector<uint32_t>().swap(ends_);
    count_ = 0;
    return keys;
}

void VRecordOrder::PendingKeys::clear()
{
    if (worker_) {
        worker_->chunks.drop();
        worker_->finished = Keys();
    }
    std::string().swap(open_);
    std::vector<uint32_t>().swap(ends_);
    count_ = 0;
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
    // Sorted in parts side by side, then merged side by side: the output is cut into pieces at
    // keys drawn from the sorted parts, and each piece merges the stretch of every part that falls
    // into it.
    const size_t parts = VParallel::parts(n, 1 << 14);
    std::vector<size_t> begin(parts + 1);
    for (size_t p = 0; p <= parts; ++p)
        begin[p] = n * p / parts;
    VParallel::run(parts, [&](size_t p) {
        std::sort(items.begin() + long(begin[p]), items.begin() + long(begin[p + 1]), less);
    });
    std::vector<uint32_t> out(n);
    if (parts == 1) {
        for (size_t k = 0; k < n; ++k)
            out[k] = items[k].at;
        return out;
    }
    // Evenly spaced samples of every part, sorted; every parts-th of them ends a piece.
    constexpr size_t SamplesPerPart = 64;
    std::vector<Item> samples;
    for (size_t p = 0; p < parts; ++p)
        for (size_t s = 0; s < SamplesPerPart; ++s)
            samples.push_back(items[begin[p] + (begin[p + 1] - begin[p]) * s / SamplesPerPart]);
    std::sort(samples.begin(), samples.end(), less);
    // cut[t][p]: where piece t starts in part p (the first item not less than the piece's first
    // key); the keys are unique, so each item falls into one piece.
    std::vector<std::vector<size_t>> cut(parts + 1, std::vector<size_t>(parts));
    for (size_t p = 0; p < parts; ++p) {
        cut[0][p] = begin[p];
        cut[parts][p] = begin[p + 1];
    }
    for (size_t t = 1; t < parts; ++t) {
        const Item& first = samples[t * samples.size() / parts];
        for (size_t p = 0; p < parts; ++p)
            cut[t][p] = size_t(std::lower_bound(items.begin() + long(std::max(begin[p], cut[t - 1][p])),
                                                items.begin() + long(begin[p + 1]), first, less) -
                               items.begin());
    }
    VParallel::run(parts, [&](size_t t) {
        size_t at = 0;
        for (size_t p = 0; p < parts; ++p)
            at += cut[t][p] - begin[p];
        // The stretches' heads in a heap, the least on top.
        std::vector<size_t> head(cut[t]), heap;
        const std::vector<size_t>& end = cut[t + 1];
        const auto later = [&](size_t x, size_t y) { return less(items[head[y]], items[head[x]]); };
        for (size_t p = 0; p < parts; ++p)
            if (head[p] < end[p])
                heap.push_back(p);
        std::make_heap(heap.begin(), heap.end(), later);
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const size_t p = heap.back();
            out[at++] = items[head[p]++].at;
            if (head[p] < end[p])
                std::push_heap(heap.begin(), heap.end(), later);
            else
                heap.pop_back();
        }
    });
    return out;
}
