/*
 * Routes each dialog request to the installed presenter, or to a QtDialogPresenter built for that
 * one call when none is installed. The Qt presenter picks the dialog by the request's kind, runs
 * it modally and reduces the outcome to an Answer. The installed pointer is shared by show and
 * install and is not owned here, so a presenter must outlive its installation.
 */
#include "DialogPresenter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

namespace {

// Shows the real Qt dialogs.
class QtDialogPresenter : public DialogPresenter {
public:
    Answer present(const Request& r) override
    {
        Answer answer;
        switch (r.kind) {
        case Request::Alert:
        case Request::MessageBox:
            // The answer keeps its defaults here, so a message always reports accepted and button
            // 1.
            showMessage(r);
            break;
        case Request::PrintDialog:
        case Request::PageSetupDialog: {
            // Stands in when the request brings no printer; what the user sets up in it is lost
            // when this block ends.
            QPrinter fallback;
            QPrinter* printer = r.printer ? r.printer : &fallback;
            if (r.kind == Request::PrintDialog) {
                QPrintDialog dialog(printer, r.parent);
                answer.accepted = dialog.exec() == QDialog::Accepted;
            } else {
                QPageSetupDialog dialog(printer, r.parent);
                answer.accepted = dialog.exec() == QDialog::Accepted;
            }
            break;
        }
        case Request::OpenFileDialog:
            answer.path = QFileDialog::getOpenFileName(r.parent, r.title, r.directory, r.filter);
            // Qt returns an empty path on cancel, which is the only sign of it.
            answer.accepted = !answer.path.isEmpty();
            break;
        case Request::SaveFileDialog:
            answer.path = QFileDialog::getSaveFileName(r.parent, r.title, r.directory, r.filter);
            answer.accepted = !answer.path.isEmpty();
            break;
        case Request::FolderDialog:
            answer.path = QFileDialog::getExistingDirectory(r.parent, r.title, r.directory);
            answer.accepted = !answer.path.isEmpty();
            break;
        }
        // Button 1 stands for accepted and 2 for cancelled, whatever the dialog's own buttons
        // were.
        answer.button = answer.accepted ? 1 : 2;
        return answer;
    }

private:
    static void showMessage(const Request& r)
    {
        QMessageBox box(r.parent);
        box.setText(r.message);
        if (r.kind == Request::Alert) {
            // The order follows alertType: 0 stop, 1 note, 2 caution. Other values, such as 3, get
            // the information icon below.
            static const QMessageBox::Icon icons[] = {QMessageBox::Critical,
                                                      QMessageBox::Information,
                                                      QMessageBox::Warning};
            box.setIcon(r.alertType >= 0 && r.alertType <= 2 ? icons[r.alertType]
                                                              : QMessageBox::Information);
            box.setInformativeText(r.informative);
        }
        if (r.kind == Request::Alert && !r.buttonText.isEmpty())
            box.setDefaultButton(box.addButton(r.buttonText, QMessageBox::AcceptRole));
        else
            box.setDefaultButton(box.addButton(QMessageBox::Ok));
        box.exec();
    }
};

// Returns a reference to the pointer itself, so that install can replace it in place.
DialogPresenter*& installed()
{
    static DialogPresenter* presenter = nullptr;
    return presenter;
}

} // namespace

DialogPresenter::Answer DialogPresenter::show(const Request& request)
{
    if (DialogPresenter* p = installed())
        return p->present(request);
    QtDialogPresenter real;
    return real.present(request);
}

DialogPresenter* DialogPresenter::install(DialogPresenter* presenter)
{
    // Returning the previous presenter lets a caller put it back afterwards.
    return std::exchange(installed(), presenter);
}

void MsgBox(const QString& text)
{
    DialogPresenter::Request request;
    request.kind = DialogPresenter::Request::MessageBox;
    request.message = text;
    DialogPresenter::show(request);
}

} // namespace platform
