/*
 * Lays out the dialog once in the constructor; showFor then binds a window, fills the field
 * through Open and brings the dialog to the front. A click on Find and Return in the field both
 * end in FindBTN_Action, which searches the bound window and closes. The Find button follows the
 * field and is enabled only while there is text.
 */
#include "FindFieldWindow.h"

#include "MainWindow.h"
#include "SelectAllEditField.h"

#include "platform/FontNumbers.h"

#include <QCloseEvent>
#include <QPushButton>

FindFieldWindow::FindFieldWindow()
{
    setWindowTitle(QStringLiteral("Find in Field"));
    setFixedSize(300, 79);
    setModal(true);

    FindFLD = new SelectAllEditField(this);
    FindFLD->setGeometry(13, 13, 268, 22);
    FindFLD->setFont(platform::screenFont(QString(), 12));
    connect(FindFLD, &SelectAllEditField::textChanged, this, &FindFieldWindow::FindFLD_TextChange);
    // Return in the field presses the default button.
    connect(FindFLD, &SelectAllEditField::returnPressed, this, [this] {
        if (FindBTN->isEnabled())
            FindBTN->click();
    });

    CnacelBTN = new QPushButton(QStringLiteral("Cancel"), this);
    CnacelBTN->setGeometry(105, 46, 80, 20);
    CnacelBTN->setAutoDefault(false);
    connect(CnacelBTN, &QPushButton::clicked, this, &FindFieldWindow::CnacelBTN_Action);

    FindBTN = new QPushButton(QStringLiteral("Find"), this);
    FindBTN->setGeometry(200, 46, 80, 20);
    FindBTN->setDefault(true);
    connect(FindBTN, &QPushButton::clicked, this, &FindFieldWindow::FindBTN_Action);

    // No textChanged has come for the still empty field, so the button's first state is set by
    // hand.
    FindFLD_TextChange();
}

void FindFieldWindow::showFor(MainWindow* win)
{
    myWin = win;
    Open();
    show();
    raise();
    activateWindow();
    FindFLD->setFocus();
}

void FindFieldWindow::Open()
{
    // An empty searchedString does not wipe the field; what it holds stays.
    if (myWin && !myWin->searchedString.isEmpty())
        FindFLD->setText(myWin->searchedString);
}

void FindFieldWindow::FindFLD_TextChange()
{
    FindBTN->setEnabled(FindFLD->textLength() > 0);
}

void FindFieldWindow::CnacelBTN_Action()
{
    close();
}

void FindFieldWindow::FindBTN_Action()
{
    const QString s = FindFLD->text();
    if (myWin) {
        myWin->findField(s);
        myWin->searchedString = s;
    }
    close();
}

void FindFieldWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
}
