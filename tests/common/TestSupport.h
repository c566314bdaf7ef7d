#pragma once
// Helpers shared by the test executables.
#include <QByteArray>
#include <QString>
#include <functional>

namespace testsupport {

// Runs the Qt event loop (and so the cooperative threads) until done() holds or the time is up.
// Returns done()'s last value.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Reads and writes whole files.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testsupport
