#include "BuildDBWD.h"

#include "platform/FontNumbers.h"
#include "platform/MenuBar.h"

#include "BuildDB.h"
#include "core/AppLink.h"

#include "DicTable.h"
#include "EIdb.h"
#include "MainWindowLink.h"

#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>

BuildDBWD::BuildDBWD()
{
    // A sheet without title: a window-modal dialog on the main window, never exec'd.
    setWindowFlags(Qt::Sheet | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(369, 112);
    CreateControls();
}

BuildDBWD::~BuildDBWD() = default;

void BuildDBWD::CreateControls()
{
    theProgress = new QProgressBar(this);
    theProgress->setGeometry(20, 59, 329, 20);
    theProgress->setValue(0);

    DoingWhatTEXT = new QLabel(QStringLiteral("Creating initial words database..."), this);
    DoingWhatTEXT->setGeometry(20, 27, 329, 20);

    UpdateRecordsTIMER = new QTimer(this);
    UpdateRecordsTIMER->setInterval(1000);
    connect(UpdateRecordsTIMER, &QTimer::timeout, this, &BuildDBWD::UpdateRecordsTIMER_Action);

    NRecordsTEXT = new QLabel(this);
    NRecordsTEXT->setGeometry(20, 85, 329, 15);
    NRecordsTEXT->setFont(platform::screenFont(QStringLiteral("Geneva"), 10));

    // The sheet keeps the main window's shortcuts from it; Quit works all the same.
    QKeySequence quitKey(Qt::CTRL | Qt::Key_Q);
    if (MenuBar* bar = MenuBar::current())
        if (MenuItem* item = bar->item(QStringLiteral("MENUFileQuit")); item && !item->shortcut().isEmpty())
            quitKey = item->shortcut();
    auto* quit = new QShortcut(quitKey, this);
    connect(quit, &QShortcut::activated, this, [] {
        if (AppLink* app = AppLink::current())
            app->quit();
    });
}

void BuildDBWD::openYou(MainWindowLink* win, const QString& text)
{
    if (openers == 0) {
        DoingWhatTEXT->setText(text);
        DoingWhatTEXT->repaint();
        if (QWidget* parent = win->sheetParent())
            setParent(parent, windowFlags());
        show();
        myWin = win;
        UpdateRecordsTIMER->start();
    }
    ++openers;
    theProgress->setMaximum(theProgress->maximum() + 1);
    theProgress->repaint();
}

void BuildDBWD::closeYou()
{
    --openers;
    theProgress->setValue(theProgress->value() + 1);
    theProgress->repaint();
    if (openers == 0) {
        UpdateRecordsTIMER->stop();
        MainWindowLink* win = myWin;
        win->updateChooseDictFilePOP();
        win->FindWordFLD_SetText(QStringLiteral("apple"));
        win->runSearchThread();
        // The rebuild hands control to the threads: a task that opened the sheet meanwhile keeps
        // it open.
        if (openers == 0)
            close();
    }
}

void BuildDBWD::abandon()
{
    openers = 0;
    UpdateRecordsTIMER->stop();
    close();
}

void BuildDBWD::UpdateRecordsTIMER_Action()
{
    if (!myWin || !myWin->theDatabase())
        return;
    // The committed entries and those the running imports have added so far, which they
    // commit only at their end.
    NRecordsTEXT->setText(QString::number(myWin->theDatabase()->dic->RecordCount() +
                                          BuildDB::pendingEntries()) +
                          QStringLiteral(" items"));
}
