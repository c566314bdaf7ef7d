// The main window's toolbar and mini window: the items, the views and hiding with their effect
// on the window's height and contents, the menu-bar toggle, the state kept over a restart, the
// enabling on activation, the minimum height and the mini-window button.
#include "MainWindowFixture.h"

#include "mainwindow/DisclosureTriangle.h"
#include "platform/SpeechMBS.h"
#include "platform/toolbar/ESToolbarButton.h"
#include "platform/toolbar/ESToolbarEndcap.h"
#include "platform/toolbar/ESToolbarSeparator.h"
#include "platform/toolbar/WindowToolbarButton.h"
#include "shell/Menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace {

class ToolbarTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        delete other;
        MainWindowFixture::TearDown();
        platform::setSpeechOutputFile({});
    }

    // Speech to a WAV file, so that the service is there without a sound card.
    void withSpeech()
    {
        platform::setSpeechOutputFile(dir.filePath("speech.wav"));
        app->theSpeechPtr = std::make_unique<SpeechMBS>();
        ASSERT_TRUE(app->theSpeech());
    }

    int height() const { return win->windowHeight(); }
    int minimumHeight() const { return win->centralWidget()->minimumHeight(); }
    int groupTop() const { return win->controlGROUP->y(); }
    int resultTop() const { return win->MainFLD->y(); }

    // Another window takes the activation.
    void deactivate()
    {
        if (!other) {
            other = new QWidget;
            other->resize(100, 100);
        }
        other->show();
        QApplication::setActiveWindow(other);
        ASSERT_TRUE(testsupport::runUntil([&] { return !win->isActiveWindow(); }));
    }

    bool speakItemEnabled()
    {
        Menu* menu = Menu::instance();
        menu->runEnablingPass();
        MenuItem* item = menu->item("MENUEditSpeak");
        return item && item->Enabled();
    }

    // Chooses an entry of the strip's own context menu, as a right click opens it.
    void chooseInStripMenu(const QString& text)
    {
        ESToolbarController* strip = win->ToolbarControl;
        const QPoint at(300, 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &e);
        QMenu* menu = nullptr;
        ASSERT_TRUE(testsupport::runUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                menu->close();
                return;
            }
        FAIL() << "no entry " << text.toStdString();
    }

    QWidget* other = nullptr;
};

TEST_F(ToolbarTest, TheItemsStandInTheirOrderWithTheirCaptionsAndIcons)
{
    openWindow();
    ESToolbarController* strip = win->ToolbarControl;
    const std::vector<ESToolbarItem*> order = {win->SpeakBTN, win->ExpandCollapseBTN, win->PrintBTN,
                                               win->theSeparator, win->RecentsBTN,
                                               win->FindClipboardBTN, win->ToolbarEnd};
    ASSERT_EQ(strip->items().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(strip->items()[i].data(), order[i]) << i;
    const QStringList captions = {"Speak", "MiniWindow", "  Print  ", "", "Recents", "Find clipboard"};
    for (int i = 0; i < captions.size(); ++i) {
        ESToolbarItem* item = order[i];
        EXPECT_EQ(item->caption(), captions[i]) << i;
        EXPECT_EQ(item->itemIndex, i + 1);
        EXPECT_TRUE(item->toolTip().isEmpty());
        if (i != 3) {
            EXPECT_FALSE(item->icon().isNull()) << i;
        }
    }
    // The found counter lies in the strip, 4 pixels above its bottom edge, at its right end.
    EXPECT_EQ(win->FoundCounterTEXT->parentWidget(), strip);
    EXPECT_EQ(win->FoundCounterTEXT->geometry().bottom() + 1, 57 - 4);
    EXPECT_EQ(strip->width() - win->FoundCounterTEXT->geometry().right(), 621 - 604);
    // Without speech the Speak button and Edit > Speak are disabled.
    EXPECT_FALSE(win->SpeakBTN->isEnabled());
    activate();
    EXPECT_FALSE(speakItemEnabled());
}

TEST_F(ToolbarTest, EveryItemFitsBesideTheCounterAtTheNarrowestWindow)
{
    openWindow();
    win->setWindowSize(600, height());
    for (int view : {0, 1, 2}) {
        SCOPED_TRACE(view);
        win->ToolbarControl->ChangeView(view);
        EXPECT_TRUE(win->ToolbarControl->overflowItems().empty());
        EXPECT_FALSE(win->ToolbarEnd->isVisible());
        EXPECT_LE(win->FindClipboardBTN->geometry().right(), win->FoundCounterTEXT->x());
        EXPECT_TRUE(win->FindClipboardBTN->isVisible());
    }
}

TEST_F(ToolbarTest, StoredViewsAtTheFirstStart)
{
    const struct {
        const char* name;
        int stored;
        int strip, windowHeight, groupTop, resultTop, counterTop;
        bool hidden;
    } cases[] = {
        {"icon and text", 0, 57, 470, 57, 106, 39, false},
        {"icon only", 1, 41, 41 + 413, 41, 106, 23, false},
        // View 2 while shown, then hidden: the group at the top, the results 21 pixels up; with
        // no stored geometry the window is then made the strip's height + 413 high.
        {"text only, hidden", 102, 21, 21 + 413, 0, 85, 3, true},
        {"icon and text, hidden", 100, 57, 470, 0, 49, 39, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().setValue("WINtoolbarView", c.stored);
        prefs().setValue("WINheight", 0); // no geometry stored
        openWindow();
        EXPECT_EQ(win->ToolbarControl->view(), c.stored % 100);
        EXPECT_EQ(win->ToolbarControl->IsHidden(), c.hidden);
        EXPECT_EQ(win->ToolbarControl->height(), c.strip);
        EXPECT_EQ(height(), c.windowHeight);
        EXPECT_EQ(groupTop(), c.groupTop);
        EXPECT_EQ(resultTop(), c.resultTop);
        EXPECT_EQ(win->FoundCounterTEXT->y(), c.counterTop);
        EXPECT_EQ(win->CarbonWindowsEvents->isChecked(), !c.hidden);
        closeWindow();
        EXPECT_EQ(prefs().getIntValue("WINtoolbarView"), c.stored);
        EXPECT_EQ(prefs().getIntValue("MainWDHeight"), c.hidden ? c.windowHeight : c.windowHeight - c.strip);
        stopApp();
        startApp();
    }
}

TEST_F(ToolbarTest, TheMenuBarToggleHidesAndShowsTheStripAndTheStateSurvivesARestart)
{
    openWindow();
    QMenuBar* bar = qobject_cast<QMenuBar*>(win->menuWidget());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->cornerWidget(Qt::TopRightCorner), win->CarbonWindowsEvents);
    const int h = height(), group = groupTop(), result = resultTop(), resultHeight = win->MainFLD->height();

    win->CarbonWindowsEvents->click();
    EXPECT_TRUE(win->ToolbarControl->IsHidden());
    EXPECT_EQ(height(), h - 57);
    EXPECT_EQ(groupTop(), 0);
    EXPECT_EQ(resultTop(), result - 57);
    EXPECT_EQ(win->MainFLD->height(), resultHeight);
    EXPECT_FALSE(win->CarbonWindowsEvents->isChecked());

    win->CarbonWindowsEvents->click();
    EXPECT_FALSE(win->ToolbarControl->IsHidden());
    EXPECT_EQ(height(), h);
    EXPECT_EQ(groupTop(), group);
    EXPECT_EQ(resultTop(), result);
    EXPECT_EQ(win->MainFLD->height(), resultHeight);
    EXPECT_TRUE(win->CarbonWindowsEvents->isChecked());

    // Hidden through the strip's own menu, in view 1; closed: the whole height is stored.
    chooseInStripMenu("Icon Only");
    chooseInStripMenu("Hide Toolbar");
    EXPECT_TRUE(win->ToolbarControl->IsHidden());
    EXPECT_FALSE(win->CarbonWindowsEvents->isChecked());
    const int hiddenHeight = height();
    restart();
    EXPECT_EQ(prefs().getIntValue("WINtoolbarView"), 101);
    EXPECT_EQ(prefs().getIntValue("MainWDHeight"), hiddenHeight);
    EXPECT_TRUE(win->ToolbarControl->IsHidden());
    EXPECT_EQ(win->ToolbarControl->view(), 1);
    EXPECT_EQ(height(), hiddenHeight);
    EXPECT_EQ(groupTop(), 0);
    EXPECT_EQ(resultTop(), 106 - 41);
    // The toggle brings the strip back in its view.
    win->CarbonWindowsEvents->click();
    EXPECT_EQ(win->ToolbarControl->height(), 41);
    EXPECT_EQ(height(), hiddenHeight + 41);
    EXPECT_EQ(groupTop(), 41);
    EXPECT_EQ(resultTop(), 106);
}

TEST_F(ToolbarTest, AViewChangeResizesTheWindowAndMovesTheSearchRow)
{
    openWindow();
    const int h = height(), result = resultTop(), resultHeight = win->MainFLD->height();
    chooseInStripMenu("Text Only");
    EXPECT_EQ(win->ToolbarControl->view(), 2);
    EXPECT_EQ(height(), h - 36);
    EXPECT_EQ(groupTop(), 57 - 36);
    EXPECT_EQ(resultTop(), result);
    EXPECT_EQ(win->MainFLD->height(), resultHeight - 36);
    EXPECT_EQ(win->FoundCounterTEXT->y(), 21 - 14 - 4);
    EXPECT_EQ(minimumHeight(), 21 + 183);
    chooseInStripMenu("Icon && Text");
    EXPECT_EQ(height(), h);
    EXPECT_EQ(groupTop(), 57);
    EXPECT_EQ(win->MainFLD->height(), resultHeight);
}

TEST_F(ToolbarTest, ActivationSwitchesTheItemsEnabling)
{
    const struct {
        const char* name;
        bool speech;
    } cases[] = {{"speech unavailable", false}, {"speech available", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.speech)
            withSpeech();
        openWindow();
        activate();
        EXPECT_EQ(win->SpeakBTN->isEnabled(), c.speech);
        EXPECT_EQ(speakItemEnabled(), c.speech);
        deactivate();
        for (const auto& item : win->ToolbarControl->items())
            EXPECT_FALSE(item->isEnabled());
        activate();
        EXPECT_EQ(win->SpeakBTN->isEnabled(), c.speech);
        EXPECT_EQ(win->wasSpeechEnabled, c.speech);
        EXPECT_EQ(speakItemEnabled(), c.speech);
        for (ESToolbarItem* item : std::initializer_list<ESToolbarItem*>{
                 win->ExpandCollapseBTN, win->PrintBTN, win->theSeparator, win->FindClipboardBTN,
                 win->ToolbarEnd})
            EXPECT_TRUE(item->isEnabled());
        // The recent-searches button comes back enabled only while it holds searches.
        EXPECT_FALSE(win->RecentsBTN->isEnabled());
        win->RecentsBTN->setRecents({"pear"});
        deactivate();
        activate();
        EXPECT_TRUE(win->RecentsBTN->isEnabled());
        stopApp();
        startApp();
    }
}

TEST_F(ToolbarTest, TheMinimumHeightFollowsTheStripAndThePanel)
{
    openWindow();
    const struct {
        bool hidden, panel;
        int minimum;
    } cases[] = {{false, true, 240}, {false, false, 193}, {true, false, 136}, {true, true, 183}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hidden << c.panel);
        if (win->ToolbarControl->IsHidden() != c.hidden)
            win->CarbonWindowsEvents->click();
        win->AbbreviationsTRIANGLE->setValue(!c.panel);
        win->AbbreviationsTRIANGLE->setValue(c.panel); // its Action recomputes the minimum
        EXPECT_EQ(minimumHeight(), c.minimum);
    }
}

TEST_F(ToolbarTest, TheMiniWindowButtonShrinksAndExpands)
{
    openWindow();
    ASSERT_EQ(height(), 470);
    EXPECT_FALSE(win->IsWindowToExpand);
    // 57 + 194 = 251 asked for, then the panel's 60 off against the closed panel's minimum 193.
    win->ExpandCollapseBTN->click();
    EXPECT_EQ(win->windowWidth(), 620);
    EXPECT_EQ(height(), 193);
    EXPECT_FALSE(win->AbbreviationsTRIANGLE->value());
    EXPECT_FALSE(win->AbbreviationsTEXT[0]->isVisible());
    EXPECT_TRUE(win->IsWindowToExpand);
    EXPECT_FALSE(Globals::valueAbbrevation);
    // Back: 470, then the panel opens and adds its 60.
    win->ExpandCollapseBTN->click();
    EXPECT_EQ(height(), 530);
    EXPECT_TRUE(win->AbbreviationsTRIANGLE->value());
    EXPECT_TRUE(win->AbbreviationsTEXT[0]->isVisible());
    EXPECT_FALSE(win->IsWindowToExpand);

    // Panel already closed and the window 470 or higher: s + 194, and no Action runs.
    win->AbbreviationsTRIANGLE->click();
    ASSERT_EQ(height(), 470);
    win->ExpandCollapseBTN->click();
    EXPECT_EQ(height(), 57 + 194);
    EXPECT_FALSE(win->AbbreviationsTRIANGLE->value());
    EXPECT_TRUE(win->IsWindowToExpand);

    // The strip's height counts while it is hidden too.
    win->CarbonWindowsEvents->click();
    win->ExpandCollapseBTN->click();
    EXPECT_EQ(height(), 57 + 413 + 60);
    EXPECT_FALSE(win->IsWindowToExpand);
}

TEST_F(ToolbarTest, AtItsSmallestTheWindowStillLosesAndRegainsTheStripsHeight)
{
    openWindow();
    win->ExpandCollapseBTN->click();
    ASSERT_EQ(height(), 193);
    ASSERT_EQ(minimumHeight(), 193);
    const int result = resultTop(), resultHeight = win->MainFLD->height();
    win->CarbonWindowsEvents->click();
    EXPECT_EQ(height(), 193 - 57);
    EXPECT_EQ(minimumHeight(), 136);
    EXPECT_EQ(win->MainFLD->height(), resultHeight);
    win->CarbonWindowsEvents->click();
    EXPECT_EQ(height(), 193);
    EXPECT_EQ(minimumHeight(), 193);
    EXPECT_EQ(resultTop(), result);
    EXPECT_EQ(win->MainFLD->height(), resultHeight);
    // A lower view takes 36 pixels off the smallest window too, and a higher one gives them back.
    chooseInStripMenu("Text Only");
    EXPECT_EQ(height(), 193 - 36);
    EXPECT_EQ(minimumHeight(), 21 + 136);
    chooseInStripMenu("Icon && Text");
    EXPECT_EQ(height(), 193);
    EXPECT_EQ(minimumHeight(), 193);
}

TEST_F(ToolbarTest, OpeningThePanelAtTheMinimumHeightAddsThePanelsHeightOnly)
{
    openWindow();
    win->AbbreviationsTRIANGLE->click();
    win->setWindowHeight(100); // held at the closed panel's minimum
    ASSERT_EQ(height(), 193);
    win->AbbreviationsTRIANGLE->click();
    EXPECT_EQ(minimumHeight(), 240);
    EXPECT_EQ(height(), 193 + 60);
    EXPECT_TRUE(win->AbbreviationsTEXT[3]->isVisible());
}

TEST_F(ToolbarTest, AHandResizeDoesNotChangeWhatTheMiniWindowButtonDoes)
{
    openWindow();
    const int h = 300;
    win->resize(win->width(), win->height() - (height() - h)); // as the user drags the corner
    ASSERT_TRUE(testsupport::runUntil([&] { return height() == h; }));
    EXPECT_FALSE(win->IsWindowToExpand);
    win->ExpandCollapseBTN->click();
    EXPECT_FALSE(win->AbbreviationsTRIANGLE->value());
    EXPECT_EQ(height(), 193);
}

TEST_F(ToolbarTest, TheRecentsButtonRunsARecentSearch)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    activate(); // again, after the import's sheet
    lookUp("pear");
    lookUp("orange");
    ASSERT_TRUE(win->RecentsBTN->isEnabled());
    QMenu* menu = win->RecentsBTN->popupMenu();
    ASSERT_EQ(menu->actions().at(1)->text(), "pear");
    menu->actions().at(1)->trigger();
    ASSERT_TRUE(testsupport::runUntil([&] { return win->FindWordFLD->text() == "pear"; }));
    waitIdle();
    EXPECT_EQ(win->RecentsBTN->recents.last(), "pear");
    EXPECT_TRUE(results().contains("pera"));
}

TEST_F(ToolbarTest, TheAbbreviationColumnsAndABuildWithoutThem)
{
    const struct {
        const char* buildCode;
        bool text;
    } cases[] = {{"es510", true}, {"gs510", false}}; // German-Spanish has no abbreviations text
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buildCode);
        app->AppTypePtr = std::make_unique<AppTypeConst>(c.buildCode);
        openWindow();
        QStringList lines = app->AppType().getAbbreviations().split(QRegularExpression("\r\n|\r|\n"));
        while (lines.size() < 12) // a column short of lines shows them empty
            lines.append(QString());
        EXPECT_EQ(win->showAbbreviations, c.text);
        EXPECT_EQ(win->AbbreviationsTRIANGLE->isEnabled(), c.text);
        EXPECT_TRUE(win->theAbbreviations.isEmpty());
        // Three lines a column, down the first column and on to the next.
        for (int k = 0; k < 4; ++k) {
            const QString expected = c.text ? QStringList(lines.mid(3 * k, 3)).join('\n') : "\n\n";
            EXPECT_EQ(win->AbbreviationsTEXT[k]->text(), expected) << k;
        }
        // The mini-window button still closes and opens the panel through the triangle's value.
        win->ExpandCollapseBTN->click();
        EXPECT_FALSE(win->AbbreviationsTRIANGLE->value());
        EXPECT_EQ(height(), 193);
        win->ExpandCollapseBTN->click();
        EXPECT_TRUE(win->AbbreviationsTRIANGLE->value());
        EXPECT_EQ(height(), 530);
        stopApp();
        startApp();
    }
}

} // namespace
