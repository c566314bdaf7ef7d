#pragma once
// The update dialog: a newer version's title and information text beside a blinking icon, with
// Download (opens the download page in the default browser), Later and Disable Checking (turns
// the automatic checks off, confirmed by VersionCheckDisableWD). The constructor shows it
// modally and returns when it has closed; a new dialog is made for each use:
//
//   VersionCheckResultsWD shown(check.updateURL, check.updateTitle, check.updateText);
//
// The title and the text come from the network: they are shown as plain text, whatever they
// hold, and Download opens only an http or https address.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Timer;

class VersionCheckResultsWD : public QDialog {
    Q_OBJECT
public:
    VersionCheckResultsWD(const QString& url, const QString& title, const QString& text,
                          QWidget* parent = nullptr);

    QString updateURL; // the address Download opens

    QPushButton* VersChecResWDdisableBTN;
    QPushButton* VersChecResWDcancBTN;
    QPushButton* VersChecResWDokBTN;
    QLabel* UpdateLABEL;
    QPlainTextEdit* UpdateTEXT;
    QLabel* Canvas1;
    Timer* Timer1;

    // The two pictures of the blinking icon, each loaded at its first use and kept.
    static const QPixmap& UpdateIcon1();
    static const QPixmap& UpdateIcon2();

    // Whether Download may open url: an http or https address with a host.
    static bool isDownloadAddress(const QString& url);

    void VersChecResWDokBTN_Action();
    void VersChecResWDcancBTN_Action();
    void VersChecResWDdisableBTN_Action();
    void Timer1_Action();

    // The cancel key and the window's close box are Later.
    void reject() override;

private:
    void VersChecResWDdisableBTN_Open();
};
