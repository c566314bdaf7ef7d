/*
 * Builds the dialog's controls, carries values between them and the preferences store, and runs
 * speech trials and manual update checks. Construction makes the controls first, then runs their
 * open handlers, then Open, since the handlers reach across to other controls. A page change goes
 * from a button's Action signal through Button_Action and setPanelValue to Panel_Change, which
 * fills the font list when it is empty. Both the OK handler and the speech loader work through the
 * main window and the application's speech object, and do less when either is absent. The flag
 * checking_ spans a manual check, from CheckBTN_Action to one of two callbacks, and keeps the
 * window open meanwhile.
 */
#include "PreferencesWD.h"

#include "AccKeyActionStaticText.h"
#include "LabelForFocusObjBind.h"
#include "PrefBackground.h"
#include "PrefButton.h"
#include "PrefPictures.h"

#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "core/GlobalsPictures.h"
#include "core/QuorvelPrefs.h"
#include "mainwindow/ChasingArrows.h"
#include "mainwindow/MainWindow.h"
#include "platform/Exceptions.h"
#include "platform/FontNumbers.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/SpeechMBS.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/VoiceMBS.h"
#include "shell/App.h"
#include "update/MenuVersionChecker.h"
#include "update/VersionCheckClass.h"
#include "update/VersionCheckResultsWD.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>

namespace {

// Looked up in EIFolder by RefreshControls just to learn whether the file exists; writing goes
// through the store.
const char* const kPreferencesFile = "Preferences";
// The slider's range and the clamp in LoadInitialSpeechPref share these bounds, and a rate that is
// not a number falls to the lower one.
const int kMinRate = 175;
const int kMaxRate = 350;

// Turns a missing application object into an exception, so callers use the reference without a
// null test.
App& app()
{
    App* a = App::instance();
    if (!a)
        throw NilObjectException(QStringLiteral("the Preferences window needs the application"));
    return *a;
}

// Fetches the store anew at each call and throws when there is none, so calls can be chained on
// the result.
QuorvelPrefs& prefs()
{
    QuorvelPrefs* p = app().prefs();
    if (!p)
        throw NilObjectException(QStringLiteral("the Preferences window needs the preferences"));
    return *p;
}

} // namespace

namespace {

// The main window, the one document window (none before it is made).
MainWindow* findMainWindow()
{
    // Qt lists hidden top-level windows here too, so the main window is found even while it is not
    // showing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<MainWindow*>(w))
            return main;
    return nullptr;
}

} // namespace

// The main window, when found, becomes the parent: Qt keeps the dialog above it and deletes the
// dialog with it. A null parent makes the dialog stand alone.
PreferencesWD::PreferencesWD() : QDialog(findMainWindow())
{
    // 1. The window's own settings, the controls, the label bindings.
    setFixedSize(DesignWidth, DesignHeight);
    setSizeGripEnabled(false);
    createControls();
    bindLabels();
    // 2. The controls' Open handlers, in creation order.
    runOpenHandlers();
    // 3. The window's Open handler.
    Open();
}

// Defined here because the header only forward declares VersionCheckClass, and unique_ptr needs
// the complete type to delete it.
PreferencesWD::~PreferencesWD() = default;

// ---------------------------------------------------------------------------------------------
// Building

void PreferencesWD::place(QWidget* w, int pageIndex, int left, int top, int width, int height)
{
    // A negative page index leaves the control on the window. For a page, top is made relative to
    // the panel: CheckBTN's 219 becomes 219 - 78 = 141 on page 2.
    if (pageIndex >= 0) {
        w->setParent(page[pageIndex]);
        top -= PanelTop;
    }
    w->setGeometry(left, top, width, height);
}

// Controls made without a parent get one in place(), which puts them on a page. From then on Qt's
// parent ownership deletes them, so the raw pointers in the class own nothing.
void PreferencesWD::createControls()
{
    const QFont lucida12 = platform::screenFont(QStringLiteral("Lucida Grande"), 12);
    const QFont geneva10 = platform::screenFont(QStringLiteral("Geneva"), 10);
    const QFont system12 = platform::screenFont(QString(), 12);

    Panel = new QStackedWidget(this);
    Panel->setGeometry(0, PanelTop, 642, 250);
    // The pages must exist before any place() call that names one. Adding them in this order gives
    // page k the stack index k, the number shared with Button and stored as LastPanel.
    for (int k = 0; k < 3; ++k) {
        page[k] = new QWidget(Panel);
        Panel->addWidget(page[k]);
    }

    CheckBTN = new QPushButton(QStringLiteral("Check Version"));
    place(CheckBTN, 2, 128, 219, 153, 29);
    // Push buttons in a dialog are auto-default, so one with the focus would answer the Return
    // key. Switching this off for the others leaves Return to OK, the default button.
    CheckBTN->setAutoDefault(false);
    connect(CheckBTN, &QPushButton::clicked, this, &PreferencesWD::CheckBTN_Action);

    RestoreButton = new QPushButton(QStringLiteral("Restore Initial Settings"), this);
    place(RestoreButton, -1, 20, 351, 190, 20);
    RestoreButton->setFont(lucida12);
    RestoreButton->setAutoDefault(false);
    connect(RestoreButton, &QPushButton::clicked, this, &PreferencesWD::RestoreButton_Action);

    CancelBTN = new QPushButton(QStringLiteral("Cancel"), this);
    place(CancelBTN, -1, 440, 351, 90, 20);
    CancelBTN->setFont(lucida12);
    CancelBTN->setAutoDefault(false);
    connect(CancelBTN, &QPushButton::clicked, this, &PreferencesWD::CancelBTN_Action);

    SaveBTN = new QPushButton(QStringLiteral("OK"), this);
    place(SaveBTN, -1, 542, 351, 80, 20);
    SaveBTN->setFont(lucida12);
    SaveBTN->setDefault(true);
    connect(SaveBTN, &QPushButton::clicked, this, &PreferencesWD::SaveBTN_Action);

    LastCheckTEXT = new QLabel;
    place(LastCheckTEXT, 2, 300, 219, 210, 51);
    LastCheckTEXT->setFont(geneva10);
    LastCheckTEXT->setWordWrap(true);
    LastCheckTEXT->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ChasingArrows1 = new ChasingArrows;
    place(ChasingArrows1, 2, 265, 260, 16, 16);
    ChasingArrows1->hide();

    AllowCHK = new QCheckBox(QStringLiteral("Allow Version Checking"));
    place(AllowCHK, 2, 128, 106, 304, 20);

    text[2] = new QLabel(QStringLiteral(
        "This application, can periodically check for new versions to let you take advantage of "
        "new and updated features. Checking require a network connection. No personal "
        "information about you is sent."));
    place(text[2], 2, 149, 134, 356, 73);
    text[2]->setFont(geneva10);
    text[2]->setWordWrap(true);
    text[2]->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The checker reports through these two callbacks, and either one ends what CheckBTN_Action
    // begins. They capture this, and the window owns the checker.
    UpdateCheck = std::make_unique<VersionCheckClass>();
    UpdateCheck->onUpdateAvailable = [this] { UpdateCheck_CallUpdateAvailable(); };
    UpdateCheck->onError = [this](int code) { UpdateCheck_CallError(code); };

    SpeechVoicesLIST = new QListWidget;
    place(SpeechVoicesLIST, 1, 67, 118, 239, 143);
    SpeechVoicesLIST->setFont(system12);
    SpeechVoicesLIST->setSelectionMode(QAbstractItemView::SingleSelection);
    SpeechVoicesLIST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SpeechVoicesLIST->setTextElideMode(Qt::ElideRight);

    text[1] = new QLabel(QStringLiteral("Voices:"));
    place(text[1], 1, 67, 95, 239, 20);

    SpeechSpeedSLIDE = new QSlider(Qt::Horizontal);
    place(SpeechSpeedSLIDE, 1, 321, 195, 230, 16);
    SpeechSpeedSLIDE->setRange(kMinRate, kMaxRate);
    SpeechSpeedSLIDE->setSingleStep(1);
    SpeechSpeedSLIDE->setPageStep(20);

    text[0] = new QLabel(QStringLiteral("Speed:"));
    place(text[0], 1, 321, 163, 230, 20);

    Background = new PrefBackground(this);
    place(Background, -1, 0, 0, 642, 71);

    const QStringList captions{QStringLiteral("General"), QStringLiteral("Speech"), QStringLiteral("Updates")};
    // Each left edge is the sum of the widths before it: 0 + 82 = 82, then 82 + 78 = 160.
    // Button_Open may shift them.
    const int lefts[3] = {0, 82, 160};
    const int widths[3] = {82, 78, 78};
    // The signal handlers copy k, because the argument of makeButton is gone by the time a signal
    // arrives. Connecting here lets the later open() calls reach Button_Open.
    auto makeButton = [&](int k) {
        Button[k] = new PrefButton(Background);
        Button[k]->setObjectName(QStringLiteral("Button"));
        Button[k]->caption = captions[k];
        Button[k]->setGeometry(lefts[k], 0, widths[k], 71);
        connect(Button[k], &PrefButton::Open, this, [this, k] { Button_Open(k); });
        connect(Button[k], &PrefButton::Action, this, [this, k] { Button_Action(k); });
    };
    makeButton(0);
    Button[0]->selected = true;
    makeButton(1);

    SpeechSpeedNOTCH = new QWidget;
    place(SpeechSpeedNOTCH, 1, 321, 219, 230, 8);
    // The notches are painted from eventFilter, so a plain QWidget does without a subclass of its
    // own.
    SpeechSpeedNOTCH->installEventFilter(this);

    Separator1 = new QFrame(this);
    place(Separator1, -1, 5, 335, 632, 4);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);

    TryBTN = new QPushButton(QStringLiteral("Try"));
    place(TryBTN, 1, 466, 239, 85, 22);
    TryBTN->setAutoDefault(false);
    connect(TryBTN, &QPushButton::clicked, this, &PreferencesWD::TryBTN_Action);

    // Button[2] is null until this point, so code that walks all three buttons must wait until
    // createControls has finished.
    makeButton(2);

    FontsPOPUP = new QComboBox;
    place(FontsPOPUP, 0, 273, 112, 131, 19);
    // Connected while the list is still empty. The filling comes later, in fillFontList, which
    // blocks the signal for its duration.
    connect(FontsPOPUP, &QComboBox::currentIndexChanged, this, &PreferencesWD::FontsPOPUP_Change);

    SizePOPUP = new QComboBox;
    place(SizePOPUP, 0, 273, 144, 76, 20);
    SizePOPUP->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("12"),
                         QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                         QStringLiteral("24"), QStringLiteral("36")});
    // Adding items to an empty combo box selects the first one; -1 undoes that, so no size counts
    // as chosen until Panel_Change picks it. The signal is connected only afterwards, because its
    // handler uses PreviewTEXT[0], which is not made yet.
    SizePOPUP->setCurrentIndex(-1);
    connect(SizePOPUP, &QComboBox::currentIndexChanged, this, &PreferencesWD::SizePOPUP_Change);

    PreviewRECT[0] = new QFrame;
    place(PreviewRECT[0], 0, 152, 192, 239, 30);

    // Lies over PreviewRECT[0] at the same place. Later siblings are drawn on top, so making the
    // label first would let the frame's background cover the text.
    PreviewTEXT[0] = new QLabel;
    place(PreviewTEXT[0], 0, 152, 192, 239, 31);
    PreviewTEXT[0]->setFont(system12);
    PreviewTEXT[0]->setAlignment(Qt::AlignCenter);

    AccKeyTEXT[0] = new AccKeyActionStaticText(QStringLiteral("Show &text as:"));
    place(AccKeyTEXT[0], 0, 110, 111, 149, 21);
    AccKeyTEXT[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    AccKeyTEXT[1] = new AccKeyActionStaticText(QStringLiteral("&Size:"));
    place(AccKeyTEXT[1], 0, 110, 144, 149, 20);
    AccKeyTEXT[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void PreferencesWD::bindLabels()
{
    // The binders are held in members, so the window keeps them alive beyond this call.
    binders_[0] = LabelForFocusObjBind::make();
    binders_[0]->bind(AccKeyTEXT[0], FontsPOPUP);
    binders_[1] = LabelForFocusObjBind::make();
    binders_[1]->bind(AccKeyTEXT[1], SizePOPUP);
}

void PreferencesWD::runOpenHandlers()
{
    // In creation order; the controls not named here have no Open handler.
    Panel_Open();
    RestoreButton_Open();
    Button[0]->open();
    Button[1]->open();
    Button[2]->open();
    PreviewRECT_Open();
}

// ---------------------------------------------------------------------------------------------
// Opening, activation, closing

void PreferencesWD::showPreferences()
{
    PreferencesWD* window = SharedWindow<PreferencesWD>::instance();
    // ShowModal on a window already showing would nest a second event loop inside the first, so an
    // open window is only brought forward.
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    window->ShowModal();
}

void PreferencesWD::ShowModal()
{
    QPointer<PreferencesWD> self(this);
    QEventLoop loop;
    connect(this, &PreferencesWD::closed, &loop, &QEventLoop::quit);
    // Ends the loop as well when the window is deleted without a close event, for instance
    // together with its parent.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Must come before show(), because Qt applies a changed modality only when the window is next
    // shown.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Handlers run during showing may already have closed or deleted the window. A quit() sent
    // before exec() has no effect, so entering the loop then would wait for a signal that has
    // already passed.
    if (self && isVisible())
        loop.exec(QEventLoop::DialogExec);
}

void PreferencesWD::showWithPanel(int pageIndex)
{
    // An index outside the three buttons is ignored, and the window then shows the page it already
    // has.
    if (pageIndex >= 0 && pageIndex < int(Button.size()))
        Button[pageIndex]->push();
    ShowModal();
}

void PreferencesWD::Open()
{
    setWindowTitle(app().AppType().addAppName(QStringLiteral("%a Preferences")));
    LoadInitialSpeechPref();
    // A stored page outside the three shows the General page.
    int last = prefs().getIntValue(QStringLiteral("LastPanel"));
    if (last < 0 || last >= int(Button.size()))
        last = 0;
    Button[last]->push();
}

void PreferencesWD::Activate()
{
    RefreshControls();
}

void PreferencesWD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first showing counts as an activation even where the window system activates the
    // window late or not at all.
    if (!opened_) {
        // Later activations come through changeEvent. When that event also arrives at the first
        // showing, RefreshControls runs twice, which merely reads the same store again.
        opened_ = true;
        Activate();
    }
}

void PreferencesWD::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event comes both on gaining and on losing activation; the second test keeps only the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Activate();
}

void PreferencesWD::closeWindow()
{
    close();
}

void PreferencesWD::closeEvent(QCloseEvent* event)
{
    // While a manual check runs the window stays (OK and Cancel are disabled).
    if (checking_) {
        // An ignored close event makes close() leave the window showing, so the check's callbacks
        // still find it there.
        event->ignore();
        return;
    }
    event->accept();
    // Lets go of the trial's channel before closed() is raised, since that signal ends the loop in
    // ShowModal and hands control back to its caller.
    TestVoice.reset();
    emit closed();
}

// Overridden so that a rejected dialog passes through close() and closeEvent, which raises the
// closed() signal that ShowModal waits for.
void PreferencesWD::reject()
{
    // Escape and the close box are Cancel.
    if (!checking_)
        CancelBTN_Action();
}

MainWindow* PreferencesWD::mainWindow() const
{
    return findMainWindow();
}

// ---------------------------------------------------------------------------------------------
// Page panel and page buttons

int PreferencesWD::panelValue() const
{
    return Panel->currentIndex();
}

// Calls Panel_Change directly, because QStackedWidget signals only a real change of page.
// RestoreButton_Action depends on this when it sets page 0 while page 0 is already shown.
void PreferencesWD::setPanelValue(int pageIndex)
{
    Panel->setCurrentIndex(pageIndex);
    Panel_Change();
}

void PreferencesWD::Panel_Open()
{
    setPanelValue(0);
}

void PreferencesWD::Panel_Change()
{
    // The fonts are read only for the General page and only into an empty list: once at
    // construction, and again after Restore has cleared it.
    if (panelValue() != 0 || FontsPOPUP->count() > 0)
        return;
    fillFontList(QFontDatabase::families());

    // The stored font, or in its place "Baskerville", which the platform draws in an installed
    // book serif when it is missing: then that serif's row is selected.
    const QString stored = prefs().getStrValue(QStringLiteral("MainWDTextFont"));
    int row = Globals::SearchWithListSorted(FontsPOPUP, stored);
    // A stored font missing from the list is replaced in the store at once, without waiting for
    // OK. The search then tries "Baskerville", then the family that stands in for it; if both
    // fail, row stays negative and no font is selected.
    if (row < 0) {
        const QString first = QStringLiteral("Baskerville");
        if (stored != first)
            prefs().setValue(QStringLiteral("MainWDTextFont"), first);
        row = Globals::SearchWithListSorted(FontsPOPUP, first);
        if (row < 0)
            row = Globals::SearchWithListSorted(FontsPOPUP, platform::bookFontFamily(first));
    }
    FontsPOPUP->setCurrentIndex(row);
    // The size is matched as text: a stored 16 looks for "16", which is row 6 of the list.
    SizePOPUP->setCurrentIndex(
        Globals::Search(SizePOPUP, QString::number(prefs().getIntValue(QStringLiteral("MainWDTextSize")))));
    // Selecting a row that was selected already raises no change; the preview follows anyway.
    UpdateTextPreview();
}

void PreferencesWD::fillFontList(const QStringList& names)
{
    // Inserting into an empty combo box selects the first item, and later insertions above it
    // shift the current index. Unblocked, each such change would redraw the preview.
    const QSignalBlocker quiet(FontsPOPUP); // rows are selected once the list is full
    for (const QString& name : names) {
        Globals::SortedInsert(FontsPOPUP, name);
        platform::yield();
    }
    // Cleared while signals are still blocked, so that choosing any row afterwards counts as a
    // change.
    FontsPOPUP->setCurrentIndex(-1);
}

// Called through each button's Open signal, once all three buttons exist, because it may move the
// ones after it.
void PreferencesWD::Button_Open(int index)
{
    PrefButton* button = Button[index];
    switch (index) {
    case 0:
        button->pictNormal = PrefPictures::PrefsGeneralIcon();
        button->pictMask = PrefPictures::PrefsGeneralMask();
        break;
    case 1:
        button->pictNormal = QPixmap(QStringLiteral(":/cicn/5021.png"));
        button->pictMask = QPixmap::fromImage(Globals::copyTo32bit(QImage(QStringLiteral(":/cicn/6021.png"))));
        break;
    default:
        button->pictNormal = PrefPictures::UpdatePrefIcon();
        button->pictMask = PrefPictures::UpdatePrefMask();
        break;
    }
    // A caption too wide for its button widens it; the buttons after it stay packed.
    const int needed = 6 * int(button->caption.size());
    // The estimate is six pixels a character: "General" needs 42 and "Speech" 36, so the present
    // captions fit. A caption of 15 characters on the first button would need 90, more than 82,
    // and widen it to 100; Speech would then move from 82 to 100 and Updates from 160 to 178.
    if (button->width() < needed) {
        button->resize(needed + 10, button->height());
        for (int k = index + 1; k < int(Button.size()); ++k)
            Button[k]->move(Button[k - 1]->x() + Button[k - 1]->width(), Button[k]->y());
    }
}

void PreferencesWD::Button_Action(int index)
{
    setPanelValue(index);
}

// ---------------------------------------------------------------------------------------------
// Restore, Cancel, OK

void PreferencesWD::RestoreButton_Open() {}

void PreferencesWD::RestoreButton_Action()
{
    switch (panelValue()) {
    case 0:
        if (app().hooks.refreshToolbarTheme)
            app().hooks.refreshToolbarTheme(QString());
        // Both values must be in the store before setPanelValue(0) below, because Panel_Change
        // reads them back from there to select the rows.
        prefs().setValue(QStringLiteral("MainWDTextFont"), QStringLiteral("Baskerville"));
        prefs().setValue(QStringLiteral("MainWDTextSize"), qint32(16));
        // Only an empty list makes Panel_Change fill and select again; with the rows left in place
        // it would return at once.
        FontsPOPUP->clear();
        setPanelValue(0);
        break;
    case 1:
        LoadInitialSpeechPref();
        break;
    case 2:
        AllowCHK->setChecked(true);
        if (app().CheckTimer)
            app().CheckTimer->setMode(Timer::ModeMultiple);
        break;
    default:
        break;
    }
}

void PreferencesWD::CancelBTN_Action()
{
    closeWindow();
}

void PreferencesWD::SaveBTN_Action()
{
    QuorvelPrefs& store = prefs();
    // 1. The automatic checks.
    const bool allow = AllowCHK->isChecked();
    store.setValue(QStringLiteral("AutoCheckForUpdates"), allow);
    if (app().CheckTimer)
        app().CheckTimer->setMode(allow ? Timer::ModeMultiple : Timer::ModeOff);

    // 2. The voice and rate, and a new channel for the main window. With no voice row (no
    // voice stored, or an empty list) the main window keeps its channel and the store its values.
    if (SpeechMBS* speech = app().theSpeech(); speech && SpeechVoicesLIST->currentRow() >= 0) {
        // Voices are numbered from 1 and rows from 0, so row 0 is stored as 1.
        // LoadInitialSpeechPref subtracts the one again.
        const qint32 index = SpeechVoicesLIST->currentRow() + 1;
        store.setValue(QStringLiteral("VOICEindex"), index);
        // Stays null when the voice cannot be had or gives no channel. The index and rate are
        // stored even so, but setSpeechVoice is not called.
        std::shared_ptr<SpeechChannelMBS> channel;
        if (const std::shared_ptr<VoiceMBS> voice = speech->Voice(index))
            channel = voice->NewChannel();
        MainWindow* main = mainWindow();
        if (main && channel)
            main->setSpeechVoice(channel);
        store.setValue(QStringLiteral("VOICErate"), qint32(SpeechSpeedSLIDE->value()));
        if (channel)
            channel->Rate = SpeechSpeedSLIDE->value();
    }

    // 3. The results' font and size, shown at once by a new search.
    if (FontsPOPUP->count() > 0) {
        store.setValue(QStringLiteral("MainWDTextFont"), FontsPOPUP->currentText());
        store.setValue(QStringLiteral("MainWDTextSize"), qint32(Globals::CInt(SizePOPUP->currentText())));
        // The search is started through its own button, and only after the font and size above are
        // stored. Qt's click() does nothing while that button is disabled.
        if (MainWindow* main = mainWindow())
            main->FindBTN->click();
    }

    // 4. The page shown.
    store.setValue(QStringLiteral("LastPanel"), qint32(panelValue()));

    // 5. The file, at once. When it cannot be written the values stay in the store, which the
    // application writes again at quit.
    try {
        store.writeToFile();
    } catch (const RuntimeException& e) {
        // The exception ends here, so a failed write is reported and the window still closes.
        app().showMessageBox(QStringLiteral("The preferences could not be written."), e.Message, 0, QString());
    }

    // 6.
    closeWindow();
}

// ---------------------------------------------------------------------------------------------
// General page

void PreferencesWD::FontsPOPUP_Change()
{
    UpdateTextPreview();
}

void PreferencesWD::SizePOPUP_Change()
{
    UpdateTextPreview();
}

void PreferencesWD::UpdateTextPreview()
{
    QLabel* preview = PreviewTEXT[0];
    // Row -1 means no choice: the family is then empty and the size 0, and the tests below leave
    // the application's font as it is in that respect.
    const QString family = FontsPOPUP->currentIndex() >= 0 ? FontsPOPUP->currentText() : QString();
    const int size = SizePOPUP->currentIndex() >= 0 ? Globals::CInt(SizePOPUP->currentText()) : 0;
    // The preview draws as the results do: a missing book face in its stand-in. Without a size
    // row the font keeps the standard size.
    platform::bookFontFamily(family);
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    // The number is taken as pixels, not points, so the preview's height does not depend on the
    // screen's logical resolution.
    if (size > 0)
        font.setPixelSize(size);
    preview->setFont(font);
    preview->setText(family);
}

void PreferencesWD::PreviewRECT_Open()
{
    // Dark edges at the top and left with light ones at the bottom and right make the box look
    // sunken. The colours are read from the palette once, when the controls open.
    const QPalette pal = palette();
    PreviewRECT[0]->setStyleSheet(
        QStringLiteral("QFrame { border-style: solid; border-width: 1px; border-top-color: %1; "
                       "border-left-color: %1; border-bottom-color: %2; border-right-color: %2; "
                       "background-color: %3; }")
            .arg(pal.color(QPalette::Dark).name(), pal.color(QPalette::Light).name(),
                 pal.color(QPalette::Window).name()));
}

// ---------------------------------------------------------------------------------------------
// Speech page

void PreferencesWD::LoadInitialSpeechPref()
{
    MainWindow* main = mainWindow();
    SpeechMBS* speech = app().theSpeech();
    // On opening, the voice list then stays empty, so both Try and the speech step of OK find no
    // current row and do nothing.
    if (!main || !main->SpeechVoice || !speech) {
        Button[1]->setEnabled(false);
        return;
    }
    // Restore on the Speech page calls this again, so the rows of the earlier call must go first.
    SpeechVoicesLIST->clear();
    const int count = speech->VoiceCount();
    // A voice that cannot be had still gets an empty row. Skipping it would break the rule that
    // row n - 1 stands for voice n, on which Try and OK rely.
    for (int n = 1; n <= count; ++n) {
        const std::shared_ptr<VoiceMBS> voice = speech->Voice(n);
        SpeechVoicesLIST->addItem(voice ? voice->Name() : QString());
        platform::yield();
    }
    // A stored 3 selects row 2. A stored 0 gives -1, and a number beyond the last voice is out of
    // range; both leave no row selected.
    const int row = prefs().getIntValue(QStringLiteral("VOICEindex")) - 1;
    if (row >= 0 && row < SpeechVoicesLIST->count()) {
        SpeechVoicesLIST->setCurrentRow(row);
        SpeechVoicesLIST->scrollToItem(SpeechVoicesLIST->item(row), QAbstractItemView::PositionAtTop);
    } else {
        SpeechVoicesLIST->setCurrentRow(-1);
    }
    // The rate cut to a whole number and held within the slider's range.
    const double rate = std::trunc(main->SpeechVoice->Rate);
    // A rate of 200.7 shows as 200, 120 as 175 and 400 as 350. The test for not-a-number comes
    // first because clamp would pass such a value on, and converting it to int is undefined.
    SpeechSpeedSLIDE->setValue(int(std::isnan(rate) ? kMinRate : std::clamp(rate, double(kMinRate), double(kMaxRate))));
}

void PreferencesWD::SpeechSpeedNOTCH_Paint(QPainter& g)
{
    g.setPen(palette().color(QPalette::Dark));
    const int w = SpeechSpeedNOTCH->width();
    const int h = SpeechSpeedNOTCH->height();
    // Seven pixels stay free at each end and the rest is cut into 12 steps. At the width of 230 a
    // step is 216 / 12 = 18, which draws 13 lines from x = 7 to x = 223.
    const int step = (w - 14) / 12;
    // Below a width of 26 the division gives 0 or less, and the loop would never reach its end.
    if (step < 1)
        return;
    for (int x = 7; x <= w - 7; x += step) {
        g.drawLine(x, 0, x, h);
        platform::yield();
    }
}

bool PreferencesWD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpeechSpeedNOTCH && event->type() == QEvent::Paint) {
        // Qt allows painting on a widget only during its paint event, and the filter runs inside
        // that event. Returning true keeps the widget's own painting from following.
        QPainter g(SpeechSpeedNOTCH);
        SpeechSpeedNOTCH_Paint(g);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PreferencesWD::TryBTN_Action()
{
    SpeechMBS* speech = app().theSpeech();
    const int row = SpeechVoicesLIST->currentRow();
    // Without a voice row there is nothing to try.
    if (!speech || row < 0)
        return;
    // Dropped first, so that when no new channel can be made TestVoice is empty and the failure
    // branch below runs. A channel that speaks stays in this member until the next trial or the
    // closing of the window.
    TestVoice.reset();
    if (const std::shared_ptr<VoiceMBS> voice = speech->Voice(row + 1))
        TestVoice = voice->NewChannel();
    bool spoken = false;
    if (TestVoice) {
        // Set before Speak, so the trial is spoken at the slider's speed even though nothing has
        // been stored.
        TestVoice->Rate = SpeechSpeedSLIDE->value();
        spoken = TestVoice->Speak(QStringLiteral("Hello, I'm ") + SpeechVoicesLIST->item(row)->text() +
                                  QStringLiteral(", your english assistant"));
    }
    // A missing voice, a missing channel and a refused Speak all end here. The Speech button is
    // disabled and the General button pushed, to lead away from a page that cannot work.
    if (!spoken) {
        app().showMessageBox(QStringLiteral("An error occured trying to speak the text."), QString(), 0, QString());
        Button[1]->setEnabled(false);
        Button[0]->push();
        TestVoice.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Updates page

void PreferencesWD::RefreshControls()
{
    // Runs at every activation and rewrites the status line from the stored date, so the outcome
    // text left by UpdateCheck_CallError lasts only until then.
    QuorvelPrefs& store = prefs();
    AllowCHK->setChecked(store.getBoolValue(QStringLiteral("AutoCheckForUpdates")));
    // Before the preferences file is first written the checks show on.
    if (!app().EIFolder.child(QLatin1String(kPreferencesFile)).exists())
        AllowCHK->setChecked(true);
    const std::shared_ptr<Date> last = store.getDateValue(QStringLiteral("LastUpdateCheck"));
    // A missing date and one of zero seconds both count as never run.
    if (last && last->totalSeconds() != 0) {
        const QDateTime when = last->toQDateTime();
        const QLocale locale;
        LastCheckTEXT->setText(QStringLiteral("Status: version checking was last run at ") +
                               locale.toString(when.time(), QLocale::ShortFormat) + QStringLiteral(" on ") +
                               locale.toString(when.date(), QLocale::ShortFormat));
    } else {
        LastCheckTEXT->setText(QStringLiteral("Status: never run."));
    }
}

void PreferencesWD::setChecking(bool checking)
{
    // The flag makes closeEvent and reject refuse, and the disabled buttons show the same to the
    // user. Disabling CheckBTN also keeps a second check from starting on the one reused checker.
    checking_ = checking;
    CheckBTN->setEnabled(!checking);
    AllowCHK->setEnabled(!checking);
    SaveBTN->setEnabled(!checking);
    CancelBTN->setEnabled(!checking);
    ChasingArrows1->setVisible(checking);
}

void PreferencesWD::CheckBTN_Action()
{
    const AppTypeConst& type = app().AppType();
    UpdateCheck->productLocalization = QStringLiteral("English");
    UpdateCheck->productName = type.ApplicationName;
    UpdateCheck->productTag = type.versionCheckingTag;
    UpdateCheck->productVersion = type.version;
    // This flag belongs to the whole application and stays set until one of the two callbacks
    // clears it.
    app().updateCheckInProgress = true;
    // Set before the call because a callback may come from inside it and clear the flag again. Set
    // afterwards, it would lock the window with no callback left to release it.
    checking_ = true;
    UpdateCheck->CallCheckForUpdate();
    // An outcome reported at once has enabled the controls already.
    if (checking_)
        setChecking(true);
}

void PreferencesWD::UpdateCheck_CallUpdateAvailable()
{
    // Stored before the results appear, because this handler does not write the status line
    // itself: the next activation reads the date from the store.
    prefs().setValue(QStringLiteral("LastUpdateCheck"), std::make_shared<Date>());
    setChecking(false);
    {
        // The block destroys the results window before the flag below is cleared, so the check
        // counts as in progress for as long as the results are shown.
        VersionCheckResultsWD shown(UpdateCheck->updateURL, UpdateCheck->updateTitle,
                                    UpdateCheck->updateText, this); // returns once closed
    }
    app().updateCheckInProgress = false;
}

// Code 0, a check that found nothing new, arrives here as well, so not every call is a failure.
// The time of the check is recorded either way.
void PreferencesWD::UpdateCheck_CallError(int code)
{
    prefs().setValue(QStringLiteral("LastUpdateCheck"), std::make_shared<Date>());
    setChecking(false);
    app().updateCheckInProgress = false;
    platform::beep();
    LastCheckTEXT->setText(QStringLiteral("Status: ") + outcomeText(code));
}

QString PreferencesWD::outcomeText(int code)
{
    // The status line says "no updates" in its own words; every failure reads as the menu
    // check's alert does.
    if (code == 0)
        return QStringLiteral("no updates available.");
    return MenuVersionChecker::informativeText(code);
}
