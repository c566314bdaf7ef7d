/*
 * Builds the Qt environment once, inside the static initialiser of folder(), and turns a broken
 * oracle into a message and an abort.
 */
#include "FuzzSupport.h"

#include "common/TestSupport.h"
#include "platform/Seams.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

const QString& folder()
{
    static QTemporaryDir* dir = [] {
        // QApplication reads the platform name while it is constructed, so this must be set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must outlive this lambda.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        auto* temp = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", (temp->path() + "/config").toUtf8());
        new QApplication(argc, argv);
        platform::Settings::setFile(QStringLiteral(QUORVEL_BINARY_DIR "/quorvel.ini"));
        // Hostile inputs make the program say a lot on the console; none of it is a fault.
        platform::setConsoleHook([](const QString&) {});
        return temp;
    }();
    static const QString path = dir->path();
    return path;
}

void violated(const QString& what)
{
    std::fprintf(stderr, "oracle violated: %s\n", what.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
