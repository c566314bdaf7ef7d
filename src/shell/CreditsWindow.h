#pragma once
// The Credits window, opened from the About box over it: the credits text and OK.

#include <QDialog>

class QLabel;
class QPushButton;

class CreditsWindow : public QDialog {
    Q_OBJECT
public:
    explicit CreditsWindow(QWidget* parent = nullptr);

    QLabel* CreditsTEXT;
    QPushButton* PushButton1;

private:
    void PushButton1_Action();
};
