/*
 * Encodes text as UTF-8 and passes it to a QFile that the stream owns; the two factories differ
 * only in the open mode. QFile buffers what it is given, so a write error may show only at the
 * flush. A caller that needs to know whether the last bytes went out calls close(), which throws,
 * and does not rely on the destructor.
 */
#include "TextOutputStream.h"

#include "Encodings.h"
#include "Exceptions.h"
#include "FolderItem.h"

#include <QFile>

namespace {

std::unique_ptr<QFile> openFile(const FolderItem& file, QIODevice::OpenMode mode)
{
    auto f = std::make_unique<QFile>(file.path());
    // The item is tested before open(), which in a writing mode would create the file.
    if (file.isNull() || file.isFolder() || !f->open(mode))
        throw IOException("cannot open " + file.path());
    return f;
}

} // namespace

std::unique_ptr<TextOutputStream> TextOutputStream::create(const FolderItem& file)
{
    return std::unique_ptr<TextOutputStream>(
        new TextOutputStream(openFile(file, QIODevice::WriteOnly | QIODevice::Truncate)));
}

std::unique_ptr<TextOutputStream> TextOutputStream::append(const FolderItem& file)
{
    return std::unique_ptr<TextOutputStream>(
        new TextOutputStream(openFile(file, QIODevice::WriteOnly | QIODevice::Append)));
}

TextOutputStream::TextOutputStream(std::unique_ptr<QFile> file) : file_(std::move(file)) {}

TextOutputStream::~TextOutputStream()
{
    if (file_)
        file_->close();
}

void TextOutputStream::write(const QString& text)
{
    if (!file_)
        throw IOException("stream is closed");
    const QByteArray bytes = platform::toUtf8(text);
    // A short count is a failure too, as is the -1 of an error.
    if (file_->write(bytes) != bytes.size())
        throw IOException("cannot write " + file_->fileName());
}

void TextOutputStream::writeLine(const QString& text)
{
    write(text + '\n');
}

void TextOutputStream::close()
{
    // When the flush fails, file_ stays set and the stream stays open. A second close() after a
    // successful one does nothing.
    if (file_ && !file_->flush())
        throw IOException("cannot write " + file_->fileName());
    file_.reset();
}
