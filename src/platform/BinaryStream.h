#pragma once
// A binary stream over a file (or any open QIODevice). All numbers are big-endian.
//
// Reads never go past the end: a read that needs more bytes than are left raises IOException
// and leaves the position where it was. Positions and lengths are byte counts from the start.

#include <QByteArray>
#include <QIODevice>
#include <memory>

class FolderItem;

class BinaryStream {
public:
    // Opens an existing file for reading, or for reading and writing when writeable.
    static std::unique_ptr<BinaryStream> open(const FolderItem& file, bool writeable = false);
    // Creates the file (emptying an existing one) and opens it for reading and writing.
    static std::unique_ptr<BinaryStream> create(const FolderItem& file);

    // Over an already open device; the stream owns it.
    explicit BinaryStream(std::unique_ptr<QIODevice> device);
    ~BinaryStream();

    qint64 position() const;
    void setPosition(qint64 position); // 0 to length; else OutOfBoundsException
    qint64 length() const;
    bool eof() const; // the position is at the end

    qint8 readInt8();
    quint8 readUInt8();
    qint16 readInt16();
    quint16 readUInt16();
    qint32 readInt32();
    quint32 readUInt32();
    double readDouble();
    // Reads exactly count bytes (count >= 0).
    QByteArray read(qint64 count);

    void writeInt8(qint8 v);
    void writeUInt8(quint8 v);
    void writeInt16(qint16 v);
    void writeUInt16(quint16 v);
    void writeInt32(qint32 v);
    void writeUInt32(quint32 v);
    void writeDouble(double v);
    void write(const QByteArray& bytes);

    // Writes what is buffered and, for a file, forces it to the disk (fsync).
    void flush();
    void close();

private:
    void checkRead(qint64 count) const;
    void readExactly(char* into, qint64 count);
    void writeExactly(const char* from, qint64 count);
    QIODevice& device() const;

    std::unique_ptr<QIODevice> device_;
};
