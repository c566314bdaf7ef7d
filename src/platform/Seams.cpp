/*
 * Keeps one beep counter and one console hook for the whole process, with no locking. Console
 * lines go to the hook when one is set, else to standard error; reportException sends its text the
 * same way.
 */
#include "Seams.h"

#include "Exceptions.h"

#include <QApplication>
#include <cstdio>

namespace platform {

namespace {
int beeps = 0;
ConsoleHook& consoleHook()
{
    static ConsoleHook hook;
    return hook;
}
} // namespace

void beep()
{
    ++beeps;
    // QApplication::beep needs a QApplication object; without one the call is only counted.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

int beepCount()
{
    return beeps;
}

void resetBeepCount()
{
    beeps = 0;
}

void console(const QString& text)
{
    if (const ConsoleHook& hook = consoleHook()) {
        hook(text);
        return;
    }
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void reportException(const QString& where)
{
    QString what;
    try {
        // Rethrows the exception being handled to find its type; outside a catch block this would
        // end the program.
        throw;
    } catch (const RuntimeException& e) {
        what = e.Message;
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("an exception of unknown type");
    }
    console(QStringLiteral("Unhandled exception in %1: %2").arg(where, what));
}

ConsoleHook setConsoleHook(ConsoleHook hook)
{
    ConsoleHook previous = std::move(consoleHook());
    consoleHook() = std::move(hook);
    return previous;
}

} // namespace platform
