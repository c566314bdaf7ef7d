#pragma once
// The About box: the application's picture with its name in the title bar, a button on the
// picture that opens the home page in the default browser, Credits and OK. A modal window,
// shown without waiting (the About command returns at once).

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    QLabel* Canvas1;
    QToolButton* VisitUsOnlineBTN;
    QLabel* text;
    QPushButton* CreditsBTN;
    QPushButton* OKBTN;

    // The home page's address (the setting "HomePage").
    static QString homePage();

private:
    void Open();
    void VisitUsOnlineBTN_Open();
    void VisitUsOnlineBTN_Action();
    void CreditsBTN_Action();
    void OKBTN_Action();
};
