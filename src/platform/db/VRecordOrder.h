#pragma once
// The order a table's lookups show its records in (VBaseObject::SetLookupOrder): some of its
// fields, each ascending, then the RecID. A record's key in that order is a byte string that
// compares with memcmp as the statements' ORDER BY compares the record: a blank value first; a
// number by its value; a text by its fold (VTextFold.h), then by its plain UTF-8; the RecID last,
// so that no two records have the same key. The word index keeps each segment's records in this
// order (VWordIndex.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VBaseObject;
class VField;
class VSqliteStatement;

class VRecordOrder {
public:
    VRecordOrder() = default;
    // The fields of `table`'s lookup order; none when it has none.
    explicit VRecordOrder(const VBaseObject& table);

    bool empty() const { return fields_.empty(); }
    const std::vector<VField*>& fields() const { return fields_; }
    // Each field's position among its table's fields.
    const std::vector<int>& positions() const { return positions_; }
    // Whether the first field is a number or pointer (its values come in runs in this order).
    bool numberFirst() const { return numberFirst_; }
    // The text the file keeps of the order, to see that it has not changed.
    std::string describe() const;

    // Keys are made value by value, in the order's fields, then the RecID, first in a raw form
    // that holds a text as it is (cheap to make while records are added); finished() turns it
    // into the key that compares, which holds the text's fold too.
    static void appendNull(std::string& key) { key += '\0'; }
    static void appendNumber(std::string& key, int64_t value);
    static void appendText(std::string& key, std::string_view utf8);
    static void appendRecId(std::string& key, int64_t id);
    static std::string finished(std::string_view raw);
    static void appendFinished(std::string& key, std::string_view raw);
    // The order's fields as a list of SQLite columns, and the key of a row that selected them
    // from column `first` on.
    std::string columnsSql() const;
    void appendRow(std::string& key, const VSqliteStatement& row, int first) const;
    // Finished keys, in parts.
    struct Keys {
        struct Where {
            uint32_t part, from, to;
        };
        std::vector<std::string> parts;
        std::vector<Where> where;
        size_t size() const { return where.size(); }
        std::string_view operator[](size_t k) const
        {
            const Where& w = where[k];
            return std::string_view(parts[w.part]).substr(w.from, w.to - w.from);
        }
    };
    // The keys of records as they are added, each written raw into open() and closed by endKey().
    // They are finished on a thread of their own about a megabyte of raw keys at a time while
    // more come, so that a big transaction never holds its raw keys whole, and its commit finds
    // them finished.
    class PendingKeys {
    public:
        PendingKeys();
        ~PendingKeys();
        PendingKeys(PendingKeys&&) noexcept;
        PendingKeys& operator=(PendingKeys&&) noexcept;
        std::string& open() { return open_; }
        void endKey();
        size_t size() const { return count_; }
        // Every key, finished, in the order they came; none is pending after.
        Keys finish();
        void clear();

    private:
        struct Chunk;
        struct Worker;
        std::string open_;           // the raw keys of the chunk being filled
        std::vector<uint32_t> ends_; // where each of them ends
        size_t count_ = 0;
        std::unique_ptr<Worker> worker_;
    };
    // The places of keys in key order.
    static std::vector<uint32_t> order(const Keys& keys);
    // The number at the start of a key (raw or finished) whose first field is a number; false
    // when it is blank.
    static bool firstNumber(std::string_view key, int64_t& value);

private:
    std::vector<VField*> fields_;
    std::vector<int> positions_;
    bool numberFirst_ = false;
};
