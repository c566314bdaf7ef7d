#pragma once
// The one way the system shows a modal dialog: alerts (StandardAlertMBS), the plain message box
// (MsgBox), the print, page-setup and file dialogs. Each is a Request handed to the installed
// presenter, which shows it and gives back an Answer. By default the real Qt dialogs show; tests
// install a ScriptedDialogPresenter that records the requests and answers from a script.
//
// A presenter runs on whatever stack asks for the dialog, so a dialog shown from a cooperative
// thread blocks that thread in the dialog's event loop (see Thread.h).

#include <QString>

class QPrinter;
class QWidget;

namespace platform {

class DialogPresenter {
public:
    struct Request {
        enum Kind { Alert, MessageBox, PrintDialog, PageSetupDialog, OpenFileDialog,
                    SaveFileDialog, FolderDialog };
        Kind kind = Alert;
        QString message;     // an alert's main text; a message box's text
        QString informative; // an alert's smaller text under the message (empty: none)
        int alertType = 1;   // an alert's kind: 0 stop, 1 note, 2 caution
        QString buttonText;  // an alert's single button (empty: the standard text)
        QString title;       // a file dialog's caption
        QString directory;   // a file dialog's starting folder or file
        QString filter;      // a file dialog's name filter ("Text (*.txt)")
        QPrinter* printer = nullptr; // what the print and page-setup dialogs set up
        QWidget* parent = nullptr;   // the window the dialog belongs to, if any
    };
    struct Answer {
        int button = 1;       // the button that closed it; 1 is the default button
        bool accepted = true; // OK (true) or Cancel (false)
        QString path;         // a file dialog's choice (empty when cancelled)
    };

    virtual ~DialogPresenter() = default;
    virtual Answer present(const Request& request) = 0;

    // Shows request with the installed presenter.
    static Answer show(const Request& request);
    // Installs presenter (nullptr: the real dialogs) and returns the one installed before it.
    static DialogPresenter* install(DialogPresenter* presenter);
};

// The platform's plain modal message box: text and an OK button.
void MsgBox(const QString& text);

} // namespace platform
