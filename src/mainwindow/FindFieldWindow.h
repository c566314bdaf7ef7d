#pragma once
// The Find in Field dialog: a small modal window that asks for a text and finds it in the main
// window's results (MainWindow::findField). It opens holding the text last looked up or searched
// for; Find finds it and keeps it as that text, Cancel changes nothing. One shared instance
// (SharedWindow<FindFieldWindow>), gone when it closes.

#include <QDialog>

class MainWindow;
class QPushButton;
class SelectAllEditField;

class FindFieldWindow : public QDialog {
    Q_OBJECT
public:
    FindFieldWindow();

    // Shows the dialog for win, holding win's searchedString when there is one.
    void showFor(MainWindow* win);

    MainWindow* myWin = nullptr;

    SelectAllEditField* FindFLD = nullptr;
    QPushButton* CnacelBTN = nullptr;
    QPushButton* FindBTN = nullptr;

    void Open();
    void FindFLD_TextChange();
    void CnacelBTN_Action();
    void FindBTN_Action();

protected:
    // Escape and the close box: Cancel.
    void reject() override { close(); }
    void closeEvent(QCloseEvent* event) override;
};
