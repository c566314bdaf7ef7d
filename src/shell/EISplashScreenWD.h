#pragma once
// The splash window: the application's picture for one tick of its timer (1000 ms) at start-up.
// The start-up shows it modally and goes on once it has closed itself.

#include <QDialog>

class QLabel;
class Timer;

class EISplashScreenWD : public QDialog {
    Q_OBJECT
public:
    explicit EISplashScreenWD(QWidget* parent = nullptr);

    // Shows the window modally; returns when it has closed.
    void ShowModal();

    int theCountDownNumber = 0;
    QLabel* EISplashScreenCanvas;
    Timer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Open();
    void Timer1_Action();
};
