/*
 * Splits a file's bytes into lines through one buffer. The unread bytes are those of buffer_ from
 * pos_ on; fill() drops what lies before them and appends the next chunk, and the line readers
 * scan forward and call it when they run out. Because eof() only adds to the buffer, it can read
 * ahead without losing bytes. Text is decoded after a whole line is cut out, so a UTF-8 sequence
 * split between two chunks is joined first.
 */
#include "TextInputStream.h"

#include "Encodings.h"
#include "Exceptions.h"
#include "FolderItem.h"

#include <QFile>

namespace {
constexpr qint64 kChunk = 64 * 1024;
}

std::unique_ptr<TextInputStream> TextInputStream::open(const FolderItem& file)
{
    auto f = std::make_unique<QFile>(file.path());
    if (file.isNull() || file.isFolder() || !f->open(QIODevice::ReadOnly))
        throw IOException("cannot open " + file.path());
    return std::unique_ptr<TextInputStream>(new TextInputStream(std::move(f)));
}

TextInputStream::TextInputStream(std::unique_ptr<QFile> file) : file_(std::move(file)) {}

TextInputStream::~TextInputStream() = default;

bool TextInputStream::fill()
{
    // After close() there is no file and the buffer is empty, so every reader behaves as at the
    // end of the file.
    if (!file_)
        return false;
    // This shifts the unread bytes, so an index into buffer_ taken before the call is stale; only
    // its distance from pos_ still holds.
    buffer_.remove(0, pos_);
    pos_ = 0;
    const QByteArray more = file_->read(kChunk);
    // read() returns an empty array at the end of the file and on failure alike; the error state
    // tells the two apart.
    if (more.isEmpty() && file_->error() != QFileDevice::NoError)
        throw IOException(QStringLiteral("cannot read %1: %2").arg(file_->fileName(), file_->errorString()));
    buffer_.append(more);
    return !more.isEmpty();
}

bool TextInputStream::eof()
{
    return pos_ >= buffer_.size() && !fill();
}

QByteArray TextInputStream::readLineBytes()
{
    qsizetype scan = pos_;
    for (;;) {
        while (scan < buffer_.size() && buffer_.at(scan) != '\n' && buffer_.at(scan) != '\r')
            ++scan;
        if (scan < buffer_.size())
            break;
        // With pos_ 10 and scan 15 the offset is 5; after fill() pos_ is 0 and the scan goes on at
        // 5, so no byte is examined twice.
        const qsizetype offset = scan - pos_;
        if (!fill()) { // the last line, without a line end
            QByteArray line = buffer_.mid(pos_);
            pos_ = buffer_.size();
            return line;
        }
        scan = pos_ + offset; // fill() moved the unread bytes to the front
    }
    const char end = buffer_.at(scan);
    QByteArray line = buffer_.mid(pos_, scan - pos_);
    pos_ = scan + 1;
    // CR LF is one line end: look at the byte after a CR, reading it in when needed.
    if (end == '\r' && (pos_ < buffer_.size() || fill()) && buffer_.at(pos_) == '\n')
        ++pos_;
    return line;
}

QByteArray TextInputStream::readLineBytes(qsizetype limit, bool& cut)
{
    cut = false;
    qsizetype scan = pos_;
    for (;;) {
        // The scan may go one byte past the limit, to tell a line that just fits from a longer
        // one. With limit 3, "abc" and LF stops at distance 3 and is returned whole, while "abcd"
        // reaches 4 and is cut to "abc".
        while (scan < buffer_.size() && scan - pos_ <= limit && buffer_.at(scan) != '\n' &&
               buffer_.at(scan) != '\r')
            ++scan;
        if (scan - pos_ > limit)
            break;
        if (scan < buffer_.size())
            return readLineBytes(); // the line end lies in the buffer
        const qsizetype offset = scan - pos_;
        if (!fill()) {
            QByteArray line = buffer_.mid(pos_);
            pos_ = buffer_.size();
            return line;
        }
        scan = pos_ + offset;
    }
    cut = true;
    QByteArray line = buffer_.mid(pos_, limit);
    // The rest of the line is passed over, a buffer at a time.
    pos_ += limit;
    for (;;) {
        while (pos_ < buffer_.size() && buffer_.at(pos_) != '\n' && buffer_.at(pos_) != '\r')
            ++pos_;
        if (pos_ < buffer_.size())
            break;
        // Here pos_ is at the buffer's end, so fill() discards the whole chunk before it reads the
        // next.
        if (!fill())
            return line;
    }
    const char end = buffer_.at(pos_++);
    if (end == '\r' && (pos_ < buffer_.size() || fill()) && buffer_.at(pos_) == '\n')
        ++pos_;
    return line;
}

QString TextInputStream::readLine()
{
    return platform::fromUtf8(readLineBytes());
}

void TextInputStream::close()
{
    file_.reset();
    buffer_.clear();
    pos_ = 0;
}
