#include "Seams.h"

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

ConsoleHook setConsoleHook(ConsoleHook hook)
{
    ConsoleHook previous = std::move(consoleHook());
    consoleHook() = std::move(hook);
    return previous;
}

} // namespace platform
