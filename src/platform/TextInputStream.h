#pragma once
// Reads a text file line by line. A line ends at LF, at CRLF or at a lone CR; the line end is
// not part of the line. A last line without a line end is a line too; a file that ends with a
// line end has no empty line after it. The text is UTF-8; invalid sequences become U+FFFD.
// A read that fails (an I/O error) raises IOException; it is not taken for the file's end.

#include <QByteArray>
#include <QString>
#include <memory>

class FolderItem;
class QFile;

class TextInputStream {
public:
    // Opens the file; raises IOException when it cannot be opened.
    static std::unique_ptr<TextInputStream> open(const FolderItem& file);
    ~TextInputStream();

    QString readLine();          // "" at the end
    QByteArray readLineBytes();  // the line's raw bytes
    // The line's first bytes, at most limit of them; when the line is longer, cut is set and the
    // rest of the line is passed over without being held in memory.
    QByteArray readLineBytes(qsizetype limit, bool& cut);
    bool eof();                  // no more line to read
    void close();

private:
    explicit TextInputStream(std::unique_ptr<QFile> file);
    bool fill(); // reads more bytes into the buffer; false at the end of the file

    std::unique_ptr<QFile> file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
};
