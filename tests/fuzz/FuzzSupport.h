#pragma once
// What every fuzz target shares: a real QApplication on the offscreen platform, the build's
// settings file, a temporary folder for the run, console lines kept off standard error, and the
// oracle's way to report a violation (abort, which libFuzzer takes for a crash and saves the
// input of).

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Sets everything up on the first call; the temporary folder's path.
const QString& folder();

// Reports what the input broke and aborts.
[[noreturn]] void violated(const QString& what);
inline void check(bool holds, const char* what)
{
    if (!holds)
        violated(QString::fromUtf8(what));
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz
