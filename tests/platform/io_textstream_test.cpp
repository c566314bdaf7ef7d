// Text streams on real files: every kind of line end, lines across the read buffer's edge,
// invalid UTF-8.
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/TextInputStream.h"
#include "platform/TextOutputStream.h"
#include "common/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TextStreamTest : public ::testing::Test {
protected:
    QStringList readAll(const QByteArray& bytes)
    {
        testsupport::writeFile(file.path(), bytes);
        auto in = TextInputStream::open(file);
        QStringList lines;
        while (!in->eof())
            lines << in->readLine();
        EXPECT_EQ(in->readLine(), QString()); // reading at the end gives nothing
        return lines;
    }
    QTemporaryDir dir;
    FolderItem file{dir.filePath("dict.tsv")};
};

TEST_F(TextStreamTest, LineEnds)
{
    const std::vector<std::pair<QByteArray, QStringList>> cases = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}}, // LF then a lone CR: two line ends
        {"\r\n\r\n", {"", ""}},
        {"\n", {""}},
        {"head\tword\ttrans\r\n", {"head\tword\ttrans"}},
    };
    for (const auto& [bytes, lines] : cases) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(readAll(bytes), lines);
    }
}

TEST_F(TextStreamTest, LinesAcrossTheReadBuffer)
{
    // A CR LF pair whose CR is the last byte of the first 64 KiB read, and a long line.
    QByteArray bytes(64 * 1024 - 1, 'x');
    bytes += "\r\nshort\r";
    bytes += QByteArray(200000, 'y');
    const QStringList lines = readAll(bytes);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 64 * 1024 - 1);
    EXPECT_EQ(lines[1], "short");
    EXPECT_EQ(lines[2].size(), 200000);
}

TEST_F(TextStreamTest, Utf8AndInvalidBytes)
{
    const QByteArray bad("caf\xc3\xa9\t\xff\xfe ok\n\xc3", 13);
    testsupport::writeFile(file.path(), bad);
    auto in = TextInputStream::open(file);
    EXPECT_EQ(in->readLineBytes(), bad.left(11)); // raw bytes untouched
    in.reset();
    in = TextInputStream::open(file);
    const QString line = in->readLine();
    EXPECT_TRUE(line.startsWith(QString::fromUtf8("café\t")));
    EXPECT_TRUE(line.contains(QChar(0xFFFD)));
    EXPECT_TRUE(line.endsWith(" ok"));
    EXPECT_EQ(in->readLine(), QString(QChar(0xFFFD))); // a cut-off sequence at the end
    EXPECT_TRUE(in->eof());
}

TEST_F(TextStreamTest, ABoundedReadHoldsNoMoreThanItsLimit)
{
    // A line far longer than the limit, across many read buffers, then two short lines.
    testsupport::writeFile(file.path(), "short\r\n" + QByteArray(3 * 1024 * 1024, 'x') + "\rnext\nlast");
    auto in = TextInputStream::open(file);
    bool cut = true;
    EXPECT_EQ(in->readLineBytes(16, cut), "short");
    EXPECT_FALSE(cut);
    EXPECT_EQ(in->readLineBytes(16, cut), QByteArray(16, 'x'));
    EXPECT_TRUE(cut);
    EXPECT_EQ(in->readLineBytes(4, cut), "next"); // exactly the limit is not cut
    EXPECT_FALSE(cut);
    EXPECT_EQ(in->readLineBytes(16, cut), "last");
    EXPECT_FALSE(cut);
    EXPECT_TRUE(in->eof());
}

TEST_F(TextStreamTest, AReadThatFailsRaises)
{
    // The process's own memory, read where nothing is mapped, fails with an I/O error: it is not
    // taken for an empty file.
    auto in = TextInputStream::open(FolderItem("/proc/self/mem"));
    EXPECT_THROW(in->readLineBytes(), IOException);
}

TEST_F(TextStreamTest, OutputCreatesAndAppends)
{
    {
        auto out = TextOutputStream::create(file);
        out->writeLine(QString::fromUtf8("año"));
        out->write("no line end");
    }
    {
        auto out = TextOutputStream::append(file);
        out->write("+more");
        out->close();
        EXPECT_THROW(out->write("x"), IOException);
    }
    EXPECT_EQ(testsupport::readFile(file.path()), QByteArray("a\xc3\xb1o\nno line end+more"));
    EXPECT_THROW(TextInputStream::open(FolderItem(dir.filePath("missing"))), IOException);
    EXPECT_THROW(TextOutputStream::create(FolderItem(dir.filePath("no/such/folder/f"))), IOException);
}

} // namespace
