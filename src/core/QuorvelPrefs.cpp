/*
 * Loads one section of the preferences file into the map read_, answers the getters from that map
 * and writes it back as a whole section. The setters touch only the map and set changed_; the
 * destructor calls writeToFile if that flag is still set. readFromFile and writeEntry mirror each
 * other, so a change to the form of an entry has to be made in both. Text passes through toFile on
 * its way out and fromFile on its way in.
 */
#include "QuorvelPrefs.h"

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/Seams.h"
#include "platform/Thread.h"

#include <algorithm>
#include <vector>

namespace {

// These numbers stand in existing files, so a changed one would make stored values unreadable or
// read as another type.
enum Tag : quint8 { TagInteger = 2, TagDouble = 5, TagDate = 7, TagString = 8, TagBoolean = 11, TagIntArray = 20 };

// One record of a file's index: the name as it stands in the file (transformed), the name as
// text, and the end offset of its section.
struct IndexRecord {
    QByteArray fileName;
    QString name;
    qint64 end;
};

constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kMaxTextBytes = 32767;

QByteArray lengthPrefixed(const QByteArray& bytes)
{
    // The length goes into one byte, where 256 would wrap to 0 and shift everything read after it.
    // writeEntry checks its keys beforehand, so in practice this raises for a section name.
    if (bytes.size() > kMaxNameBytes)
        throw OutOfBoundsException(QString("a name of %1 bytes does not fit the preferences file").arg(bytes.size()));
    return char(quint8(bytes.size())) + bytes;
}

// Appends the bytes from start up to, but not including, end at the current position of the
// target. Blocks of 1 MiB bound the memory used: 2.5 MiB goes over as 1, 1 and 0.5. An empty range
// writes nothing.
void copyBytes(BinaryStream& from, qint64 start, qint64 end, BinaryStream& to)
{
    constexpr qint64 kBlock = 1 << 20;
    from.setPosition(start);
    for (qint64 at = start; at < end; at += kBlock)
        to.write(from.read(std::min(kBlock, end - at)));
}

} // namespace

QuorvelPrefs::QuorvelPrefs(const FolderItem& file, const QString& version) : version_(version), file_(file)
{
    // A write killed between its new file and the rename leaves that new file behind.
    file_.parent().deleteTemporaryFiles(temporaryPrefix());
    read_ = readFromFile(version_);
}

QString QuorvelPrefs::temporaryPrefix() const
{
    return "." + file_.name();
}

QuorvelPrefs::QuorvelPrefs(const FolderItem& file, const QString& version, const QString& oldVersion)
    : QuorvelPrefs(file, version)
{
    // The old section is read only when the current one gave nothing, so existing settings are not
    // overwritten by older ones. writeToFile then adds the new section and carries the old one
    // over. If that write raises, the exception leaves the constructor, and the destructor does
    // not try again because changed_ is still false.
    if (!isEmpty())
        return;
    read_ = readFromFile(oldVersion);
    if (!isEmpty())
        writeToFile();
}

QuorvelPrefs::~QuorvelPrefs()
{
    if (!changed_)
        return;
    try {
        writeToFile();
    } catch (...) {
        // A destructor cannot report; the old file stays as it was.
    }
}

// Swapping the halves twice restores the byte, so the same method serves both directions: 0x41
// becomes 0x14, and 0x14 becomes 0x41.
QByteArray QuorvelPrefs::scrambleKey(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes.at(i));
        // The shift is done in int, so 0x41 << 4 is 0x410; the cast to quint8 drops the upper
        // digit.
        out[i] = char(quint8((b << 4) | (b >> 4)));
    }
    return out;
}

QByteArray QuorvelPrefs::toFile(const QString& text) const
{
    return scrambleKey(platform::encode(text, defaultEncoding_));
}

QString QuorvelPrefs::fromFile(const QByteArray& bytes) const
{
    return platform::decode(scrambleKey(bytes), defaultEncoding_);
}

QMap<QString, PrefsValue> QuorvelPrefs::readFromFile(const QString& section) const
{
    std::unique_ptr<BinaryStream> in;
    try {
        if (!file_.exists() || file_.isFolder())
            return {};
        in = BinaryStream::open(file_);
    } catch (const IOException&) {
        return {};
    }
    try {
        const qint64 length = in->length();
        if (length < 4)
            return {}; // no index start to read: nothing stored
        // The last index record ends with the end offset of the last section, which is also where
        // the index begins, so these 4 bytes serve as both.
        in->setPosition(length - 4);
        const qint32 indexStart = in->readInt32();
        if (indexStart < 3 || indexStart > length - 5)
            throw UnsupportedFormatException(
                QString("index start %1 outside the %2-byte preferences file").arg(indexStart).arg(length));

        in->setPosition(indexStart);
        qint64 start = 0, end = 0;
        bool found = false;
        while (!found && !in->eof()) {
            // A record holds only an end offset; a section starts where the one before it ends,
            // the first at 0. With the ends 40, 100 and 130 the second section covers the bytes 40
            // to 99.
            start = end;
            const QString name = fromFile(in->read(in->readUInt8()));
            end = in->readInt32();
            platform::yield();
            found = name.compare(section, Qt::CaseInsensitive) == 0;
        }
        if (!found)
            return {};

        QMap<QString, PrefsValue> values;
        in->setPosition(start);
        // Reads one entry before it tests the end, which relies on empty sections having no index
        // record. A key that occurs twice keeps its last value.
        do {
            const QString key = fromFile(in->read(in->readUInt8()));
            const quint8 tag = in->readUInt8();
            switch (tag) {
            case TagInteger:
                values.insert(key, PrefsValue(in->readInt32()));
                break;
            case TagDouble:
                values.insert(key, PrefsValue(in->readDouble()));
                break;
            case TagDate:
                values.insert(key, PrefsValue(std::make_shared<Date>(Date::fromTotalSeconds(in->readDouble()))));
                break;
            case TagString:
                values.insert(key, PrefsValue(fromFile(in->read(in->readInt16()))));
                break;
            case TagBoolean:
                values.insert(key, PrefsValue(in->readUInt8() != 0));
                break;
            case TagIntArray: {
                auto array = std::make_shared<PrefsIntArray>();
                array->read(*in);
                values.insert(key, PrefsValue(array));
                break;
            }
            default:
                // The length of an unknown value is not known either, so the next entry cannot be
                // found and reading cannot go on.
                throw UnsupportedFormatException(QString("unknown type tag %1 in the preferences file").arg(tag));
            }
            platform::yield();
        } while (in->position() < end);
        return values;
    } catch (const UnsupportedFormatException&) {
        // Caught ahead of the general handler, which would otherwise turn a foreign file into an
        // empty store.
        throw;
    } catch (...) {
        return {}; // a file that breaks off or does not add up: nothing of it is kept
    }
}

// Builds the new file in order: the sections before this one, this store's entries, the sections
// after it, then a new index. For example, with the ends 40, 100 and 130 and the second section
// growing from 60 to 75 bytes, newEnd is 115 and shift is 15. The old bytes 100 to 129 land at
// 115, the ends become 40, 115 and 145, and the index starts at 145.
void QuorvelPrefs::writeToFile()
{
    // The index of the existing file. A file whose index cannot be read, or whose end offsets
    // do not rise within the sections, is taken as no file: only this store's section is written.
    std::unique_ptr<BinaryStream> in;
    std::vector<IndexRecord> records;
    try {
        if (file_.exists() && !file_.isFolder()) {
            in = BinaryStream::open(file_);
            const qint64 length = in->length();
            in->setPosition(length - 4);
            const qint32 indexStart = in->readInt32();
            if (indexStart < 3 || indexStart > length - 5)
                throw UnsupportedFormatException("no index");
            in->setPosition(indexStart);
            qint64 previous = 0;
            while (!in->eof()) {
                IndexRecord r;
                r.fileName = in->read(in->readUInt8());
                r.name = fromFile(r.fileName);
                r.end = in->readInt32();
                // An end equal to the previous one is accepted as an empty section; its record is
                // dropped when the index is written.
                if (r.end < previous || r.end > indexStart)
                    throw UnsupportedFormatException("bad index");
                previous = r.end;
                records.push_back(std::move(r));
                platform::yield();
            }
        }
    } catch (...) {
        // With in null, the copying steps below are skipped, so no bytes are taken from a file
        // whose index was refused.
        in.reset();
        records.clear();
    }

    // Kept as a position rather than an iterator, since the push_back below may move the records.
    auto p = std::find_if(records.begin(), records.end(), [&](const IndexRecord& r) {
        return r.name.compare(version_, Qt::CaseInsensitive) == 0;
    }) - records.begin();
    if (p == qsizetype(records.size()))
        records.push_back({toFile(version_), version_, 0}); // a new section goes after all others
    // The old offsets are taken here, before records is changed, because they address the old
    // file.
    const qint64 sectionStart = p > 0 ? records[p - 1].end : 0;
    const qint64 oldEnd = records[p].end;
    const qint64 oldLastEnd = records.back().end;

    const FolderItem temp = file_.parent().createTemporaryFile(temporaryPrefix());
    try {
        auto out = BinaryStream::open(temp, true);
        if (in && sectionStart > 0)
            copyBytes(*in, 0, sectionStart, *out);

        for (auto it = read_.cbegin(); it != read_.cend(); ++it) {
            writeEntry(*out, it.key(), it.value());
            platform::yield();
        }

        const qint64 newEnd = out->position();
        const qint64 shift = newEnd - oldEnd;
        // A section already in the file keeps its name as written there, even if version_ differs
        // in case; only its end changes.
        records[p].end = newEnd;
        if (in && p + 1 < qsizetype(records.size())) {
            copyBytes(*in, oldEnd, oldLastEnd, *out);
            for (std::size_t j = p + 1; j < records.size(); ++j)
                records[j].end += shift;
        }

        qint64 previous = 0;
        for (const IndexRecord& r : records) {
            if (r.end != previous) { // a record of an empty section is left out
                out->write(lengthPrefixed(r.fileName));
                out->writeInt32(qint32(r.end));
            }
            previous = r.end;
            platform::yield();
        }
        // The new file is complete and closed, and the old one released, before the rename puts
        // one in place of the other.
        out->flush();
        out->close();
        in.reset();
        // One rename(2) replaces the old file, locked or not; the new file is not locked.
        temp.moveTo(file_, true);
    } catch (...) {
        // A failure to delete the new file is swallowed, so the caller gets the exception that
        // stopped the write.
        try {
            temp.deleteItem();
        } catch (...) {
        }
        throw;
    }
    // Reached only after the rename; after a failed write the flag keeps its value, so pending
    // changes are tried again by the destructor.
    changed_ = false;
}

// Encodes and checks the key and the text before the first byte goes out, so a value that is left
// out leaves no half entry in the section.
void QuorvelPrefs::writeEntry(BinaryStream& out, const QString& key, const PrefsValue& value) const
{
    if (value.type() == PrefsValue::Type::None)
        return;
    // A key or a text that the format cannot hold is left out, and said so; the rest is written.
    const QByteArray name = toFile(key);
    // The limit counts encoded bytes, not characters: 128 times "é" is 256 bytes in UTF-8 and does
    // not fit.
    if (name.size() > kMaxNameBytes) {
        platform::console(QString("The preference \"%1\" is not saved: its name takes %2 bytes, more "
                                  "than the preferences file holds (%3).")
                              .arg(key)
                              .arg(name.size())
                              .arg(kMaxNameBytes));
        return;
    }
    QByteArray text;
    if (value.type() == PrefsValue::Type::String) {
        text = toFile(value.toString());
        if (text.size() > kMaxTextBytes) {
            platform::console(QString("The preference \"%1\" is not saved: its text takes %2 bytes, more "
                                      "than the preferences file holds (%3).")
                                  .arg(key)
                                  .arg(text.size())
                                  .arg(kMaxTextBytes));
            return;
        }
    }
    out.write(lengthPrefixed(name));
    switch (value.type()) {
    case PrefsValue::Type::Integer:
        out.writeUInt8(TagInteger);
        out.writeInt32(value.toInteger());
        break;
    case PrefsValue::Type::Double:
        out.writeUInt8(TagDouble);
        out.writeDouble(value.toDouble());
        break;
    case PrefsValue::Type::Date:
        out.writeUInt8(TagDate);
        // The pointer is not null here, because PrefsValue takes the type Date only from a real
        // object.
        out.writeDouble(value.toDate()->totalSeconds());
        break;
    case PrefsValue::Type::String:
        out.writeUInt8(TagString);
        // The cast keeps the value, as texts over 32767 bytes have been turned away above.
        out.writeInt16(qint16(text.size()));
        out.write(text);
        break;
    case PrefsValue::Type::Boolean:
        out.writeUInt8(TagBoolean);
        out.writeUInt8(value.toBoolean() ? 1 : 0);
        break;
    case PrefsValue::Type::IntArray:
        out.writeUInt8(TagIntArray);
        value.toIntArray()->write(out);
        break;
    case PrefsValue::Type::None:
        break;
    }
}

qint32 QuorvelPrefs::getIntValue(const QString& key) const
{
    // QMap::value gives a default PrefsValue for a missing key; its type None converts to 0. The
    // getters for text, Boolean and Double rest on the same rule.
    return read_.value(key).toInteger();
}

QString QuorvelPrefs::getStrValue(const QString& key) const
{
    return read_.value(key).toString();
}

bool QuorvelPrefs::getBoolValue(const QString& key) const
{
    return read_.value(key).toBoolean();
}

double QuorvelPrefs::getDblValue(const QString& key) const
{
    return read_.value(key).toDouble();
}

std::shared_ptr<PrefsIntArray> QuorvelPrefs::getIntArrValue(const QString& key) const
{
    auto array = read_.value(key).toIntArray();
    // Changing the returned array does not set changed_, so a caller that edits it must call
    // setValue for the destructor to save it. The same holds for getDateValue.
    return array ? array : std::make_shared<PrefsIntArray>();
}

std::shared_ptr<Date> QuorvelPrefs::getDateValue(const QString& key) const
{
    auto date = read_.value(key).toDate();
    return date ? date : std::make_shared<Date>();
}

PrefsValue QuorvelPrefs::getVariantValue(const QString& key) const
{
    // Looks the key up with constFind because value() would give None for a missing key as well as
    // for a stored None.
    const auto it = read_.constFind(key);
    return it == read_.cend() ? PrefsValue(QString("")) : it.value();
}

void QuorvelPrefs::setValue(const QString& key, const PrefsValue& value)
{
    // A value of type None stays in the map, and counts for isEmpty, but writeEntry does not put
    // it in the file.
    read_.insert(key, value);
    changed_ = true;
}

void QuorvelPrefs::removeValue(const QString& key)
{
    read_.remove(key);
    changed_ = true;
}

void QuorvelPrefs::removeAllValues()
{
    // The next write then leaves this section out of the index, while the other sections stay.
    read_.clear();
    changed_ = true;
}
