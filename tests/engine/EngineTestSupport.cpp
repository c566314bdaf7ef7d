/*
 * Backs the engine's window and application interfaces with real Qt controls and a real
 * preferences store, and records what the engine does to them. A lookup reads its term and kind
 * from the controls and puts its result back through the same window; counters and copies kept
 * beside the controls let a test check each step.
 */
#include "EngineTestSupport.h"

#include "common/TestSupport.h"
#include "core/AppTypeConst.h"
#include "core/Globals.h"
#include "engine/BuildDBWD.h"
#include "platform/SharedWindow.h"
#include "core/QuorvelPrefs.h"
#include "platform/Encodings.h"
#include "platform/FolderItem.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

TestWindow::TestWindow(EIdb* db) : db_(db)
{
    auto* layout = new QVBoxLayout(this);
    kindOfSearchPOP = new QComboBox(this);
    kindOfSearchPOP->addItem(QStringLiteral("begin with"));
    // The separator takes a row of its own, so the kinds are rows 0, 2 and 3, and setKind(1) would
    // pick no kind.
    kindOfSearchPOP->insertSeparator(1);
    kindOfSearchPOP->addItem(QStringLiteral("equal"));
    kindOfSearchPOP->addItem(QStringLiteral("contain"));
    FindWordFLD = new QLineEdit(this);
    MainFLD = new QTextEdit(this);
    FoundCounterTEXT = new QLabel(this);
    WorkingARROWS = new QLabel(QStringLiteral("busy"), this);
    WorkingARROWS->hide();
    for (QWidget* w : {static_cast<QWidget*>(kindOfSearchPOP), static_cast<QWidget*>(FindWordFLD),
                       static_cast<QWidget*>(MainFLD), static_cast<QWidget*>(FoundCounterTEXT),
                       static_cast<QWidget*>(WorkingARROWS)})
        layout->addWidget(w);
    theSearchTHREAD.setWin(this);
    resize(620, 470);
    show();
}

TestWindow::~TestWindow()
{
    // The controls are deleted later, by the QWidget base, so the thread is ended while what it
    // reaches still exists.
    theSearchTHREAD.Kill();
}

QString TestWindow::FindWordFLD_Text() const
{
    return FindWordFLD->text();
}

void TestWindow::FindWordFLD_SetText(const QString& text)
{
    FindWordFLD->setText(text);
}

void TestWindow::FindWordFLD_SelectAll()
{
    FindWordFLD->selectAll();
}

bool TestWindow::MainFLD_HasText() const
{
    return !MainFLD->toPlainText().isEmpty();
}

void TestWindow::MainFLD_SetStyledText(const QByteArray& text1252, const QByteArray& table)
{
    resultText = text1252;
    styleTable = table;
    ++resultWrites;
    MainFLD->setPlainText(platform::fromWindows1252(text1252));
}

int TestWindow::kindOfSearchPOP_ListIndex() const
{
    return kindOfSearchPOP->currentIndex();
}

void TestWindow::setFound(int displayed, int really)
{
    foundDisplayed = displayed;
    foundReally = really;
    // setFound(100, 250) shows "Found 250, displayed 100"; setFound(1, 0) shows "Found 1".
    FoundCounterTEXT->setText(really > 0 ? QStringLiteral("Found %1, displayed %2").arg(really).arg(displayed)
                                         : QStringLiteral("Found %1").arg(displayed));
}

void TestWindow::SearchArrowsManager(bool show)
{
    arrowsShown = show;
    if (show)
        ++arrowsShownCount;
    WorkingARROWS->setVisible(show);
}

void TestWindow::updateChooseDictFilePOP()
{
    ++dictChoiceRebuilds;
    // instance() makes a sheet when none is open, hence the check first.
    if (SharedWindow<BuildDBWD>::instanceIfOpen())
        sheetTexts << SharedWindow<BuildDBWD>::instance()->DoingWhatTEXT->text();
}

void TestWindow::setKind(int row)
{
    kindOfSearchPOP->setCurrentIndex(row);
}

bool TestWindow::lookUp(const QString& term, int kind)
{
    FindWordFLD->setText(term);
    setKind(kind);
    // Term and kind must be in the controls before the thread starts.
    theSearchTHREAD.Run();
    return testsupport::runUntil([this] { return !theSearchTHREAD.isRunning(); });
}

// dir_ is declared before prefs_, so the folder outlives the store, whose destructor writes
// unsaved changes into it.
TestApp::TestApp()
    : prefs_(std::make_unique<QuorvelPrefs>(FolderItem(dir_.path()).child("Preferences"), "684")),
      appType_(std::make_unique<AppTypeConst>())
{
    prefs_->setValue("MainWDTextFont", QStringLiteral("Baskerville"));
    prefs_->setValue("MainWDTextSize", 16);
    Globals::setBaseColors();
    setCurrent(this);
}

TestApp::~TestApp()
{
    // Runs before the members go, so current never points to an application without its store.
    setCurrent(nullptr);
}

const AppTypeConst& TestApp::AppType()
{
    return *appType_;
}

void TestApp::showMessageBox(const QString& message, const QString& informative, int kind,
                             const QString& button)
{
    // Tests split this at the bars; a bar inside a text would shift the parts after it.
    messages << QStringList{message, informative, QString::number(kind), button}.join('|');
}
