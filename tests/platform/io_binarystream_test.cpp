// BinaryStream over real files: big-endian layout of every width, and reads that would pass the
// end of the file.
#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "common/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks BinaryStream against real files, byte by byte. Each WidthCase joins a write, the exact
// bytes it must leave on disk and a read that must return the same value. Comparing with the raw
// file content matters: a byte-order mistake made equally in writing and reading would cancel out
// in a plain round trip. The other tests prepare a file directly and then check the limits of
// reading, positioning and opening. The fixture supplies only a path, so no file exists until a
// test creates one.
struct WidthCase {
    const char* name;
    std::function<void(BinaryStream&)> write;
    // The size of this array also serves as the expected position after writing and the expected
    // length on opening.
    QByteArray bytes;
    // Returns a bool so that reads of different types fit one signature.
    std::function<bool(BinaryStream&)> readsBack;
};

class BinaryStreamTest : public ::testing::Test {
protected:
    // Must stay declared before file, whose initialiser uses it: members are initialised in order
    // of declaration.
    QTemporaryDir dir;
    FolderItem file{dir.filePath("data.bin")};
};

TEST_F(BinaryStreamTest, WritesAndReadsEveryWidthBigEndian)
{
    // Values with differing bytes, such as 0x01020304, reveal a wrong order, which ffffffff
    // cannot. For the double -2.5 = -1.25 × 2^1, the sign and the exponent 1024 give c00 and the
    // fraction .25 gives 4, hence c004 and zeros. The bytes case passes its length because the
    // text contains a zero byte.
    const std::vector<WidthCase> cases = {
        {"int8", [](BinaryStream& s) { s.writeInt8(-2); }, QByteArray::fromHex("fe"),
         [](BinaryStream& s) { return s.readInt8() == -2; }},
        {"uint8", [](BinaryStream& s) { s.writeUInt8(200); }, QByteArray::fromHex("c8"),
         [](BinaryStream& s) { return s.readUInt8() == 200; }},
        {"int16", [](BinaryStream& s) { s.writeInt16(-2); }, QByteArray::fromHex("fffe"),
         [](BinaryStream& s) { return s.readInt16() == -2; }},
        {"uint16", [](BinaryStream& s) { s.writeUInt16(0xABCD); }, QByteArray::fromHex("abcd"),
         [](BinaryStream& s) { return s.readUInt16() == 0xABCD; }},
        {"int32", [](BinaryStream& s) { s.writeInt32(-1); }, QByteArray::fromHex("ffffffff"),
         [](BinaryStream& s) { return s.readInt32() == -1; }},
        {"int32 min", [](BinaryStream& s) { s.writeInt32(std::numeric_limits<qint32>::min()); },
         QByteArray::fromHex("80000000"),
         [](BinaryStream& s) { return s.readInt32() == std::numeric_limits<qint32>::min(); }},
        {"uint32", [](BinaryStream& s) { s.writeUInt32(0x01020304); }, QByteArray::fromHex("01020304"),
         [](BinaryStream& s) { return s.readUInt32() == 0x01020304; }},
        {"double", [](BinaryStream& s) { s.writeDouble(1.0); }, QByteArray::fromHex("3ff0000000000000"),
         [](BinaryStream& s) { return s.readDouble() == 1.0; }},
        {"double negative", [](BinaryStream& s) { s.writeDouble(-2.5); }, QByteArray::fromHex("c004000000000000"),
         [](BinaryStream& s) { return s.readDouble() == -2.5; }},
        {"bytes", [](BinaryStream& s) { s.write(QByteArray("a\0b", 3)); }, QByteArray("a\0b", 3),
         [](BinaryStream& s) { return s.read(3) == QByteArray("a\0b", 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // All cases share one path; create empties it, so nothing of the previous case
            // remains.
            auto out = BinaryStream::create(file);
            c.write(*out);
            EXPECT_EQ(out->position(), c.bytes.size());
            out->close();
        }
        EXPECT_EQ(testsupport::readFile(file.path()), c.bytes);
        auto in = BinaryStream::open(file);
        EXPECT_EQ(in->length(), c.bytes.size());
        EXPECT_TRUE(c.readsBack(*in));
        EXPECT_TRUE(in->eof());
    }
}

TEST_F(BinaryStreamTest, ReadPastTheEndRaisesAndKeepsThePosition)
{
    testsupport::writeFile(file.path(), QByteArray::fromHex("01020304050607"));
    auto in = BinaryStream::open(file);
    // One stream serves all the reads, so each also shows that the failure before it left the
    // stream usable.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"int16", [&] { in->readInt16(); }},   {"uint16", [&] { in->readUInt16(); }},
        {"int32", [&] { in->readInt32(); }},   {"uint32", [&] { in->readUInt32(); }},
        {"double", [&] { in->readDouble(); }}, {"bytes", [&] { in->read(2); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        in->setPosition(6); // one byte left
        // Even the two-byte reads need one byte more than is left. None of them may consume that
        // byte before raising.
        EXPECT_THROW(read(), IOException);
        EXPECT_EQ(in->position(), 6);
    }
    in->setPosition(7);
    EXPECT_TRUE(in->eof());
    // The one-byte read is tested here because at position 6 it would have succeeded.
    EXPECT_THROW(in->readUInt8(), IOException);
    EXPECT_THROW(in->read(-1), IOException);
    // Reading nothing is valid even at the end, while a negative count raises.
    EXPECT_EQ(in->read(0), QByteArray());
    // A length far beyond the file never allocates or reads.
    in->setPosition(0);
    EXPECT_THROW(in->read(std::numeric_limits<qint64>::max()), IOException);
    EXPECT_EQ(in->readInt32(), 0x01020304);
}

TEST_F(BinaryStreamTest, PositionOutsideTheFileRaises)
{
    testsupport::writeFile(file.path(), "abcd");
    auto in = BinaryStream::open(file);
    EXPECT_THROW(in->setPosition(-1), OutOfBoundsException);
    // The file has 4 bytes, so positions 0 to 4 are valid, 4 being the end itself.
    EXPECT_THROW(in->setPosition(5), OutOfBoundsException);
    in->setPosition(4);
    EXPECT_TRUE(in->eof());
    in->setPosition(1);
    EXPECT_EQ(in->read(2), "bc");
}

TEST_F(BinaryStreamTest, OpenAndCreate)
{
    EXPECT_THROW(BinaryStream::open(file), IOException); // missing
    EXPECT_THROW(BinaryStream::open(FolderItem(dir.path())), IOException); // a folder
    testsupport::writeFile(file.path(), "old content");
    {
        // Opening for writing keeps the content. Four bytes written at position 4 replace "cont"
        // and leave "ent" after them.
        auto rw = BinaryStream::open(file, true);
        rw->setPosition(4);
        rw->write("CONT");
    }
    EXPECT_EQ(testsupport::readFile(file.path()), "old CONTent");
    {
        auto out = BinaryStream::create(file); // empties the file
        EXPECT_EQ(out->length(), 0);
        out->writeUInt16(0x4142);
        out->flush();
        // The stream is still open, so the flush alone must have brought the bytes to the file;
        // 0x4142 is "AB" with the high byte first.
        EXPECT_EQ(testsupport::readFile(file.path()), "AB");
    }
    auto read = BinaryStream::open(file);
    EXPECT_THROW(read->writeUInt8(1), IOException); // opened for reading only
}

} // namespace
