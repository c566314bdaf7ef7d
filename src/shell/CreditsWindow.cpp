/*
 * Lays out the whole dialog in its constructor at fixed pixel positions, with the label and button
 * as its children, and closes it when OK is clicked.
 */
#include "CreditsWindow.h"

#include <QLabel>
#include <QPushButton>

CreditsWindow::CreditsWindow(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setFixedSize(327, 231);
    setAutoFillBackground(true);
    QPalette white = palette();
    // Only the Window role turns white; the text and the button keep the colours of the inherited
    // palette.
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setWindowTitle(QStringLiteral("Credits"));

    CreditsTEXT = new QLabel(this);
    CreditsTEXT->setGeometry(20, 16, 285, 162);
    CreditsTEXT->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    CreditsTEXT->setWordWrap(true);
    CreditsTEXT->setText(QStringLiteral(
        "By: the Quorvel dictionary team.\n\n"
        "Special Thanks to: the FreeDict project and its contributors, the Qt, SQLite, PCRE2, "
        "eSpeak NG and libsodium developers."));

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    // The button ends at 225 + 80 = 305, the same right edge as the text (20 + 285).
    PushButton1->setGeometry(225, 190, 80, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &CreditsWindow::PushButton1_Action);
}

void CreditsWindow::PushButton1_Action()
{
    close();
}
