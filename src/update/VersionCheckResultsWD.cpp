/*
 * Builds the update dialog, fills it with the version file's texts and runs it, all within the
 * constructor, so clicks and timer ticks are served while the constructor still waits in exec.
 * Download and Later close it as accepted and rejected; Disable Checking also turns the
 * scheduler's timer off and shows the confirming notice. The download address is stored before
 * exec but tested only when Download is clicked. The blinking icon swaps two pictures that are
 * kept after the dialog is gone.
 */
#include "VersionCheckResultsWD.h"

#include "core/QuorvelPrefs.h"
#include "platform/Browser.h"
#include "platform/FontNumbers.h"
#include "platform/SharedWindow.h"
#include "platform/StandardAlertMBS.h"
#include "platform/Timer.h"
#include "shell/App.h"
#include "update/VersionCheckDisableWD.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace {

// One line end for the field, whichever the version file used (CR LF, LF CR, CR or LF).
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    // The single CR goes last: replaced first, it would make two line feeds of CR LF. LF CR LF CR
    // becomes LF LF CR at the first step and LF LF at the second.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

const QPixmap& keptPicture(int number)
{
    // Loaded at the first use; the same picture from then on.
    static QPixmap icons[2];
    static bool loaded[2] = {false, false};
    const int i = number == 178 ? 0 : 1;
    if (!loaded[i]) {
        icons[i] = QPixmap(QStringLiteral(":/pict/%1.png").arg(number));
        // Set even when loading failed, so a missing picture is not tried again at each call.
        loaded[i] = true;
    }
    return icons[i];
}

} // namespace

VersionCheckResultsWD::VersionCheckResultsWD(const QString& url, const QString& title,
                                             const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    setFixedSize(505, 348);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    VersChecResWDdisableBTN = new QPushButton(QStringLiteral("Disable Checking"), this);
    VersChecResWDdisableBTN->setGeometry(20, 306, 138, 20);
    VersChecResWDdisableBTN->setAutoDefault(false);
    VersChecResWDdisableBTN_Open();
    connect(VersChecResWDdisableBTN, &QPushButton::clicked, this,
            &VersionCheckResultsWD::VersChecResWDdisableBTN_Action);

    VersChecResWDcancBTN = new QPushButton(QStringLiteral("Later"), this);
    VersChecResWDcancBTN->setGeometry(273, 306, 100, 20);
    VersChecResWDcancBTN->setAutoDefault(false);
    connect(VersChecResWDcancBTN, &QPushButton::clicked, this,
            &VersionCheckResultsWD::VersChecResWDcancBTN_Action);

    VersChecResWDokBTN = new QPushButton(QStringLiteral("Download"), this);
    VersChecResWDokBTN->setGeometry(385, 306, 100, 20);
    VersChecResWDokBTN->setDefault(true);
    connect(VersChecResWDokBTN, &QPushButton::clicked, this,
            &VersionCheckResultsWD::VersChecResWDokBTN_Action);

    UpdateLABEL = new QLabel(this);
    UpdateLABEL->setGeometry(96, 35, 389, 56);
    QFont bold = platform::screenFont(QString(), 14);
    bold.setBold(true);
    UpdateLABEL->setFont(bold);
    // A QLabel otherwise guesses whether its text is rich; as plain text, tags in a title show as
    // characters.
    UpdateLABEL->setTextFormat(Qt::PlainText);
    UpdateLABEL->setWordWrap(true);
    UpdateLABEL->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    UpdateTEXT = new QPlainTextEdit(this);
    UpdateTEXT->setGeometry(20, 97, 465, 190);
    UpdateTEXT->setReadOnly(true);
    UpdateTEXT->setBackgroundVisible(false);
    QPalette field = UpdateTEXT->palette();
    field.setColor(QPalette::Base, Qt::white);
    UpdateTEXT->setPalette(field);

    Canvas1 = new QLabel(this);
    Canvas1->setGeometry(20, 15, 70, 70);
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Canvas1->setPixmap(UpdateIcon1());

    Timer1 = new Timer(2500, Timer::ModeMultiple, this);
    connect(Timer1, &Timer::triggered, this, &VersionCheckResultsWD::Timer1_Action);

    UpdateLABEL->setText(title);
    UpdateTEXT->setPlainText(withLineFeeds(text));
    updateURL = url;
    // Comes last because the clicks served inside it need the fields set above. Virtual calls made
    // during it stop at this class: the overrides of a derived class would not take part yet.
    exec();
}

const QPixmap& VersionCheckResultsWD::UpdateIcon1()
{
    return keptPicture(178);
}

const QPixmap& VersionCheckResultsWD::UpdateIcon2()
{
    return keptPicture(175);
}

bool VersionCheckResultsWD::isDownloadAddress(const QString& url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !address.host().isEmpty();
}

void VersionCheckResultsWD::VersChecResWDdisableBTN_Open() {}

void VersionCheckResultsWD::VersChecResWDokBTN_Action()
{
    if (isDownloadAddress(updateURL)) {
        // Trimmed and parsed just as in isDownloadAddress, so the address opened is the one that
        // was tested.
        platform::ShowURL(QUrl(updateURL.trimmed(), QUrl::StrictMode));
    } else {
        // An address from the network that is no web page is never handed to the system.
        const QString message = QStringLiteral("The download address is not valid.");
        const QString informative = QStringLiteral("Please look for the new version on the maker's web site.");
        if (App* app = App::instance()) {
            app->showMessageBox(message, informative, 1, QString());
        } else {
            StandardAlertMBS alert;
            alert.MessageText = message;
            alert.ExplanationText = informative;
            alert.Run();
        }
    }
    QDialog::accept();
}

void VersionCheckResultsWD::VersChecResWDcancBTN_Action()
{
    // The base class must be named: a plain reject() would come back here through the override,
    // without end.
    QDialog::reject();
}

void VersionCheckResultsWD::reject()
{
    VersChecResWDcancBTN_Action();
}

void VersionCheckResultsWD::VersChecResWDdisableBTN_Action()
{
    if (App* app = App::instance()) {
        if (QuorvelPrefs* prefs = app->prefs())
            prefs->setValue(QStringLiteral("AutoCheckForUpdates"), false);
        if (app->CheckTimer)
            app->CheckTimer->setMode(Timer::ModeOff);
    }
    // The update dialog closes first. The notice then runs inside this click, so the constructor
    // returns only after the notice has closed too.
    QDialog::reject();
    SharedWindow<VersionCheckDisableWD>::instance()->exec();
}

void VersionCheckResultsWD::Timer1_Action()
{
    // Copies of a pixmap share its cacheKey, so equal keys mean that the first picture is showing;
    // otherwise the first is put back.
    const bool showsFirst = Canvas1->pixmap().cacheKey() == UpdateIcon1().cacheKey();
    Canvas1->setPixmap(showsFirst ? UpdateIcon2() : UpdateIcon1());
}
