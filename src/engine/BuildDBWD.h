#pragma once
// The import progress sheet: shows on the main window while dictionary files are imported or
// vanished books are removed. Every task that uses it opens it (openYou) and closes it
// (closeYou) once; a counter of the open tasks keeps it open, the bar counts finished tasks and
// a one-second timer shows how many entries the database holds, counting those the running
// imports have added but not committed yet. The Quit key works while it shows. When the last task closes it,
// the sheet rebuilds the dictionary choice, looks up "apple" and closes.
//
// It is a window-modal sheet on the window's sheetParent(), shown without a nested event loop,
// so that the import threads keep running. One shared instance (SharedWindow<BuildDBWD>):
// closing it drops it, and the next use makes a new one with its counter at 0.

#include <QDialog>

class MainWindowLink;
class QLabel;
class QProgressBar;
class QTimer;

class BuildDBWD : public QDialog {
    Q_OBJECT
public:
    BuildDBWD();
    ~BuildDBWD() override;

    void openYou(MainWindowLink* win, const QString& text);
    void closeYou();
    void UpdateRecordsTIMER_Action();
    // Closes the sheet at once, without the end of its tasks (the application quits).
    void abandon();

    int openers = 0;
    MainWindowLink* myWin = nullptr;

    QProgressBar* theProgress = nullptr;
    QLabel* DoingWhatTEXT = nullptr;
    QTimer* UpdateRecordsTIMER = nullptr;
    QLabel* NRecordsTEXT = nullptr;

protected:
    // The sheet closes only when its last task ends: Escape does not close it.
    void reject() override
    {
        if (openers == 0)
            QDialog::reject();
    }

private:
    void CreateControls();
};
