// The main window's commands on a real database: speaking through the WAV seam, printing to a
// PDF file through the printer seam, the page setup kept in the preferences, Find in Field, Find
// in Field Again, the clipboard search and the menu enabling of these commands.
#include "MainWindowFixture.h"

#include "mainwindow/FindFieldWindow.h"
#include "platform/PrinterSetup.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/Seams.h"
#include "platform/SpeechChannelMBS.h"
#include "platform/SpeechMBS.h"
#include "platform/VoiceMBS.h"
#include "shell/Menu.h"

#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>

namespace {

class CommandsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        platform::setSpeechOutputFile({});
        platform::setPrintOutputFile({});
        MainWindowFixture::TearDown();
    }

    // A window with speech going to a WAV file, on the default voice.
    void openSpeakingWindow()
    {
        wav = dir.filePath("speech.wav");
        platform::setSpeechOutputFile(wav);
        app->theSpeechPtr = std::make_unique<SpeechMBS>();
        ASSERT_TRUE(app->theSpeechPtr->Available());
        openWindow();
        voice = app->theSpeechPtr->DefaultVoice();
        ASSERT_TRUE(voice);
        win->SpeechVoice = voice->NewChannel();
    }

    // The sound of the last utterance, once it has ended.
    QByteArray spoken()
    {
        EXPECT_TRUE(testsupport::runUntil([&] { return win->SpeechVoice->SpeechBusy() == 0; }, 30000));
        return testsupport::readFile(wav);
    }

    // The sound of text spoken directly on a channel of the same voice.
    QByteArray soundOf(const QString& text)
    {
        const auto channel = voice->NewChannel();
        EXPECT_TRUE(channel->Speak(text));
        EXPECT_TRUE(testsupport::runUntil([&] { return channel->SpeechBusy() == 0; }, 30000));
        return testsupport::readFile(wav);
    }

    bool enabled(const QString& name)
    {
        Menu::instance()->runEnablingPass();
        MenuItem* item = Menu::instance()->item(name);
        return item && item->Enabled();
    }

    static int pdfPages(const QString& path)
    {
        const QString pdf = QString::fromLatin1(testsupport::readFile(path));
        return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
    }

    FindFieldWindow* findWindow() const { return SharedWindow<FindFieldWindow>::instanceIfOpen(); }

    QString wav;
    std::shared_ptr<VoiceMBS> voice;
};

TEST_F(CommandsTest, SpeakSaysTheSelectionOrElseTheSearchField)
{
    openSpeakingWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("pear");
    activate();
    EXPECT_TRUE(enabled("MENUEditSpeak"));

    struct Case {
        const char* name;
        const char* field;
        const char* selected; // in the results; "" for none
        const char* said;
    } cases[] = {
        {"a selection in the results", "orange and pear and apple", "pera", "pera"},
        {"no selection: the search field", "orange and pear and apple", "", "orange and pear and apple"},
        {"blanks are text, passed unchanged", "   ", "", "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win->FindWordFLD->setText(QString::fromUtf8(c.field));
        const QString sel = QString::fromUtf8(c.selected);
        win->MainFLD->setSelection(sel.isEmpty() ? 0 : int(results().indexOf(sel)), int(sel.size()));
        ASSERT_TRUE(Menu::instance()->choose("MENUEditSpeak"));
        // The synthesiser's sound of one text varies a little from one time to the next; other
        // texts last much longer or shorter.
        const double said = double(spoken().size());
        const double expected = double(soundOf(QString::fromUtf8(c.said)).size());
        EXPECT_GT(said, 44);
        EXPECT_NEAR(said / expected, 1.0, 0.02) << said << " " << expected;
        EXPECT_EQ(platform::beepCount(), 0);
    }

    // Speaking anew stops what is said; with nothing to say it stops and beeps.
    win->FindWordFLD->setText(QString("a rather long sentence to keep the voice busy ").repeated(20));
    win->MainFLD->setSelection(0, 0);
    win->doSpeakText();
    ASSERT_GT(win->SpeechVoice->SpeechBusy(), 0);
    win->FindWordFLD->setText(QString());
    win->doSpeakText();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(testsupport::runUntil([&] { return win->SpeechVoice->SpeechBusy() == 0; }, 5000));
}

TEST_F(CommandsTest, ASpeechFailureSaysSoAndTurnsSpeakingOff)
{
    openSpeakingWindow();
    activate();
    win->FindWordFLD->setText("apple");
    platform::setSpeechOutputFile(dir.filePath("no such folder/speech.wav"));
    platform::ScriptedDialogPresenter dialogs;
    ASSERT_TRUE(Menu::instance()->choose("MENUEditSpeak"));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::Alert);
    EXPECT_EQ(dialogs.requests[0].message, "An error occured trying to speak the text.");
    EXPECT_EQ(dialogs.requests[0].alertType, 0);
    EXPECT_FALSE(win->isSpeakEnabled());
    EXPECT_FALSE(enabled("MENUEditSpeak"));
}

TEST_F(CommandsTest, WithoutSpeechOrWithoutAVoiceNothingIsSpoken)
{
    openWindow(); // no speech service
    activate();
    EXPECT_FALSE(enabled("MENUEditSpeak"));
    win->FindWordFLD->setText("apple");
    win->doSpeakText(); // no channel: a beep, no failure
    EXPECT_EQ(platform::beepCount(), 1);
}

TEST_F(CommandsTest, PrintingPrintsTheResultsPageByPage)
{
    const QString pdf = dir.filePath("print.pdf");
    platform::setPrintOutputFile(pdf);
    openWindow();
    activate();
    platform::ScriptedDialogPresenter dialogs;

    // The first lookup found nothing: nothing to print.
    ASSERT_TRUE(Menu::instance()->choose("MenuFilePrint"));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf));

    importDictionary("Main Dictionary.tsv", sampleDictionary());
    importDictionary("Big.tsv", bigDictionary());
    struct Case {
        const char* term;
        bool severalPages;
    } cases[] = {{"pear", false}, {"zz", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        lookUp(c.term);
        QFile::remove(pdf);
        dialogs.requests.clear();
        ASSERT_TRUE(Menu::instance()->choose("MenuFilePrint"));
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::PrintDialog);
        const int pages = pdfPages(pdf);
        if (c.severalPages)
            EXPECT_GT(pages, 1);
        else
            EXPECT_EQ(pages, 1);
    }

    // A cancelled print dialog prints nothing.
    QFile::remove(pdf);
    dialogs.answers << platform::DialogPresenter::Answer{2, false, {}};
    win->menuPrint();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(prefs().getStrValue("PageSetupSettings").isEmpty()); // printing never stores the setup
}

TEST_F(CommandsTest, PageSetupIsKeptAndUsedByTheNextPrint)
{
    const QString pdf = dir.filePath("print.pdf");
    platform::setPrintOutputFile(pdf);
    openWindow();
    importDictionary("Big.tsv", bigDictionary());
    lookUp("zz");
    activate();
    EXPECT_TRUE(enabled("MenuFilePageSetup"));
    EXPECT_TRUE(enabled("MenuFilePrint"));

    platform::ScriptedDialogPresenter dialogs;
    // The user picks A6 landscape in the page-setup dialog.
    dialogs.whileShown = [](const platform::DialogPresenter::Request& r) {
        if (r.kind == platform::DialogPresenter::Request::PageSetupDialog) {
            QPageLayout layout(QPageSize(QPageSize::A6), QPageLayout::Landscape,
                               QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter);
            r.printer->setPageLayout(layout);
        }
    };
    ASSERT_TRUE(Menu::instance()->choose("MenuFilePageSetup"));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::PageSetupDialog);
    const QString stored = prefs().getStrValue("PageSetupSettings");
    ASSERT_FALSE(stored.isEmpty());

    // A cancelled page setup keeps what is stored.
    dialogs.whileShown = [](const platform::DialogPresenter::Request& r) {
        if (r.kind == platform::DialogPresenter::Request::PageSetupDialog)
            r.printer->setPageOrientation(QPageLayout::Portrait);
    };
    dialogs.answers << platform::DialogPresenter::Answer{2, false, {}};
    win->menuPageSetup();
    EXPECT_EQ(prefs().getStrValue("PageSetupSettings"), stored);

    // The next print starts from the stored setup, with no page-setup dialog in between; the
    // small pages need more of them.
    QPageLayout printed;
    dialogs.requests.clear();
    dialogs.whileShown = [&](const platform::DialogPresenter::Request& r) {
        printed = r.printer->pageLayout();
    };
    win->menuPrint();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::PrintDialog);
    EXPECT_EQ(printed.pageSize().id(), QPageSize::A6);
    EXPECT_EQ(printed.orientation(), QPageLayout::Landscape);
    const int smallPages = pdfPages(pdf);
    prefs().setValue("PageSetupSettings", QString());
    win->menuPrint();
    EXPECT_GT(smallPages, pdfPages(pdf));
}

TEST_F(CommandsTest, FindInFieldAndFindAgain)
{
    openWindow();
    activate();
    ASSERT_TRUE(Menu::instance()->choose("MenuEditFind")); // empty results
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(findWindow(), nullptr);

    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("apple");
    const QString text = results();
    win->MainFLD->setSelection(10, 3);
    ASSERT_TRUE(Menu::instance()->choose("MenuEditFind"));
    FindFieldWindow* dialog = findWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Find in Field");
    EXPECT_EQ(dialog->FindFLD->text(), "apple"); // the text last looked up
    EXPECT_EQ(win->MainFLD->SelStart(), 0);       // the search starts at the top
    EXPECT_EQ(win->searchedString, "apple");      // moving the caret clicked no word
    dialog->FindFLD->setText(QString());
    EXPECT_FALSE(dialog->FindBTN->isEnabled());
    dialog->FindFLD->setText("MANZAN"); // case does not matter
    EXPECT_TRUE(dialog->FindBTN->isEnabled());
    dialog->FindBTN->click();
    EXPECT_TRUE(testsupport::runUntil([&] { return findWindow() == nullptr; }));
    const int first = int(text.indexOf("manzana"));
    EXPECT_EQ(win->MainFLD->SelStart(), first);
    EXPECT_EQ(win->MainFLD->SelLength(), 6);
    EXPECT_EQ(win->focusWidget(), win->MainFLD);
    EXPECT_EQ(win->searchedString, "MANZAN");
    EXPECT_EQ(win->FindWordFLD->text(), "apple"); // the selection is no click on a word
    EXPECT_EQ(platform::beepCount(), 1);

    // Again: the next occurrence ("manzano" of apple tree), then none: a beep, the selection stays.
    ASSERT_TRUE(Menu::instance()->choose("MenuEditFindAgain"));
    const int second = int(text.indexOf("manzano"));
    ASSERT_GT(second, first);
    EXPECT_EQ(win->MainFLD->SelStart(), second);
    EXPECT_EQ(win->MainFLD->SelLength(), 6);
    ASSERT_TRUE(Menu::instance()->choose("MenuEditFindAgain"));
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(win->MainFLD->SelStart(), second);
    EXPECT_EQ(win->MainFLD->SelLength(), 6);
    EXPECT_EQ(win->FindWordFLD->text(), "apple");
    win->MainFLD->setSelection(second, 0);

    // Cancel changes nothing; Escape cancels too.
    ASSERT_TRUE(Menu::instance()->choose("MenuEditFind"));
    dialog = findWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->FindFLD->text(), "MANZAN");
    dialog->FindFLD->setText("pera");
    dialog->CnacelBTN->click();
    EXPECT_TRUE(testsupport::runUntil([&] { return findWindow() == nullptr; }));
    EXPECT_EQ(win->searchedString, "MANZAN");
    EXPECT_EQ(win->MainFLD->SelLength(), 0);

    // With nothing searched yet, Find Again asks for the text.
    win->searchedString.clear();
    ASSERT_TRUE(Menu::instance()->choose("MenuEditFindAgain"));
    ASSERT_NE(findWindow(), nullptr);
    EXPECT_TRUE(findWindow()->FindFLD->text().isEmpty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(findWindow()->FindFLD, &escape);
    EXPECT_TRUE(testsupport::runUntil([&] { return findWindow() == nullptr; }));
}

TEST_F(CommandsTest, TheClipboardSearchLooksUpTheClipboardsFirst30Characters)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    activate();
    EXPECT_TRUE(enabled("MENUEditFindClipboard"));
    EXPECT_TRUE(enabled("MenuEditFind"));
    EXPECT_TRUE(enabled("MenuEditFindAgain"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setText("pear");
    ASSERT_TRUE(Menu::instance()->choose("MENUEditFindClipboard"));
    waitIdle();
    EXPECT_EQ(win->FindWordFLD->text(), "pear");
    EXPECT_TRUE(win->FindWordFLD->hasFocus());
    EXPECT_TRUE(results().contains("pera"));

    // 45 characters: the first 30 are looked up, and Find Again looks for them.
    const QString long45 = "orange" + QString(39, QLatin1Char('x'));
    clipboard->setText(long45);
    win->doSearchClipboard();
    waitIdle();
    EXPECT_EQ(win->searchedString, long45.left(30));
    EXPECT_EQ(win->FindWordFLD->text(), long45.left(30));
    EXPECT_EQ(platform::beepCount(), 1); // nothing found
    EXPECT_TRUE(results().contains("pera"));

    // A picture only: a beep, then the last searched text is looked up again.
    win->searchedString = "orange";
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(picture);
    platform::resetBeepCount();
    win->doSearchClipboard();
    waitIdle();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(win->FindWordFLD->text(), "orange");
    EXPECT_TRUE(results().contains("naranja"));
    clipboard->clear();
}

} // namespace
