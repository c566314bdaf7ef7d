// The entry routine: registers the file types, makes the application object with its menu bar,
// fills the shell's hooks with the main window and the later subsystems, runs the start-up and
// then the event loop until the application quits.
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "preferences/PreferencesWD.h"
#include "shell/App.h"
#include "update/VersionCheckStarter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    App::registerFileTypes();
    App app;
    app.hooks.mainWindow = []() -> MainWindowLink* {
        MainWindow* window = SharedWindow<MainWindow>::instance();
        window->show();
        return window;
    };
    app.hooks.showPreferences = [] { PreferencesWD::showPreferences(); };
    VersionCheckStarter::install(app);
    try {
        if (!app.startUp())
            return 1;
    } catch (const std::exception& e) {
        platform::console(QStringLiteral("The application could not start: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return app.hasQuit() ? 0 : qtApp.exec();
}
