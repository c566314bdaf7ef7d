#pragma once
// How GoogleTest prints Qt's strings in a failed expectation: as the text itself, in quotes,
// instead of the bytes of each character (given to every test file by the build).
#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}
