// The preferences file's reader and writer on any bytes. Oracles: the file the writer leaves
// is read back by a strict reading of the format of its own (the index at the end, sections that
// tile the file, entries that fill their section exactly, known tags, no key twice); every value
// in it is the value the store held; and writing the store read back from it gives the same
// bytes again.
#include "FuzzSupport.h"

#include "common/TestSupport.h"
#include "core/QuorvelPrefs.h"
#include "platform/Exceptions.h"

#include <QtEndian>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Swaps the two halves of every byte, so 0x41 becomes 0x14. The swap is its own inverse.
QByteArray unscramble(QByteArray b)
{
    for (char& c : b)
        c = char(quint8((quint8(c) << 4) | (quint8(c) >> 4)));
    return b;
}

struct Entry {
    quint8 tag;
    // The raw bytes after the tag, with the length or bound still in front for tags 8 and 20.
    QByteArray value;
};

// The entries of section "684" of a file the writer made; any deviation from the format aborts.
std::map<QString, Entry> strictSection(const QByteArray& file)
{
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype n = file.size();
    fuzz::check(n >= 8, "the written file is shorter than a section and an index record");
    // Each index record is a length byte, a name and the big-endian end of its section. The last
    // section ends where the index begins, so the file's final four bytes, the last record's end,
    // also give the index start.
    const qint64 indexStart = qFromBigEndian<qint32>(p + n - 4);
    // The smallest section takes 3 bytes (key length 0, tag, one-byte value) and the smallest
    // index record 5, which gives both limits here and the 8 above.
    fuzz::check(indexStart >= 3 && indexStart <= n - 5, "the index start is out of range");
    qint64 at = indexStart, previous = 0, start = -1, end = -1;
    while (at < n) {
        const int length = p[at];
        fuzz::check(at + 1 + length + 4 <= n, "an index record runs past the end");
        const QString name = QString::fromUtf8(unscramble(file.mid(at + 1, length)));
        const qint64 recordEnd = qFromBigEndian<qint32>(p + at + 1 + length);
        fuzz::check(recordEnd > previous, "an index record of an empty or backward section");
        // Records hold only ends, so a section starts where the one before it ended. The first
        // match wins.
        if (start < 0 && name.compare(QStringLiteral("684"), Qt::CaseInsensitive) == 0) {
            start = previous;
            end = recordEnd;
        }
        previous = recordEnd;
        at += 1 + length + 4;
    }
    fuzz::check(previous == indexStart, "the sections do not end where the index begins");
    fuzz::check(start >= 0, "the store's section is missing");

    std::map<QString, Entry> entries;
    at = start;
    while (at < end) {
        const int keyLength = p[at];
        // The last 1 is the tag, which is read before the next check.
        fuzz::check(at + 1 + keyLength + 1 <= end, "a key runs past its section");
        const QString key = QString::fromUtf8(unscramble(file.mid(at + 1, keyLength)));
        at += 1 + keyLength;
        const quint8 tag = p[at++];
        qint64 size = 0;
        switch (tag) {
        case 2:
            size = 4;
            break;
        case 5:
        case 7:
            size = 8;
            break;
        case 11:
            size = 1;
            break;
        case 8:
            fuzz::check(at + 2 <= end, "a text length runs past its section");
            // The size counts the two length bytes: length 3 gives 5, and a negative length falls
            // below 2.
            size = 2 + qFromBigEndian<qint16>(p + at);
            fuzz::check(size >= 2, "a negative text length");
            break;
        case 20:
            fuzz::check(at + 4 <= end, "an array bound runs past its section");
            // The bound is the last index, not the count: 2 gives 4 + 4 * 3 = 16 bytes, and -1 an
            // empty array of 4. Widening to 64 bits first keeps a huge bound from overflowing.
            size = 4 + 4 * (qint64(qFromBigEndian<qint32>(p + at)) + 1);
            fuzz::check(size >= 4, "an array bound below -1");
            break;
        default:
            fuzz::violated(QStringLiteral("unknown tag %1 written").arg(tag));
        }
        fuzz::check(at + size <= end, "a value runs past its section");
        // emplace refuses a key already present; keys that differ only in case count as different.
        fuzz::check(entries.emplace(key, Entry{tag, file.mid(at, size)}).second, "a key written twice");
        at += size;
    }
    fuzz::check(at == end, "the entries do not fill their section");
    return entries;
}

// Compares doubles and dates by their bits, so a NaN equals the same NaN and 0.0 differs from
// -0.0.
bool same(const PrefsValue& a, const PrefsValue& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case PrefsValue::Type::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case PrefsValue::Type::Date: {
        const double x = a.toDate()->totalSeconds(), y = b.toDate()->totalSeconds();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case PrefsValue::Type::IntArray:
        return a.toIntArray()->arr == b.toIntArray()->arr;
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FolderItem file(fuzz::folder() + "/Preferences");
    const QByteArray input = fuzz::bytes(data, size);
    testsupport::writeFile(file.path(), input);

    std::unique_ptr<QuorvelPrefs> store;
    try {
        store = std::make_unique<QuorvelPrefs>(file, "684");
    } catch (const UnsupportedFormatException&) {
        // Refused: a new store is written over it.
        file.deleteItem();
        store = std::make_unique<QuorvelPrefs>(file, "684");
        // The refused bytes go back on disk, so the write below has to replace a file this store
        // did not read.
        testsupport::writeFile(file.path(), input);
    }
    const QString added = QStringLiteral("FuzzAdded");
    // Gives the section at least one entry, since strictSection rejects a file without it.
    store->setValue(added, qint32(7));
    store->writeToFile();
    const QByteArray written = testsupport::readFile(file.path());

    const std::map<QString, Entry> entries = strictSection(written);
    fuzz::check(entries.count(added) == 1, "the value set before the write is missing");
    // Reads the file just written, so it must be made after writeToFile.
    QuorvelPrefs back(file, "684");
    for (const auto& [key, entry] : entries) {
        if (!same(back.getVariantValue(key), store->getVariantValue(key)))
            fuzz::violated("the value of \"" + key + "\" did not come back");
    }

    back.writeToFile();
    fuzz::check(testsupport::readFile(file.path()) == written, "writing what was read back changed the file");
    return 0;
}
