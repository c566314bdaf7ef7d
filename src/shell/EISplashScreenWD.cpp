/*
 * Shows a frameless picture and closes it by a timer: ShowModal blocks in exec, the show event
 * starts the timer through Open, and the tick that finds the count used up stops the timer and
 * closes the window, which lets exec return.
 */
#include "EISplashScreenWD.h"

#include "platform/Timer.h"
#include "shell/App.h"

#include <QLabel>

EISplashScreenWD::EISplashScreenWD(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(495, 229);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    EISplashScreenCanvas = new QLabel(this);
    EISplashScreenCanvas->setGeometry(0, 0, 495, 229);
    EISplashScreenCanvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (App* app = App::instance())
        EISplashScreenCanvas->setPixmap(app->ESSplashScreen());

    Timer1 = new Timer(1000, Timer::ModeOff, this);
    connect(Timer1, &Timer::triggered, this, &EISplashScreenWD::Timer1_Action);
}

void EISplashScreenWD::ShowModal()
{
    exec();
}

void EISplashScreenWD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event that comes while the timer runs must not start the count again.
    if (Timer1->Mode() == Timer::ModeOff)
        Open();
}

void EISplashScreenWD::Open()
{
    // A count of n closes the window on tick n: 1 closes on the first, 3 would go to 2, then 1,
    // and close on the third.
    theCountDownNumber = 1;
    Timer1->setMode(Timer::ModeMultiple);
}

void EISplashScreenWD::Timer1_Action()
{
    if (theCountDownNumber < 2) {
        Timer1->setMode(Timer::ModeOff);
        close();
    } else {
        --theCountDownNumber;
    }
}
