/*
 * Builds the whole notice in the constructor and lets either button end it. Enable Checking first
 * stores the preference and sets the scheduler's timer repeating, which undoes the two steps of
 * Disable Checking in the update dialog. Nothing is refreshed later, so the shared instance keeps
 * the texts and the picture it was built with.
 */
#include "VersionCheckDisableWD.h"

#include "core/QuorvelPrefs.h"
#include "platform/FontNumbers.h"
#include "platform/Timer.h"
#include "shell/App.h"

#include <QLabel>
#include <QPushButton>

VersionCheckDisableWD::VersionCheckDisableWD(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setFixedSize(433, 130);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    VersCheckDisableWDokBTN = new QPushButton(QStringLiteral("OK"), this);
    VersCheckDisableWDokBTN->setGeometry(333, 90, 80, 20);
    VersCheckDisableWDokBTN->setFont(platform::screenFont(QString(), 12));
    VersCheckDisableWDokBTN->setDefault(true);
    connect(VersCheckDisableWDokBTN, &QPushButton::clicked, this,
            &VersionCheckDisableWD::VersCheckDisableWDokBTN_Action);

    Canvas1 = new QLabel(this);
    Canvas1->setGeometry(20, 13, 64, 64);
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without an App the picture stays empty.
    if (App* app = App::instance())
        Canvas1->setPixmap(app->AppIcon());

    VersCheckDisableWDInfo1TEXT = new QLabel(QStringLiteral("Version checking disabled."), this);
    VersCheckDisableWDInfo1TEXT->setGeometry(105, 13, 308, 21);

    ersCheckDisableWDInfo2TEXT =
        new QLabel(QStringLiteral("You can enable version checking at any time in the preferences."), this);
    ersCheckDisableWDInfo2TEXT->setGeometry(105, 39, 308, 39);
    ersCheckDisableWDInfo2TEXT->setFont(platform::screenFont(QStringLiteral("Geneva"), 10));
    ersCheckDisableWDInfo2TEXT->setWordWrap(true);
    ersCheckDisableWDInfo2TEXT->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    VersCheckDisableWDEnableBTN = new QPushButton(QStringLiteral("Enable Checking"), this);
    VersCheckDisableWDEnableBTN->setGeometry(110, 90, 132, 20);
    // Push buttons in a QDialog are auto-default, so this one would take the Return key when it
    // has the focus; switched off, Return stays with OK.
    VersCheckDisableWDEnableBTN->setAutoDefault(false);
    VersCheckDisableWDEnableBTN_Open();
    connect(VersCheckDisableWDEnableBTN, &QPushButton::clicked, this,
            &VersionCheckDisableWD::VersCheckDisableWDEnableBTN_Action);
}

void VersionCheckDisableWD::VersCheckDisableWDEnableBTN_Open() {}

void VersionCheckDisableWD::VersCheckDisableWDokBTN_Action()
{
    // Ends the modal loop and hides the dialog without destroying it, as delete-on-close is not
    // set here, so the shared instance can be shown again.
    close();
}

void VersionCheckDisableWD::VersCheckDisableWDEnableBTN_Action()
{
    if (App* app = App::instance()) {
        if (QuorvelPrefs* prefs = app->prefs())
            prefs->setValue(QStringLiteral("AutoCheckForUpdates"), true);
        // Needed besides the preference: Cron's Action does not read that value, so it is the mode
        // that brings the ticks back.
        if (app->CheckTimer)
            app->CheckTimer->setMode(Timer::ModeMultiple);
    }
    close();
}
