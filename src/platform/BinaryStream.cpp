/*
 * Moves big-endian numbers and raw bytes to and from a device the stream owns. The typed calls end
 * in readExactly or writeExactly, which turn a short transfer into an IOException. Outside the
 * constructor and close, the device is reached through device(), so using a closed stream raises
 * an exception instead of following a null pointer.
 */
#include "BinaryStream.h"

#include "Exceptions.h"
#include "FolderItem.h"

#include <QFile>
#include <QtEndian>
#include <bit>
#include <unistd.h>

namespace {

std::unique_ptr<QIODevice> openFile(const FolderItem& file, QIODevice::OpenMode mode)
{
    auto f = std::make_unique<QFile>(file.path());
    if (file.isNull() || file.isFolder() || !f->open(mode))
        throw IOException("cannot open " + file.path());
    return f;
}

} // namespace

std::unique_ptr<BinaryStream> BinaryStream::open(const FolderItem& file, bool writeable)
{
    // QFile creates a missing file when opened ReadWrite, so without this test a writeable open
    // would make an empty file instead of failing.
    if (!file.exists())
        throw IOException("no such file " + file.path());
    return std::make_unique<BinaryStream>(openFile(file, writeable ? QIODevice::ReadWrite : QIODevice::ReadOnly));
}

std::unique_ptr<BinaryStream> BinaryStream::create(const FolderItem& file)
{
    return std::make_unique<BinaryStream>(openFile(file, QIODevice::ReadWrite | QIODevice::Truncate));
}

BinaryStream::BinaryStream(std::unique_ptr<QIODevice> device) : device_(std::move(device))
{
    if (!device_ || !device_->isOpen())
        throw IOException("stream on a device that is not open");
}

BinaryStream::~BinaryStream() = default;

QIODevice& BinaryStream::device() const
{
    if (!device_)
        throw IOException("stream is closed");
    return *device_;
}

qint64 BinaryStream::position() const { return device().pos(); }
qint64 BinaryStream::length() const { return device().size(); }
bool BinaryStream::eof() const { return position() >= length(); }

void BinaryStream::setPosition(qint64 position)
{
    // The end itself is allowed: with length 10, position 10 is valid, and a write there appends.
    if (position < 0 || position > length())
        throw OutOfBoundsException(QString("stream position %1 outside 0 to %2").arg(position).arg(length()));
    if (!device().seek(position))
        throw IOException("cannot seek");
}

void BinaryStream::checkRead(qint64 count) const
{
    const qint64 start = position();
    // Comparing with the bytes left avoids the overflow that start + count could hit. With length
    // 10 and position 8, a count of 2 passes and 3 raises.
    if (count < 0 || count > length() - start)
        throw IOException(QString("read of %1 bytes at %2 passes the end (%3)").arg(count).arg(start).arg(length()));
}

void BinaryStream::readExactly(char* into, qint64 count)
{
    checkRead(count);
    const qint64 start = position();
    if (count > 0 && device().read(into, count) != count) {
        // A short read may have moved the position, so it goes back before the throw.
        device().seek(start);
        throw IOException("read failed");
    }
}

void BinaryStream::writeExactly(const char* from, qint64 count)
{
    // A failed write, unlike a failed read, does not restore the position.
    if (count > 0 && device().write(from, count) != count)
        throw IOException("write failed: " + device().errorString());
}

QByteArray BinaryStream::read(qint64 count)
{
    // Checked before the allocation, so a negative or oversized count never sizes the array.
    checkRead(count);
    QByteArray bytes(count, Qt::Uninitialized);
    readExactly(bytes.data(), count);
    return bytes;
}

// The first byte is the highest: bytes 01 02 read by readInt16 give 258.
#define QUORVEL_READ(Name, Type)                \
    Type BinaryStream::Name()                   \
    {                                           \
        char b[sizeof(Type)];                   \
        readExactly(b, sizeof b);               \
        return qFromBigEndian<Type>(b);         \
    }
#define QUORVEL_WRITE(Name, Type)               \
    void BinaryStream::Name(Type v)             \
    {                                           \
        char b[sizeof(Type)];                   \
        qToBigEndian<Type>(v, b);               \
        writeExactly(b, sizeof b);              \
    }
QUORVEL_READ(readInt8, qint8)
QUORVEL_READ(readUInt8, quint8)
QUORVEL_READ(readInt16, qint16)
QUORVEL_READ(readUInt16, quint16)
QUORVEL_READ(readInt32, qint32)
QUORVEL_READ(readUInt32, quint32)
QUORVEL_WRITE(writeInt8, qint8)
QUORVEL_WRITE(writeUInt8, quint8)
QUORVEL_WRITE(writeInt16, qint16)
QUORVEL_WRITE(writeUInt16, quint16)
QUORVEL_WRITE(writeInt32, qint32)
QUORVEL_WRITE(writeUInt32, quint32)
#undef QUORVEL_READ
#undef QUORVEL_WRITE

double BinaryStream::readDouble()
{
    char b[8];
    readExactly(b, 8);
    return std::bit_cast<double>(qFromBigEndian<quint64>(b));
}

void BinaryStream::writeDouble(double v)
{
    char b[8];
    qToBigEndian<quint64>(std::bit_cast<quint64>(v), b);
    writeExactly(b, 8);
}

void BinaryStream::write(const QByteArray& bytes)
{
    writeExactly(bytes.constData(), bytes.size());
}

void BinaryStream::flush()
{
    if (auto* file = qobject_cast<QFile*>(&device())) {
        // The order matters: flush hands Qt's buffer to the system, and fsync can force to disk
        // only what the system already has.
        if (!file->flush() || ::fsync(file->handle()) != 0)
            throw IOException("cannot flush " + file->fileName());
    }
}

void BinaryStream::close()
{
    if (device_)
        device_->close();
    // With the pointer gone device() raises, and a second close does nothing.
    device_.reset();
}
