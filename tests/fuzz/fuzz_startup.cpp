// The startup-settings file's reader (the main window's, as at start and Undo) on any bytes.
// Oracles: it keeps at most the 20 recent searches the list holds; it lays the results out at
// sizes a screen can show (4 to 200), whatever size the style table holds; and what it restored,
// written again and read back, comes back the same (counter, results with their styles, recent
// searches, search field).
#include "FuzzSupport.h"

#include "common/TestSupport.h"
#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "core/QuorvelPrefs.h"
#include "engine/SearchThread.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RecentButton.h"
#include "mainwindow/SelectAllEditField.h"
#include "mainwindow/Select_Clicked_Word.h"
#include "platform/FolderItem.h"
#include "platform/db/VDataBase.h"
#include "shell/App.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>

namespace {

struct Shown {
    QString counter;
    QByteArray text;
    QByteArray style;
    QStringList recents;
    QString search;
    bool operator==(const Shown&) const = default;
};

Shown shown(MainWindow& win)
{
    return {win.FoundCounterTEXT->text(), win.MainFLD->styledText(), win.MainFLD->styleData(),
            win.RecentsBTN->recents, win.FindWordFLD->text()};
}

MainWindow& window()
{
    static MainWindow* win = [] {
        const FolderItem data(fuzz::folder() + "/English-Spanish Dict");
        data.createAsFolder();
        FolderItem(fuzz::folder() + "/Dictionary Files").createAsFolder();
        qputenv("QUORVEL_DICTIONARY_FILES", (fuzz::folder() + "/Dictionary Files").toUtf8());
        if (ValentinaInit(3145728) != 0)
            fuzz::violated("the database engine did not start");
        auto* app = new App();
        app->EIFolder = data;
        app->AppTypePtr = std::make_unique<AppTypeConst>();
        app->prefsPtr = std::make_unique<QuorvelPrefs>(data.child("Preferences"), "684");
        app->prefsPtr->setValue("MainWDTextFont", QStringLiteral("Baskerville"));
        app->prefsPtr->setValue("MainWDTextSize", qint32(16));
        Globals::seldict2 = std::make_shared<PrefsIntArray>();
        auto* w = new MainWindow();
        testsupport::runUntil([w] { return !w->theSearchTHREAD->isRunning(); }, 60000);
        return w;
    }();
    return *win;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MainWindow& win = window();
    const QString path = App::instance()->EIFolder.child(MainWindow::StartupFileName).path();
    testsupport::writeFile(path, fuzz::bytes(data, size));
    win.loadStartup();
    fuzz::check(win.RecentsBTN->recents.size() <= RecentButton::MaxRecents, "more recent searches than the list keeps");
    for (QTextBlock block = win.MainFLD->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.hasProperty(QTextFormat::FontPixelSize)) {
                const int px = format.property(QTextFormat::FontPixelSize).toInt();
                fuzz::check(px >= 4 && px <= 200, "results laid out at a size no screen shows");
            }
        }
    }
    const Shown first = shown(win);

    win.writeStartup();
    win.loadStartup();
    if (!(shown(win) == first))
        fuzz::violated("what was read, written and read again changed");
    return 0;
}
