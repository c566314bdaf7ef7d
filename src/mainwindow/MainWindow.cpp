/*
 * Builds the main window in code, connects its controls and menu handlers, and carries its state
 * between the screen, the preferences and the startup volume. The Find button, the recents, a
 * clicked word and the clipboard each put their text into the search field and then call Run on
 * the search thread. Changes of size meet in Resized, which sets the vertical places first and
 * then applies the horizontal anchors recorded by place. Closing goes through CancelClose, which
 * saves and asks the application to quit, and then through Close.
 */
#include "MainWindow.h"

#include "platform/FontNumbers.h"

#include "ChasingArrows.h"
#include "DisclosureTriangle.h"
#include "FindFieldWindow.h"
#include "RecentButton.h"
#include "SafePopupMenu.h"
#include "SelectAllEditField.h"
#include "SelectDictionariesWD.h"
#include "Select_Clicked_Word.h"

#include "core/AppLink.h"
#include "core/AppTypeConst.h"
#include "core/DBCModule.h"
#include "core/Globals.h"
#include "core/GlobalsDates.h"
#include "core/GlobalsPictures.h"
#include "core/QuorvelPrefs.h"
#include "engine/EIdb.h"
#include "engine/SearchThread.h"
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"
#include "platform/DialogPresenter.h"
#include "platform/PrinterSetup.h"
#include "platform/Seams.h"
#include "platform/Settings.h"
#include "platform/SharedWindow.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/StyledTextPrinter.h"
#include "platform/Thread.h"
#include "platform/WindowBounds.h"
#include "platform/toolbar/ESToolbarButton.h"
#include "platform/toolbar/ESToolbarController.h"
#include "platform/toolbar/ESToolbarEndcap.h"
#include "platform/toolbar/ESToolbarSeparator.h"
#include "platform/toolbar/WindowToolbarButton.h"
#include "shell/App.h"
#include "shell/Menu.h"
#include "shell/WindowMenuItem.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextStream>
#include <QUrl>
#include <QtEndian>

const QString MainWindow::StartupFileName = QStringLiteral("Application Startup Settings");
const QString MainWindow::DatabaseFileName = QStringLiteral("dictionary_02.vdb");

namespace {

const QString kDataType = QStringLiteral("virtualvolume/data");

// The application link and its preferences must exist before this is called; neither pointer is
// tested.
QuorvelPrefs& prefs()
{
    return *AppLink::current()->prefs();
}

// A number written with the pattern "###,###": digits grouped by thousands.
QString groupedNumber(int n)
{
    QLocale locale;
    // The locale may have grouping switched off, so that option is cleared here; 12345 becomes
    // 12,345 in an English locale.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // Layout step: a resizable document window of the design size, centred on the screen.
    content_ = new QWidget(this);
    setCentralWidget(content_);
    if (MenuBar* bar = MenuBar::current())
        setMenuBar(bar->makeQMenuBar(this));
    content_->setMinimumSize(600, 240);
    content_->setMaximumSize(32000, 32000);
    // The filter turns a resize of the content into a call of Resized, so that dragging the
    // window's edge and setting its size from code share one layout path.
    content_->installEventFilter(this);
    setWindowTitle(QStringLiteral("%a"));
    // Resized, called from here, returns at once because the controls are not made yet.
    // createControls then places them with the numbers of a window 470 high.
    setWindowSize(DesignWidth, 470);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    createControls();
    installMenuHandlers();

    // The controls' Open handlers, in creation order.
    for (int k = 0; k < 4; ++k)
        AbbreviationsTEXT_Open(k);
    kindOfSearchPOP_Open();
    AbbreviationsTRIANGLE_Open();
    theSeparator_Open();
    SpeakBTN_Open();
    ExpandCollapseBTN_Open();
    PrintBTN_Open();
    RecentsBTN_Open();
    FindClipboardBTN_Open();

    // Open must come after the handlers above. Before kindOfSearchPOP_Open, for example, the popup
    // has no rows, and the stored kind of search would fail its range test and fall back to row 0.
    Open();
}

MainWindow::~MainWindow()
{
    // The search thread reads the window; it must stop before the controls go.
    delete theSearchTHREAD;
    theSearchTHREAD = nullptr;
    // The global is a plain pointer to the database that database_ owns, so it is cleared before
    // that member is destroyed. It is left alone when it already points to another database.
    if (Globals::mainDatabase == database_.get())
        Globals::mainDatabase = nullptr;
}

// Takes places in window coordinates, as the design gives them, and turns them into places within
// the parent: the Find button at top 71 in a group at top 58 lands at 13. The parent must have
// been placed before its children, because its position and width are read here.
void MainWindow::place(QWidget* w, QWidget* parent, int left, int top, int width, int height,
                       bool anchorLeft, bool anchorRight)
{
    // A control inside another is placed relative to it.
    const QPoint origin = parent == content_ ? QPoint() : parent->pos();
    w->setGeometry(left - origin.x(), top - origin.y(), width, height);
    // Controls not tied to the right edge keep their design place and width, so nothing is
    // recorded for them.
    if (anchorRight) {
        const int parentWidth = parent == content_ ? DesignWidth : parent->width();
        anchors_.push_back({w, left - origin.x(), width, parentWidth, anchorLeft});
    }
}

void MainWindow::createControls()
{
    ToolbarControl = new ESToolbarController(content_);
    place(ToolbarControl, content_, -1, 0, 621, 57, true, true);
    connect(ToolbarControl, &ESToolbarController::ViewChanged, this,
            &MainWindow::ToolbarControl_ViewChanged);
    connect(ToolbarControl, &ESToolbarController::ToolbarHidden, this,
            &MainWindow::ToolbarControl_ToolbarHidden);

    controlGROUP = new QWidget(content_);
    place(controlGROUP, content_, 0, 58, 620, 412, true, true);
    controlGROUP->installEventFilter(this);

    FoundCounterTEXT = new QLabel(QStringLiteral("Found %f"), ToolbarControl);
    place(FoundCounterTEXT, ToolbarControl, 394, 36, 210, 14, false, true);
    FoundCounterTEXT->setFont(platform::screenFont(QString(), 11));
    FoundCounterTEXT->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The columns are 140 wide and start 146 apart, which leaves a gap of 6 between them.
    const int columnLeft[4] = {13, 159, 305, 451};
    for (int k = 0; k < 4; ++k) {
        AbbreviationsTEXT[k] = new QLabel(controlGROUP);
        place(AbbreviationsTEXT[k], controlGROUP, columnLeft[k], 409, 140, 55, true, false);
        AbbreviationsTEXT[k]->setFont(platform::screenFont(QStringLiteral("Geneva"), 10));
        AbbreviationsTEXT[k]->setWordWrap(true);
        AbbreviationsTEXT[k]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    FindWordFLD = new SelectAllEditField(controlGROUP);
    place(FindWordFLD, controlGROUP, 422, 71, 87, 21, true, true);
    FindWordFLD->setFont(platform::screenFont(QString(), 12));
    connect(FindWordFLD, &SelectAllEditField::returnPressed, this, [this] { FindBTN->click(); });

    kindOfSearchPOP = new QComboBox(controlGROUP);
    place(kindOfSearchPOP, controlGROUP, 308, 72, 104, 20, true, false);
    kindOfSearchPOP->setFont(platform::screenFont(QString(), 12));

    // The result field is a child of the content, not of controlGROUP, and lies over the group
    // because it is made later. It does not move along with the group, so
    // ToolbarControl_ToolbarHidden moves it separately.
    MainFLD = new Select_Clicked_Word(content_);
    place(MainFLD, content_, -1, 106, 620, 285, true, true);
    MainFLD->setFont(platform::screenFont(QStringLiteral("Geneva"), 12));
    connect(MainFLD, &Select_Clicked_Word::WordSelected, this, &MainWindow::MainFLD_WordSelected);

    chooseDictFilePOP = new SafePopupMenu(controlGROUP);
    place(chooseDictFilePOP, controlGROUP, 34, 72, 152, 20, true, false);
    chooseDictFilePOP->setFont(platform::screenFont(QString(), 12));
    connect(chooseDictFilePOP, &SafePopupMenu::Change, this, &MainWindow::chooseDictFilePOP_Change);

    text[1] = new QLabel(QStringLiteral("In:"), controlGROUP);
    place(text[1], controlGROUP, 5, 71, 25, 21, true, false);
    text[0] = new QLabel(QStringLiteral("find words that:"), controlGROUP);
    place(text[0], controlGROUP, 186, 69, 116, 23, true, false);
    for (QLabel* label : text) {
        label->setFont(platform::screenFont(QString(), 12));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    AbbreviationsTRIANGLE = new DisclosureTriangle(controlGROUP);
    place(AbbreviationsTRIANGLE, controlGROUP, 13, 395, 12, 12, true, false);
    connect(AbbreviationsTRIANGLE, &DisclosureTriangle::Action, this,
            &MainWindow::AbbreviationsTRIANGLE_Action);

    WorkingARROWS = new ChasingArrows(controlGROUP);
    place(WorkingARROWS, controlGROUP, 517, 72, 16, 16, false, true);
    // Stays hidden until SearchArrowsManager shows it; its timer stands still while it is hidden.
    WorkingARROWS->hide();

    FindBTN = new QPushButton(QStringLiteral("Find"), controlGROUP);
    place(FindBTN, controlGROUP, 538, 71, 67, 20, false, true);
    FindBTN->setFont(platform::screenFont(QString(), 12));
    FindBTN->setDefault(true);
    connect(FindBTN, &QPushButton::clicked, this, &MainWindow::FindBTN_Action);
    // The default button: a Return that the focused control does not use reaches the window
    // (keyPressEvent) and presses it.

    // Tab follows the search row, then goes to the results.
    setTabOrder(FindWordFLD, kindOfSearchPOP);
    setTabOrder(kindOfSearchPOP, chooseDictFilePOP);
    setTabOrder(chooseDictFilePOP, FindBTN);
    setTabOrder(FindBTN, MainFLD);

    // The thread is only made here. Open binds it with setWin after the database is open, and no
    // lookup should be started before that.
    theSearchTHREAD = new SearchThread(this);

    // The toolbar's items; the strip lays them out itself, so their places are the design's only.
    theSeparator = new ESToolbarSeparator(ToolbarControl);
    place(theSeparator, ToolbarControl, 144, 9, 32, 39, true, false);
    SpeakBTN = new ESToolbarButton(ToolbarControl);
    place(SpeakBTN, ToolbarControl, 8, 9, 32, 39, true, false);
    connect(SpeakBTN, &ESToolbarButton::Action, this, &MainWindow::SpeakBTN_Action);
    ExpandCollapseBTN = new ESToolbarButton(ToolbarControl);
    place(ExpandCollapseBTN, ToolbarControl, 54, 9, 32, 39, true, false);
    connect(ExpandCollapseBTN, &ESToolbarButton::Action, this, &MainWindow::ExpandCollapseBTN_Action);
    PrintBTN = new ESToolbarButton(ToolbarControl);
    place(PrintBTN, ToolbarControl, 99, 9, 32, 39, true, false);
    connect(PrintBTN, &ESToolbarButton::Action, this, &MainWindow::PrintBTN_Action);
    RecentsBTN = new RecentButton(ToolbarControl);
    place(RecentsBTN, ToolbarControl, 189, 9, 32, 39, true, false);
    connect(RecentsBTN, &RecentButton::LaunchSearch, this, &MainWindow::RecentsBTN_LaunchSearch);
    FindClipboardBTN = new ESToolbarButton(ToolbarControl);
    place(FindClipboardBTN, ToolbarControl, 234, 9, 32, 39, true, false);
    connect(FindClipboardBTN, &ESToolbarButton::Action, this, &MainWindow::FindClipboardBTN_Action);
    ToolbarEnd = new ESToolbarEndcap(ToolbarControl);
    place(ToolbarEnd, ToolbarControl, 325, 9, 32, 39, true, false);
}

// The item names are spelled the same way in EnableMenuItems, including the mixture of Menu and
// MENU, so renaming an item means changing both places. The index matters just to the recent
// searches; the other handlers ignore it.
void MainWindow::installMenuHandlers()
{
    addMenuHandler(QStringLiteral("MenuFilePageSetup"),
                   [this](int) { return MenuFilePageSetup_Action(); });
    addMenuHandler(QStringLiteral("MenuFilePrint"), [this](int) { return MenuFilePrint_Action(); });
    addMenuHandler(QStringLiteral("MenuEditUndo"), [this](int) { return MenuEditUndo_Action(); });
    addMenuHandler(QStringLiteral("MenuEditFind"), [this](int) { return MenuEditFind_Action(); });
    addMenuHandler(QStringLiteral("MenuEditFindAgain"),
                   [this](int) { return MenuEditFindAgain_Action(); });
    addMenuHandler(QStringLiteral("MenuFileClose"), [this](int) { return MenuFileClose_Action(); });
    addMenuHandler(QStringLiteral("MenuFileVisitUs"),
                   [this](int) { return MenuFileVisitUs_Action(); });
    addMenuHandler(QStringLiteral("MENURecentsRecentItem"),
                   [this](int index) { return MENURecentsRecentItem_Action(index); });
    addMenuHandler(QStringLiteral("MENURecentsClearRecents"),
                   [this](int) { return MENURecentsClearRecents_Action(); });
    addMenuHandler(QStringLiteral("MENUEditSpeak"), [this](int) { return MENUEditSpeak_Action(); });
    addMenuHandler(QStringLiteral("MENUEditFindClipboard"),
                   [this](int) { return MENUEditFindClipboard_Action(); });
}

// ---------------------------------------------------------------------------------------------
// Size and layout

int MainWindow::windowWidth() const
{
    return content_->width();
}

int MainWindow::windowHeight() const
{
    return content_->height();
}

// Width and height are those of the content, without the menu bar. If the content is 620 by 470 in
// a window of 620 by 492, extra is 0 by 22 and is added to the size asked for.
void MainWindow::setWindowSize(int width, int height)
{
    // The content follows the window at once, also while the window is hidden.
    const auto settle = [this] {
        layout()->invalidate();
        layout()->activate();
    };
    // The layout is settled before measuring, or extra would be worked out from an outdated
    // content size. It is settled again after the resize so that Resized reads the new size.
    settle();
    const QSize extra = size() - content_->size();
    resize(width + extra.width(), height + extra.height());
    settle();
    // A hidden widget gets its resize event only when it is shown, so the layout is not left to
    // the event filter. Running Resized twice does no harm, as it works from the present window
    // size and gives the same places again.
    Resized();
}

// Places are computed from the design numbers and not from the current ones, so repeated calls do
// not drift. When the group grows from 620 to 700, the Find button moves from 538 to 618, while
// the search field, held at both sides, stays at its left and grows from 87 to 167.
void MainWindow::applyAnchors()
{
    // The strip and the group stand before their children in anchors_, since place records them
    // first. A child therefore reads the width that its parent has just been given.
    for (const Anchor& a : anchors_) {
        const int delta = a.widget->parentWidget()->width() - a.parentDesignWidth;
        if (a.left)
            a.widget->setGeometry(a.designLeft, a.widget->y(), a.designWidth + delta,
                                  a.widget->height());
        else
            a.widget->move(a.designLeft + delta, a.widget->y());
    }
}

// top is in window coordinates; the group's own top is taken off because the child is placed
// within the group.
void MainWindow::setWindowTop(QWidget* groupChild, int top)
{
    groupChild->move(groupChild->x(), top - controlGROUP->y());
}

void MainWindow::Resized()
{
    if (!controlGROUP)
        return; // the layout step, before the controls exist
    // With the panel open and a height of 470, the columns start at 470 - 61 = 409. The result
    // field at 106 is then 409 - 106 - 17 = 286 high, and the triangle sits at 393, just below it.
    const int h = windowHeight();
    if (controlGROUP->y() + controlGROUP->height() != h)
        controlGROUP->resize(controlGROUP->width(), h - controlGROUP->y());
    if (AbbreviationsTRIANGLE->value()) {
        const int columnsTop = h - 61;
        for (QLabel* column : AbbreviationsTEXT)
            setWindowTop(column, columnsTop);
        MainFLD->resize(MainFLD->width(), columnsTop - MainFLD->y() - 17);
    } else {
        // With the panel closed, the 14 pixels left below the field hold a gap of 1, the
        // triangle's 12 and 1 more under it.
        MainFLD->resize(MainFLD->width(), h - MainFLD->y() - 14);
    }
    setWindowTop(AbbreviationsTRIANGLE, MainFLD->y() + MainFLD->height() + 1);
    // Horizontal sizes follow the anchors; the group's children follow its new width.
    applyAnchors();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Find is the window's default button: Return presses it when the focused control has no
    // use for the key and passes it on.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // The keypad's Enter carries KeypadModifier, so that modifier alone is let through. Return
        // with Shift, Control or Alt goes on to the base class.
        FindBTN->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The filter just looks on: after its own work the event goes to the base class and is not held
// back, so the content still resizes and the group still gets its click.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize)
        Resized();
    if (watched == controlGROUP && event->type() == QEvent::MouseButtonPress)
        controlGROUP_MouseDown(static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void MainWindow::Open()
{
    // The order of the steps matters. The strip comes first because the window's height depends on
    // it, the database is opened before the thread is bound to it, and the startup volume is read
    // before the Find click that looks up the restored word. An exception ends the set-up at the
    // step it reached and is logged.
    try {
        setWindowTitle(AppLink::current()->AppType().ApplicationName);

        // The toolbar button, at the right end of the menu bar.
        CarbonWindowsEvents = new WindowToolbarButton(this);
        connect(CarbonWindowsEvents, &WindowToolbarButton::WindowToolbarButtonClicked, this,
                &MainWindow::CarbonWindowsEvents_WindowToolbarButtonClicked);

        // The strip's view; its handlers size the window and move the contents.
        const int v = prefs().getIntValue(QStringLiteral("WINtoolbarView"));
        if (v < 100) {
            ToolbarControl->InitWithView(v);
        } else {
            ToolbarControl->InitWithView(v - 100);
            ToolbarControl->Hide(true);
        }

        openDatabase(App::instance()->EIFolder.child(DatabaseFileName));
        Globals::mainDatabase = database_.get();

        loadStartup();
        theSearchTHREAD->setWin(this);

        const int kind = prefs().getIntValue(QStringLiteral("WINkindOfSearch"));
        // A stored row outside the popup, such as -1, falls back to row 0, "begin with".
        kindOfSearchPOP->setCurrentIndex(kind >= 0 && kind < kindOfSearchPOP->count() ? kind : 0);

        const int h = prefs().getIntValue(QStringLiteral("WINheight"));
        // A height below 1 is treated as nothing stored, and the window takes its design size: a
        // strip of 57 gives 57 + 413 = 470.
        if (h < 1) {
            setWindowSize(620, ToolbarControl->height() + 413);
            // The triangle is still open from its construction, so this raises no Action and the
            // height just set stays.
            AbbreviationsTRIANGLE->setValue(true);
        } else {
            const bool showAbbr = prefs().getBoolValue(QStringLiteral("WINshowAbbr"));
            // Stored bounds that do not fit the free area of the screen they lie on (another
            // screen's, or damaged numbers) are moved and shrunk into it.
            const int left = prefs().getIntValue(QStringLiteral("WINleft"));
            const int top = prefs().getIntValue(QStringLiteral("WINtop"));
            const QRect bounds = platform::fitInto(left, top, prefs().getIntValue(QStringLiteral("WINwidth")), h,
                                                   platform::availableContentArea(this, QPoint(left, top)));
            // The stored height was taken with the panel closed when it is closed now; the
            // triangle's Action below takes the panel off again, so it is given back first.
            setWindowSize(bounds.width(), showAbbr ? bounds.height() : bounds.height() + PanelHeight);
            // The stored corner is the content's, as CancelClose saves it, so the content's offset
            // in the window is taken off. With the menu bar putting the content 22 down, a stored
            // top of 122 places the window's client area at 100.
            const QRect frame = geometry();
            setGeometry(bounds.left() - content_->x(), bounds.top() - content_->y(), frame.width(),
                        frame.height());
            platform::keepInScreenWhenShown(this); // and again with the window manager's frame
            if (AbbreviationsTRIANGLE->value() != showAbbr)
                AbbreviationsTRIANGLE->setValue(showAbbr);
        }

        ToolbarControl->Resized();
        ToolbarControl->repaint();

        // Looks up the newest recent search, which loadStartup has put into the field, or the
        // default word when the field is still empty.
        FindBTN->click();

        if (Menu* menu = Menu::instance())
            menu->WindowMenu()->AddWindowToMenu(this);
    } catch (...) {
        DBCModule::LogException(std::current_exception(), QStringLiteral("Window1.Open"));
    }
}

void MainWindow::openDatabase(const FolderItem& file)
{
    // A file that is damaged or not ours is set aside and made anew; the import fills it again
    // from the dictionary files. Any other failure leaves it as it is and stops the set-up.
    database_ = EIdb::openOrCreate(file);
}

// Saves the size, the position, the startup volume and the strip's state, then asks the
// application to quit. The result is false in every case, meaning that the close is not cancelled.
bool MainWindow::CancelClose()
{
    QuorvelPrefs& p = prefs();
    const QPoint position = geometry().topLeft() + content_->pos(); // the content's, on the screen
    p.setValue(QStringLiteral("WINheight"), windowHeight());
    p.setValue(QStringLiteral("WINwidth"), windowWidth());
    p.setValue(QStringLiteral("WINleft"), position.x());
    p.setValue(QStringLiteral("WINtop"), position.y());
    // This height leaves out the strip when it is showing: 470 with a strip of 57 is stored as
    // 413. A hidden strip takes no room, so nothing is taken off then.
    p.setValue(QStringLiteral("MainWDHeight"), ToolbarControl->IsHidden()
                                                   ? windowHeight()
                                                   : windowHeight() - ToolbarControl->height());
    writeStartup();
    p.setValue(QStringLiteral("WINtoolbarView"),
               ToolbarControl->view() + (ToolbarControl->IsHidden() ? 100 : 0));
    AppLink::current()->quit();
    return false;
}

void MainWindow::Close()
{
    try {
        // The state of the panel comes from the global, which AbbreviationsTRIANGLE_Open and
        // AbbreviationsTRIANGLE_Action keep equal to the triangle's value.
        prefs().setValue(QStringLiteral("WINshowAbbr"), Globals::valueAbbrevation);
        prefs().setValue(QStringLiteral("WINkindOfSearch"), kindOfSearchPOP->currentIndex());
        if (Menu* menu = Menu::instance())
            menu->WindowMenu()->RemoveWindowFromMenu(this);
    } catch (...) {
        DBCModule::HandleException(std::current_exception(), QStringLiteral("Window1.Close"));
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Quitting closes the window again while it closes; the handlers run once.
    if (!closing_) {
        closing_ = true;
        if (CancelClose()) {
            // After a cancelled close the flag must fall again, or the next close would skip both
            // handlers and save nothing.
            closing_ = false;
            event->ignore();
            return;
        }
        Close();
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Menus

void MainWindow::EnableMenuItems()
{
    // This method just switches items on. An item whose condition fails is left as it is, not
    // disabled.
    MenuBar* bar = MenuBar::current();
    if (!bar)
        return;
    // A name or index without a menu item is passed over.
    const auto enable = [bar](const QString& name, int index = -1) {
        if (MenuItem* item = bar->item(name, index))
            item->setEnabled(true);
    };
    enable(QStringLiteral("MenuFilePrint"));
    enable(QStringLiteral("MenuFilePageSetup"));
    if (!undoDone)
        enable(QStringLiteral("MenuEditUndo"));
    enable(QStringLiteral("MenuFileClose"));
    enable(QStringLiteral("MenuEditFind"));
    enable(QStringLiteral("MenuEditFindAgain"));
    enable(QStringLiteral("MenuFileVisitUs"));
    // The upper bound is included: with MenuRecentNum 3, the indexes 0 to 3 are enabled.
    for (int i = 0; i <= Globals::MenuRecentNum; ++i) {
        enable(QStringLiteral("MENURecentsRecentItem"), i);
        platform::yield();
    }
    if (Globals::MenuRecentNum > 0)
        enable(QStringLiteral("MENURecentsClearRecents"));
    if (isSpeakEnabled())
        enable(QStringLiteral("MENUEditSpeak"));
    enable(QStringLiteral("MENUEditFindClipboard"));
}

// Undo reads the startup volume again and so brings back the counter, the results, the recents and
// the search word as last written. undoDone then keeps EnableMenuItems from enabling the item once
// more.
bool MainWindow::MenuEditUndo_Action()
{
    undoDone = true;
    loadStartup();
    return false;
}

bool MainWindow::MenuFileClose_Action()
{
    AppLink::current()->quit();
    return false;
}

bool MainWindow::MenuFileVisitUs_Action()
{
    QDesktopServices::openUrl(QUrl(platform::Settings::HomePage()));
    return false;
}

bool MainWindow::MENURecentsRecentItem_Action(int index)
{
    // The menu index is one higher than the index doSearch expects: item 1 runs doSearch(0).
    RecentsBTN->doSearch(index - 1);
    return false;
}

bool MainWindow::MENURecentsClearRecents_Action()
{
    RecentsBTN->clear();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Toolbar strip

void MainWindow::setWindowHeightBelowMinimum(int height)
{
    // Qt would hold the window at the content's minimum height, so the minimum is lifted for the
    // change. Callers must follow up with CheckMinSize, which sets it again; otherwise the user
    // could shrink the window to nothing.
    content_->setMinimumHeight(0);
    setWindowHeight(height);
}

// The new window height is the group's present height plus the strip's new one, so the change of
// view is taken up by the window and not by the group: a group of 412 under a strip of 57 gives
// 469.
void MainWindow::ToolbarControl_ViewChanged(int height)
{
    // A lower strip may take the window below the minimum of the former view.
    setWindowHeightBelowMinimum(controlGROUP->height() + height);
    controlGROUP->move(controlGROUP->x(), height);
    // The counter keeps 4 pixels of distance from the strip's lower edge: in a strip of 57, a
    // label 14 high goes to 39.
    FoundCounterTEXT->move(FoundCounterTEXT->x(), height - FoundCounterTEXT->height() - 4);
    CheckMinSize();
    // Needed after the move, because the group's height is worked out from its top and the bottom
    // of the window.
    Resized();
}

// The window, the group and the result field all shift by the strip's height, in opposite
// directions for hiding and showing, so hiding and then showing again brings back the former
// layout.
void MainWindow::ToolbarControl_ToolbarHidden(bool hidden, int height)
{
    // The window must be able to lose the strip's height also at its smallest, or showing the
    // strip again would leave it taller than before; so the minimum follows the strip here too.
    if (hidden) {
        setWindowHeightBelowMinimum(windowHeight() - height);
        controlGROUP->move(controlGROUP->x(), 0);
        MainFLD->move(MainFLD->x(), MainFLD->y() - height);
    } else {
        setWindowHeightBelowMinimum(windowHeight() + height);
        controlGROUP->move(controlGROUP->x(), height);
        MainFLD->move(MainFLD->x(), MainFLD->y() + height);
    }
    CheckMinSize();
    Resized();
    // The button is made in Open, before the strip is set up there, so a strip that starts hidden
    // is reported to it as well. The test covers calls that come before that.
    if (CarbonWindowsEvents)
        CarbonWindowsEvents->setToolbarShown(!hidden);
}

bool MainWindow::CarbonWindowsEvents_WindowToolbarButtonClicked()
{
    ToolbarControl->Hide(!ToolbarControl->IsHidden());
    return false;
}

// The picture and its mask are resources whose numbers lie 1000 apart: icon 5020 uses 5020.png for
// the picture and 6020.png for the mask. index is the item's place in the strip.
void MainWindow::setUpToolbarItem(ESToolbarItem* item, int index, int icon, const QString& caption)
{
    const QImage picture(QStringLiteral(":/cicn/%1.png").arg(icon));
    const QImage mask = Globals::copyTo32bit(QImage(QStringLiteral(":/cicn/%1.png").arg(icon + 1000)));
    item->SetupButton(index, picture, mask, caption, QString());
}

void MainWindow::theSeparator_Open()
{
    // The separator has no picture or caption, so just its place is set: 4, between Print at 3 and
    // Recents at 5.
    theSeparator->itemIndex = 4;
}

void MainWindow::SpeakBTN_Open()
{
    setUpToolbarItem(SpeakBTN, 1, 5020, QStringLiteral("Speak"));
    // Without a speech object the button starts disabled. wasSpeechEnabled takes over that state,
    // so that the first activation of the window does not switch the button on.
    SpeakBTN->enable(AppLink::current()->theSpeech() != nullptr);
    wasSpeechEnabled = SpeakBTN->isEnabled();
}

void MainWindow::SpeakBTN_Action()
{
    doSpeakText();
}

void MainWindow::PrintBTN_Open()
{
    setUpToolbarItem(PrintBTN, 3, 5014, QStringLiteral("  Print  "));
}

void MainWindow::PrintBTN_Action()
{
    menuPrint();
}

void MainWindow::RecentsBTN_Open()
{
    setUpToolbarItem(RecentsBTN, 5, 5016, QStringLiteral("Recents"));
}

void MainWindow::FindClipboardBTN_Open()
{
    setUpToolbarItem(FindClipboardBTN, 6, 5015, QStringLiteral("Find clipboard"));
}

void MainWindow::FindClipboardBTN_Action()
{
    doSearchClipboard();
}

// Switches the strip and its items on when the window becomes active. Speak is the exception: it
// returns to its remembered state, because it may be disabled for reasons of its own, such as a
// failed attempt to speak.
void MainWindow::Activate()
{
    ToolbarControl->Enable(true);
    ExpandCollapseBTN->enable(true);
    PrintBTN->enable(true);
    theSeparator->enable(true);
    FindClipboardBTN->enable(true);
    ToolbarEnd->enable(true);
    RecentsBTN->Enable(true);
    SpeakBTN->enable(wasSpeechEnabled);
}

void MainWindow::Deactivate()
{
    // The state is read before the strip is disabled, so that what Enable does to the items cannot
    // change the value kept for Activate.
    wasSpeechEnabled = SpeakBTN->isEnabled();
    ToolbarControl->Enable(false);
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        Deactivate();
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------------------------
// Search row

bool MainWindow::controlGROUP_MouseDown(bool contextualClick)
{
    // A right click on the group reports whether the busy indicator is visible; the other buttons
    // do nothing here.
    if (contextualClick)
        platform::MsgBox(WorkingARROWS->isVisible() ? QStringLiteral("Visible")
                                                    : QStringLiteral("Invisible"));
    return false;
}

void MainWindow::kindOfSearchPOP_Open()
{
    // The row numbers are themselves the kinds of search that the thread's query knows, and they
    // are also stored as WINkindOfSearch: 0 begins with, 2 equals, 3 contains, and row 1 is the
    // separator. Moving or inserting a row changes the meaning of both.
    kindOfSearchPOP->addItem(QStringLiteral("begin with"));
    kindOfSearchPOP->insertSeparator(1);
    kindOfSearchPOP->addItem(QStringLiteral("equal"));
    kindOfSearchPOP->addItem(QStringLiteral("contain"));
}

// An empty field is filled with a default word, so the button has something to look up in either
// case. NuovaRicercaFlag becomes true for the default word and false for a typed one.
// searchedString is kept as the text that Find Again and the Find in Field dialog start from.
void MainWindow::FindBTN_Action()
{
    if (FindWordFLD->text().isEmpty()) {
        FindWordFLD->setText(QStringLiteral("apple"));
        searchedString = FindWordFLD->text();
        NuovaRicercaFlag = true;
    } else {
        NuovaRicercaFlag = false;
        searchedString = FindWordFLD->text();
    }
    theSearchTHREAD->Run();
}

void MainWindow::RecentsBTN_LaunchSearch(const QString& text)
{
    // The field is filled before Run because the search thread takes its term from the field.
    FindWordFLD->setText(text);
    FindWordFLD->setFocus();
    theSearchTHREAD->Run();
}

// The word goes into the search field and becomes the text for Find Again in both cases; lookUp
// decides whether a lookup starts as well.
void MainWindow::MainFLD_WordSelected(const QString& word, bool lookUp)
{
    searchedString = word;
    FindWordFLD->setText(word);
    if (lookUp)
        theSearchTHREAD->Run();
}

void MainWindow::updateChooseDictFilePOP()
{
    chooseDictFilePOP->clear();
    QStringList names;
    QList<int> ids;
    database_->books->getList(names, ids);
    // Rows 0 to 3 are fixed, and chooseDictFilePOP_Change relies on them: 0 for all, 2 for some,
    // with separators at 1 and 3. Dictionaries begin at row 4 and carry their id as item data.
    chooseDictFilePOP->addItem(QStringLiteral("all the dictionaries"));
    chooseDictFilePOP->insertSeparator(1);
    chooseDictFilePOP->addItem(QStringLiteral("some dictionaries"));
    chooseDictFilePOP->insertSeparator(3);
    for (int i = 0; i < names.size(); ++i) {
        // A name of a single hyphen stands for a separator. It still uses up its position in ids,
        // so names and ids are read with the same index.
        if (names[i].compare(QLatin1String("-"), Qt::CaseInsensitive) == 0) {
            chooseDictFilePOP->insertSeparator(chooseDictFilePOP->count());
        } else {
            // The name is recognised by the part after its accented letter, so it matches whatever
            // character the database holds there, and the proper spelling is shown.
            const QString shown = names[i].contains(QLatin1String("nimos y Abreviaturas"))
                                      ? QString::fromUtf8("Acrónimos y Abreviaturas")
                                      : names[i];
            chooseDictFilePOP->addItem(shown, ids.value(i));
        }
        platform::yield();
    }
    setChooseFileDictPopSelection();
}

void MainWindow::setChooseFileDictPopSelection()
{
    // While the flag is set, chooseDictFilePOP_Change ignores the new row. Otherwise showing the
    // selection would count as a choice by the user and could rewrite the selection or open the
    // dialog.
    NoChooseDictPOPTriggerActions = true;
    const auto& selection = Globals::seldict2->arr;
    if (selection.empty()) {
        chooseDictFilePOP->setCurrentIndex(0);
    } else if (selection.size() >= 2) {
        chooseDictFilePOP->setCurrentIndex(2);
    } else {
        for (int row = 0; row < chooseDictFilePOP->count(); ++row) {
            // Separators and the two fixed choices have no item data. Validity is tested first
            // because toInt gives 0 for a missing value, which could be mistaken for an id.
            const QVariant tag = chooseDictFilePOP->itemData(row);
            if (tag.isValid() && tag.toInt() == selection.front()) {
                chooseDictFilePOP->setCurrentIndex(row);
                break;
            }
            // If no row carries the selected id, the popup keeps its current row, or goes to row 0
            // when it has none.
            if (chooseDictFilePOP->currentIndex() < 0)
                chooseDictFilePOP->setCurrentIndex(0);
            platform::yield();
        }
    }
    NoChooseDictPOPTriggerActions = false;
}

void MainWindow::chooseDictFilePOP_Change()
{
    if (NoChooseDictPOPTriggerActions)
        return;
    const int row = chooseDictFilePOP->currentIndex();
    // This is a reference, so the choice is written straight into the shared selection. An empty
    // list there stands for all the dictionaries.
    auto& selection = Globals::seldict2->arr;
    if (row == 0) {
        selection.clear();
    } else if (row == 2) {
        SharedWindow<SelectDictionariesWD>::instance()->prompt(this);
    } else if (row > 0) {
        // A separator has no id, so landing on one leaves the selection unchanged.
        const QVariant tag = chooseDictFilePOP->itemData(row);
        if (tag.isValid()) {
            selection.clear();
            selection.push_back(tag.toInt());
        }
    }
}

// With really above 0 the caption shows both numbers: setFound(120, 3456) gives "Found 3,456,
// displayed 120" in an English locale. With really 0 it shows the first number alone: setFound(17,
// 0) gives "Found 17". Both numbers are kept as they came, for writeStartup_Found to save.
void MainWindow::setFound(int displayed, int really)
{
    QString caption;
    if (really > 0) {
        caption = Globals::FormatString(QStringLiteral("Found %f, displayed %d"), QStringLiteral("d"),
                                        QString::number(displayed));
        caption = Globals::FormatString(caption, QStringLiteral("f"), groupedNumber(really));
    } else {
        caption = Globals::FormatString(QStringLiteral("Found %f"), QStringLiteral("f"),
                                        groupedNumber(displayed));
    }
    FoundCounterTEXT->setText(caption);
    FoundCounterTEXT->repaint();
    FoundDisplayed = displayed;
    FoundReally = really;
}

void MainWindow::SearchArrowsManager(bool visible)
{
    WorkingARROWS->setVisible(visible);
    // Draws the change at once instead of waiting for the event loop to get to it.
    WorkingARROWS->repaint();
}

// ---------------------------------------------------------------------------------------------
// Abbreviation panel

void MainWindow::AbbreviationsTEXT_Open(int index)
{
    // The four columns share one text: the call for index 0 loads it and the call for index 3
    // drops it. The calls must therefore run in the order 0 to 3, as in the constructor.
    if (index == 0) {
        theAbbreviations = AppLink::current()->AppType().getAbbreviations();
        showAbbreviations = !theAbbreviations.isEmpty();
        AbbreviationsTRIANGLE->setEnabled(showAbbreviations);
    }
    // The two-character line end stands first in the pattern; after the single ones it would be
    // split twice and leave an empty line.
    const QStringList lines = theAbbreviations.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QStringList column;
    for (int line = 3 * index; line < 3 * index + 3; ++line) {
        column << lines.value(line);
        platform::yield();
    }
    AbbreviationsTEXT[index]->setText(column.join(QLatin1Char('\n')));
    if (index == 3)
        theAbbreviations.clear();
}

void MainWindow::AbbreviationsTRIANGLE_Open()
{
    Globals::valueAbbrevation = AbbreviationsTRIANGLE->value();
}

void MainWindow::AbbreviationsTRIANGLE_Action()
{
    // The height is taken before the minimum changes: a minimum raised above the window's height
    // would lift the window first, and the panel would then add its height on top of that.
    const int height = windowHeight();
    // When the panel closes, the minimum has to fall before the window shrinks, or a window near
    // its smallest size could not give up the panel's height.
    CheckMinSize();
    const bool open = AbbreviationsTRIANGLE->value();
    setWindowHeight(height + (open ? PanelHeight : -PanelHeight));
    for (QLabel* column : AbbreviationsTEXT)
        column->setVisible(open);
    Globals::valueAbbrevation = open;
    CheckExpandCollapseStatus();
}

void MainWindow::CheckMinSize()
{
    const int t = ToolbarControl->IsHidden() ? 0 : ToolbarControl->height();
    // With a strip of 57, the smallest content height is 240 with the panel open and 193 with it
    // closed; a hidden strip counts as 0.
    content_->setMinimumHeight(t + (AbbreviationsTRIANGLE->value() ? 183 : 136));
}

void MainWindow::CheckExpandCollapseStatus()
{
    // Below 470, the design height, the next click on the toolbar button enlarges the window; from
    // 470 upwards it shrinks it.
    IsWindowToExpand = windowHeight() < 470;
}

void MainWindow::ExpandCollapseBTN_Open()
{
    setUpToolbarItem(ExpandCollapseBTN, 2, 5018, QStringLiteral("MiniWindow"));
}

void MainWindow::ExpandCollapseBTN_Action()
{
    // The strip's height counts also while the strip is hidden.
    const int s = ToolbarControl->height();
    if (IsWindowToExpand) {
        setWindowSize(620, s + 413);
        AbbreviationsTRIANGLE->setValue(true);
    } else {
        // With a strip of 57 and columns 55 high, this gives 57 + 55 + 139 = 251. If the panel is
        // open, closing the triangle then takes PanelHeight off that.
        setWindowSize(620, s + AbbreviationsTEXT[0]->height() + 139);
        AbbreviationsTRIANGLE->setValue(false);
    }
    // The triangle's Action makes this check too, but it is raised only when the triangle changes
    // state, so the check is repeated for the case where it does not.
    CheckExpandCollapseStatus();
}

// ---------------------------------------------------------------------------------------------
// Startup-settings file

FolderItem MainWindow::startupFile() const
{
    return App::instance()->EIFolder.child(StartupFileName);
}

void MainWindow::writeStartup()
{
    try {
        // The new volume is written beside the old file and put in its place in one step, so
        // that a process killed while it writes leaves the old file or the new one.
        const auto volume = VirtualVolume::Create(startupFile().path());
        const VirtualVolume::Item root = volume->Root();
        try {
            writeStartup_Found(root.Child(QStringLiteral("Found")));
        } catch (const RuntimeException&) {
            // only this entry is lost
        }
        // Unlike the counter, the results and the recents are not optional: a failure in either
        // leaves this block before Commit, and the earlier file stays in place.
        writeStartup_MainFLD(root.Child(QStringLiteral("MainFLD")));
        writeStartup_Recents(root.Child(QStringLiteral("Recents")));
        volume->Commit();
    } catch (const RuntimeException&) {
        // Writing ends silently; the file stays as the last whole write left it.
    }
}

// The entry is 8 bytes long, the displayed count followed by the real one, each as a 32-bit
// big-endian number: 120 is stored as 00 00 00 78. loadStartup_Found reads the same order.
void MainWindow::writeStartup_Found(const VirtualVolume::Item& item)
{
    QByteArray bytes(8, '\0');
    qToBigEndian<qint32>(FoundDisplayed, bytes.data());
    qToBigEndian<qint32>(FoundReally, bytes.data() + 4);
    item.Write(bytes, kDataType);
}

void MainWindow::writeStartup_MainFLD(const VirtualVolume::Item& folder)
{
    // The folder has to exist before the two entries inside it are written.
    folder.CreateAsFolder();
    folder.Child(QStringLiteral("text")).Write(MainFLD->styledText(), VirtualVolume::TextType);
    folder.Child(QStringLiteral("style")).Write(MainFLD->styleData(), kDataType);
}

void MainWindow::writeStartup_Recents(const VirtualVolume::Item& item)
{
    QString lines;
    QTextStream stream(&lines);
    RecentsBTN->writeDown(stream);
    // QTextStream holds text back in its own buffer; without the flush, lines could still be empty
    // or cut short when it is written.
    stream.flush();
    item.WriteText(lines);
}

void MainWindow::loadStartup()
{
    const FolderItem file = startupFile();
    std::shared_ptr<VirtualVolume> volume;
    try {
        if (file.exists())
            volume = VirtualVolume::Open(file.path());
    } catch (const RuntimeException&) {
        volume.reset(); // not a volume: nothing can be read
    }
    // Without a readable volume just the counter is reset. The results, the recents and the search
    // field keep what they hold.
    if (!volume) {
        setFound(0, 0);
        return;
    }
    // Each entry is read on its own: what can be read is restored, the rest starts empty.
    const VirtualVolume::Item root = volume->Root();
    try {
        loadStartup_Found(root.Child(QStringLiteral("Found")));
    } catch (const RuntimeException&) {
        setFound(0, 0);
    }
    try {
        loadStartup_MainFLD(root.Child(QStringLiteral("MainFLD")));
    } catch (const RuntimeException&) {
        // the result field keeps what it holds
    }
    try {
        loadStartup_Recents(root.Child(QStringLiteral("Recents")));
    } catch (const RuntimeException&) {
        RecentsBTN->clear();
    }
}

void MainWindow::loadStartup_Found(const VirtualVolume::Item& item)
{
    if (!item.Exists()) {
        setFound(0, 0);
        return;
    }
    const QByteArray bytes = item.ReadAll();
    // A longer entry is accepted and its first 8 bytes are used; a shorter one is refused before
    // anything is read past its end.
    if (bytes.size() < 8)
        throw IOException(QStringLiteral("the entry Found is short"));
    setFound(qFromBigEndian<qint32>(bytes.constData()), qFromBigEndian<qint32>(bytes.constData() + 4));
}

void MainWindow::loadStartup_MainFLD(const VirtualVolume::Item& folder)
{
    if (!folder.Directory())
        return;
    // Both entries are read before the field is touched, so a failure in either leaves the field
    // as it was and cannot pair a new text with an old style.
    const QByteArray textBytes = folder.Child(QStringLiteral("text")).ReadAll();
    const QByteArray style = folder.Child(QStringLiteral("style")).ReadAll();
    MainFLD->setStyledText(textBytes, style);
}

void MainWindow::loadStartup_Recents(const VirtualVolume::Item& item)
{
    if (!item.Exists()) {
        RecentsBTN->clear();
        return;
    }
    // Only the newest searches that the list keeps are read: a file of thousands of lines
    // (written by hand, or by an older program) costs no more than a file of 20.
    const QByteArray bytes = item.ReadAll();
    qsizetype end = bytes.size();
    if (end > 0 && bytes.at(end - 1) == '\n')
        --end; // the line end of the last line
    // The scan runs backwards over the raw bytes. If the list kept 2 searches and the file held a,
    // b and c on a line each, end would be 5, from would go from 5 to 3 to 1, and the step after
    // the loop would set it to 2, so that b and c are read. A line end cannot lie inside a longer
    // UTF-8 character, so no character is cut.
    qsizetype from = end; // the line end before the oldest line kept, or 0 for the first line
    bool first = false;
    for (int kept = 0; kept < RecentButton::MaxRecents && !first; ++kept) {
        // from is tested because at 0 the start position would be -1, which Qt takes as the last
        // byte, and the scan would begin again from the end.
        const qsizetype lineEnd = from > 0 ? bytes.lastIndexOf('\n', from - 1) : -1;
        first = lineEnd < 0;
        from = first ? 0 : lineEnd;
    }
    // from stands on the line end before the oldest line kept and is moved to that line's first
    // byte. If the scan reached the first line, it is already 0.
    if (!first)
        ++from;
    QStringList lines;
    // Splitting an empty string gives one empty line, not none, so an empty entry is left out here
    // and yields an empty list.
    if (!bytes.isEmpty())
        lines = QString::fromUtf8(bytes.mid(from, end - from)).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        platform::yield();
    RecentsBTN->setRecents(lines);
    // The last line is the newest search. It is selected as a whole, so that typing replaces it.
    if (!lines.isEmpty()) {
        FindWordFLD->setText(lines.last());
        FindWordFLD->selectAll();
    }
}

// ---------------------------------------------------------------------------------------------
// MainWindowLink

QString MainWindow::FindWordFLD_Text() const
{
    return FindWordFLD->text();
}

void MainWindow::FindWordFLD_SetText(const QString& text)
{
    FindWordFLD->setText(text);
}

void MainWindow::FindWordFLD_SelectAll()
{
    FindWordFLD->selectAll();
}

bool MainWindow::MainFLD_HasText() const
{
    return MainFLD->textLength() > 0;
}

void MainWindow::MainFLD_SetAvoidClickWord(bool avoid)
{
    MainFLD->avoidClickWord = avoid;
}

void MainWindow::MainFLD_SetStyledText(const QByteArray& text1252, const QByteArray& styleTable)
{
    MainFLD->setStyledText(text1252, styleTable);
}

int MainWindow::kindOfSearchPOP_ListIndex() const
{
    return kindOfSearchPOP->currentIndex();
}

void MainWindow::RecentsBTN_Add(const QString& text)
{
    RecentsBTN->add(text);
}

void MainWindow::RecentsBTN_Clear()
{
    RecentsBTN->clear();
}

void MainWindow::runSearchThread()
{
    theSearchTHREAD->Run();
}

// A null channel is accepted and means that there is no voice; doSpeakText then just beeps.
void MainWindow::setSpeechVoice(std::shared_ptr<SpeechChannelMBS> channel)
{
    SpeechVoice = std::move(channel);
}

// ---------------------------------------------------------------------------------------------
// Speaking

bool MainWindow::isSpeakEnabled() const
{
    return SpeakBTN->isEnabled();
}

void MainWindow::setSpeakEnabled(bool enabled)
{
    SpeakBTN->enable(enabled);
    // The remembered state changes together with the button, or the next activation of the window
    // would undo the call.
    wasSpeechEnabled = enabled;
}

void MainWindow::doSpeakText()
{
    // A stored voice that is gone leaves no channel: nothing can be spoken.
    if (!SpeechVoice) {
        platform::beep();
        return;
    }
    // Speech that is still running is stopped, not queued behind. This happens before the text is
    // chosen, so it falls silent even when there is nothing new to say.
    if (SpeechVoice->SpeechBusy() > 0)
        SpeechVoice->Stop();
    // The selection in the results is spoken if there is one, otherwise the search word.
    // QTextCursor separates paragraphs with the character U+2029, which is turned into ordinary
    // line ends for the voice.
    QString text = MainFLD->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (text.isEmpty())
        text = FindWordFLD->text();
    if (text.isEmpty()) {
        platform::beep();
        return;
    }
    if (!SpeechVoice->Speak(text)) {
        AppLink::current()->showMessageBox(QStringLiteral("An error occured trying to speak the text."),
                                           QString(), 0, QString());
        // After a failure the button stays disabled, also across window changes, until
        // setSpeakEnabled is called with true.
        setSpeakEnabled(false);
    }
}

bool MainWindow::MENUEditSpeak_Action()
{
    doSpeakText();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Printing and page setup

void MainWindow::menuPageSetup()
{
    // The dialog works on the printer that belongs to setup, so the accepted settings are read
    // back from setup and stored for menuPrint. Cancelling leaves the stored settings alone.
    PrinterSetup setup;
    setup.setSetupString(prefs().getStrValue(QStringLiteral("PageSetupSettings")));
    platform::DialogPresenter::Request request;
    request.kind = platform::DialogPresenter::Request::PageSetupDialog;
    request.printer = setup.printer();
    request.parent = this;
    if (platform::DialogPresenter::show(request).accepted)
        prefs().setValue(QStringLiteral("PageSetupSettings"), setup.SetupString());
}

void MainWindow::menuPrint()
{
    if (MainFLD->textLength() == 0) {
        platform::beep();
        return;
    }
    PrinterSetup setup;
    const QString stored = prefs().getStrValue(QStringLiteral("PageSetupSettings"));
    if (!stored.isEmpty())
        setup.setSetupString(stored);
    // The block is measured before the print dialog: what is changed there does not move it.
    const int left = setup.MarginLeft();
    // t is the upper and lower margin together, and half of it goes to each end of the page. With
    // a page height of 792 and t at 72, the block runs from 36 to 756 and is 720 high.
    const int t = setup.MarginsVertical();
    const int width = setup.PageWidth() - 2 * left;
    const int top = t / 2;
    const int bottom = setup.PageHeight() - t / 2;
    const int height = bottom - top;

    platform::DialogPresenter::Request request;
    request.kind = platform::DialogPresenter::Request::PrintDialog;
    request.printer = setup.printer();
    request.parent = this;
    if (!platform::DialogPresenter::show(request).accepted)
        return;

    StyledTextPrinter printer(*MainFLD->document(), setup, width);
    if (!printer.isActive()) {
        AppLink::current()->showMessageBox(QStringLiteral("The results could not be printed."),
                                           QString(), 0, QString());
        return;
    }
    // The first page is already open, so it is drawn without NewPage. Further pages are started
    // only while text is left, so no empty page follows the last one.
    printer.DrawBlock(left, top, height);
    while (!printer.atEnd()) {
        printer.NewPage();
        printer.DrawBlock(left, top, height);
        platform::yield();
    }
}

bool MainWindow::MenuFilePageSetup_Action()
{
    menuPageSetup();
    return false;
}

bool MainWindow::MenuFilePrint_Action()
{
    menuPrint();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Find in Field and the clipboard search

void MainWindow::openFindFieldWindow()
{
    if (MainFLD->textLength() == 0) {
        platform::beep();
        return;
    }
    // findField searches from the start of the selection, so putting the selection at 0 makes the
    // dialog's search cover the results from the beginning.
    MainFLD->setSelection(0, 0);
    SharedWindow<FindFieldWindow>::instance()->showFor(this);
}

// Searches forward from the given position, ignoring case, and does not go round to the beginning.
// When nothing is found it beeps and the selection stays. An empty text is tested separately,
// because indexOf would report a match for it.
void MainWindow::selectFound(const QString& s, int from)
{
    const int at = MainFLD->toPlainText().indexOf(s, std::max(0, from), Qt::CaseInsensitive);
    if (s.isEmpty() || at < 0) {
        platform::beep();
        return;
    }
    MainFLD->setSelection(at, int(s.size()));
    MainFLD->setFocus();
}

void MainWindow::findField(const QString& s)
{
    // Word clicks are switched off while code sets the selection, so that a match is not handled
    // as a word the user clicked.
    MainFLD->avoidClickWord = true;
    // The search begins at the start of the selection, so a match that is already selected is
    // found again.
    selectFound(s, MainFLD->SelStart());
    MainFLD->avoidClickWord = false;
}

bool MainWindow::MenuEditFind_Action()
{
    openFindFieldWindow();
    return false;
}

bool MainWindow::MenuEditFindAgain_Action()
{
    // In contrast to findField, the search goes on behind the selection: after a match of 4
    // characters at 10 it starts at 14. With no text to repeat, the dialog asks for one.
    MainFLD->avoidClickWord = true;
    if (searchedString.isEmpty())
        SharedWindow<FindFieldWindow>::instance()->showFor(this);
    else
        selectFound(searchedString, MainFLD->SelStart() + MainFLD->SelLength());
    MainFLD->avoidClickWord = false;
    return false;
}

void MainWindow::doSearchClipboard()
{
    // At most the first 30 characters of the clipboard's text are used. Without text there is a
    // beep, and the last searchedString is put into the field and looked up again.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText())
        searchedString = data->text().left(30);
    else
        platform::beep();
    FindWordFLD->setText(searchedString);
    theSearchTHREAD->Run();
    FindWordFLD->setFocus();
}

bool MainWindow::MENUEditFindClipboard_Action()
{
    doSearchClipboard();
    return false;
}
