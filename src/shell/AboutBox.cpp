/*
 * Builds the dialog at fixed pixel positions, so no layout adjusts anything later. The constructor
 * creates the widgets, connects each button to its handler, and finally calls Open() to complete
 * the title. The home page address comes from the settings both when the button is captioned and
 * again on each click.
 */
#include "AboutBox.h"

#include "platform/FontNumbers.h"

#include "core/AppTypeConst.h"
#include "platform/Settings.h"
#include "platform/SharedWindow.h"
#include "shell/App.h"
#include "shell/CreditsWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

namespace {

void makeWhite(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette white = w->palette();
    white.setColor(QPalette::Window, Qt::white);
    w->setPalette(white);
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setFixedSize(517, 316);
    makeWhite(this);
    // Placeholder title: Open() replaces it through the App, and without an App instance "%a"
    // stays.
    setWindowTitle(QStringLiteral("%a"));

    Canvas1 = new QLabel(this);
    Canvas1->setGeometry(12, 11, 494, 229);
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (App* app = App::instance())
        Canvas1->setPixmap(app->ESSplashScreen());

    // A child of the picture, so its coordinates count from the picture's corner, not the
    // window's.
    VisitUsOnlineBTN = new QToolButton(Canvas1);
    VisitUsOnlineBTN->setGeometry(309, 23, 180, 26);
    VisitUsOnlineBTN->setAutoRaise(true);
    VisitUsOnlineBTN->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    VisitUsOnlineBTN->setText(homePage());
    // The pointing hand while the mouse is over the button, the arrow elsewhere.
    VisitUsOnlineBTN->setCursor(QCursor(QPixmap(QStringLiteral(":/cursor/3001.png")), 9, 1));
    // The icon must be set before sizeHint() is read below, or its width would be missing from the
    // measurement.
    VisitUsOnlineBTN_Open();
    // The caption shows whole: the button grows to the left of its right edge when the address
    // needs more room, as far as the picture's left edge.
    const int right = 309 + 180;
    // A hint of 230 gives x = 489 - 230 = 259; a hint of 600 is cut to 489, giving x = 0.
    const int width = std::clamp(VisitUsOnlineBTN->sizeHint().width(), 180, right);
    VisitUsOnlineBTN->setGeometry(right - width, 23, width, 26);
    connect(VisitUsOnlineBTN, &QToolButton::clicked, this, &AboutBox::VisitUsOnlineBTN_Action);

    text = new QLabel(this);
    // Overlaps the picture's last 5 pixels (235 to 240); being created later, it is drawn on top.
    text->setGeometry(28, 235, 461, 26);
    text->setFont(platform::screenFont(QStringLiteral("Geneva"), 10));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setText(QStringLiteral("Dictionary data from the FreeDict project."));

    CreditsBTN = new QPushButton(QStringLiteral("Credits..."), this);
    CreditsBTN->setGeometry(266, 276, 139, 20);
    // Keeps Return on OK even while this button has the focus.
    CreditsBTN->setAutoDefault(false);
    connect(CreditsBTN, &QPushButton::clicked, this, &AboutBox::CreditsBTN_Action);

    OKBTN = new QPushButton(QStringLiteral("OK"), this);
    OKBTN->setGeometry(417, 276, 80, 20);
    OKBTN->setDefault(true);
    connect(OKBTN, &QPushButton::clicked, this, &AboutBox::OKBTN_Action);

    Open();
}

QString AboutBox::homePage()
{
    return platform::Settings::HomePage();
}

void AboutBox::Open()
{
    if (App* app = App::instance())
        setWindowTitle(app->AppType().addAppName(QStringLiteral("%a")));
}

void AboutBox::VisitUsOnlineBTN_Open()
{
    VisitUsOnlineBTN->setIcon(QIcon(QStringLiteral(":/cicn/5002.png")));
}

void AboutBox::VisitUsOnlineBTN_Action()
{
    QDesktopServices::openUrl(QUrl(homePage()));
}

void AboutBox::CreditsBTN_Action()
{
    CreditsWindow* credits = SharedWindow<CreditsWindow>::instance();
    credits->show();
    credits->raise();
    credits->activateWindow();
}

void AboutBox::OKBTN_Action()
{
    close();
}
