#pragma once
// Writes text to a file as UTF-8. Raises IOException when the file cannot be opened or written.

#include <QString>
#include <memory>

class FolderItem;
class QFile;

class TextOutputStream {
public:
    static std::unique_ptr<TextOutputStream> create(const FolderItem& file); // empties it
    static std::unique_ptr<TextOutputStream> append(const FolderItem& file); // writes at its end
    ~TextOutputStream();

    void write(const QString& text);
    void writeLine(const QString& text); // text and LF
    void close();

private:
    explicit TextOutputStream(std::unique_ptr<QFile> file);
    std::unique_ptr<QFile> file_;
};
