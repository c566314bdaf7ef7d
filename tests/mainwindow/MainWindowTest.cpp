// The main window on a real database: first start, stored geometry, closing, lookups, recent
// searches through the menus, Undo, word clicks and the menu enabling.
#include "MainWindowFixture.h"

#include "core/GlobalsDates.h"
#include "engine/CStyleData.h"
#include "engine/EIdb.h"
#include "mainwindow/DisclosureTriangle.h"
#include "platform/Keyboard.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/Settings.h"
#include "shell/Menu.h"
#include "shell/WindowMenuItem.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <limits>
#include <QAbstractItemView>
#include <QtTest/QTest>

namespace {

using MainWindowTest = MainWindowFixture;

// Clicks the result field so that the caret lands inside the first occurrence of word.
void clickWord(Select_Clicked_Word* field, const QString& word)
{
    // indexOf gives -1 for a missing word, which the added 1 turns into 0 for the assertion below.
    // Otherwise the position is just after the word's first letter: a word found at 10 is clicked
    // at 11.
    const int at = field->toPlainText().indexOf(word) + 1;
    // A fatal assertion leaves only this helper. The calling test goes on with its next line.
    ASSERT_GT(at, 0) << word.toStdString();
    QTextCursor c(field->document());
    c.setPosition(at);
    const QPoint p = field->cursorRect(c).center();
    QWidget* viewport = field->viewport();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The event itself carries no modifier key. A test that wants the Option key held sets it
        // through platform::Keyboard around the call.
        QMouseEvent e(type, p, viewport->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
}

// Each test has a temporary folder of its own, so no preferences are stored yet and the first
// block checks the defaults. Later the counter goes from 0 to 2 without a call of lookUp: the
// import itself starts the search again.
TEST_F(MainWindowTest, FirstStartThenTheImportLooksUpApple)
{
    openWindow();
    EXPECT_EQ(win->windowTitle(), "English-Spanish Dictionary");
    EXPECT_EQ(win->windowWidth(), 620);
    EXPECT_EQ(win->windowHeight(), 470);
    EXPECT_EQ(win->ToolbarControl->height(), 57);
    EXPECT_FALSE(win->ToolbarControl->IsHidden());
    EXPECT_TRUE(win->AbbreviationsTRIANGLE->value());
    EXPECT_EQ(win->kindOfSearchPOP->currentIndex(), 0);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred before it was shown, when the frame's size was not known yet.
    EXPECT_LE((win->frameGeometry().center() - centre).manhattanLength(), 6);
    EXPECT_TRUE(dataFolder.child("dictionary_02.vdb").exists());
    EXPECT_EQ(Globals::mainDatabase, static_cast<VDataBase*>(win->theDatabase())); // for the database's date text
    // The empty field became "apple", looked up in the empty database.
    EXPECT_EQ(win->FindWordFLD->text(), "apple");
    EXPECT_TRUE(win->NuovaRicerca());
    EXPECT_EQ(counter(), "Found 0");

    importDictionary("Main Dictionary.tsv", sampleDictionary());
    QComboBox* pop = win->chooseDictFilePOP;
    // The shipped file is the special book: listed first, with no divider before it.
    ASSERT_EQ(pop->count(), 5);
    // Four fixed rows come before the books, so the only book is row 4. It is listed without the
    // file's extension and with a small "d".
    EXPECT_EQ(pop->itemText(4), "Main dictionary");
    // "apple" and "apple tree" begin with the word. "pineapple" only contains it, which does not
    // count in kind 0.
    EXPECT_EQ(counter(), "Found 2");
    EXPECT_TRUE(results().contains("apple tree"));
    // Still the default word's search: it ends by emptying the recent searches.
    EXPECT_TRUE(win->RecentsBTN->recents.isEmpty());
}

TEST_F(MainWindowTest, StoredGeometryIsRestored)
{
    struct Case {
        const char* name;
        // A hidden strip is stored as 100 added to its view: 102 has to come back as view 2 with
        // the strip hidden.
        int view;
        bool showAbbr;
        int kind;
        // Worked out for a content height of 500. With the panel open, 61 for its columns and 17
        // above them come off below the results: 500 - 61 - 106 - 17 = 316. With the panel closed
        // only 14 comes off: 500 - 106 - 14 = 380.
        int groupTop, resultTop, resultHeight;
        bool stripHidden;
    } cases[] = {
        {"panel open", 0, true, 2, 57, 106, 500 - 61 - 106 - 17, false},
        {"panel closed", 0, false, 3, 57, 106, 500 - 106 - 14, false},
        {"icon only", 1, true, 0, 41, 106, 500 - 61 - 106 - 17, false},
        {"text only, hidden", 102, true, 0, 0, 106 - 21, 500 - 61 - 85 - 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All values have to be in the preferences before openWindow, because the window takes its
        // state from them as it opens.
        prefs().setValue("WINleft", 40);
        prefs().setValue("WINtop", 30);
        prefs().setValue("WINwidth", 700);
        prefs().setValue("WINheight", 500);
        prefs().setValue("WINshowAbbr", c.showAbbr);
        prefs().setValue("WINtoolbarView", c.view);
        prefs().setValue("WINkindOfSearch", c.kind);
        openWindow();
        // The bounds are the content's, below the menu bar inside the window.
        QWidget* content = win->centralWidget();
        EXPECT_GT(content->y(), 0);
        EXPECT_EQ(win->geometry().topLeft() + content->pos(), QPoint(40, 30));
        EXPECT_EQ(win->windowWidth(), 700);
        EXPECT_EQ(win->windowHeight(), 500);
        EXPECT_EQ(win->ToolbarControl->view(), c.view % 100);
        EXPECT_EQ(win->ToolbarControl->IsHidden(), c.stripHidden);
        EXPECT_EQ(win->AbbreviationsTRIANGLE->value(), c.showAbbr);
        EXPECT_EQ(win->AbbreviationsTEXT[0]->isVisible(), c.showAbbr);
        EXPECT_EQ(win->kindOfSearchPOP->currentIndex(), c.kind);
        EXPECT_EQ(win->controlGROUP->y(), c.groupTop);
        // The group starts right below the strip and reaches down to the content's bottom: 57 +
        // 443 = 500 in view 0.
        EXPECT_EQ(win->controlGROUP->height(), 500 - c.groupTop);
        EXPECT_EQ(win->MainFLD->y(), c.resultTop);
        EXPECT_EQ(win->MainFLD->height(), c.resultHeight);
        // Anchors: the search field widens, the Find button keeps its distance to the right.
        EXPECT_EQ(win->FindWordFLD->width(), 87 + 81);
        // QRect::right() is left + width - 1, one less than the real edge, hence the added 1. A
        // button ending at 605 in a width of 620 gives 620 - 604 = 16.
        EXPECT_EQ(win->controlGROUP->width() - win->FindBTN->geometry().right(), 620 - 605 + 1);
        if (c.view % 100 == 1) {
            EXPECT_EQ(win->FoundCounterTEXT->y(), 23);
        }
        // The next case needs a window that is built from its own values, so both the window and
        // the application object are made anew.
        stopApp();
        startApp();
    }
}

TEST_F(MainWindowTest, ResizingKeepsTheResultsAndThePanelAtTheBottom)
{
    openWindow();
    QWidget* content = win->centralWidget();
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "panel open" : "panel closed");
        win->AbbreviationsTRIANGLE->setValue(open);
        // The menu bar keeps its height, so the content grows by the same 50 as the window. Taken
        // before the resize, to give the wait below its target.
        const int h = content->height() + 50;
        win->resize(win->width() + 30, win->height() + 50); // as the user drags the corner
        // The window system may apply a new size later than the call, so positions are read only
        // after the content has reached it.
        ASSERT_TRUE(testsupport::runUntil([&] { return content->height() == h; }));
        // QRect::bottom() is top + height - 1; adding 1 gives the first row below the field.
        const int fieldBottom = win->MainFLD->geometry().bottom() + 1;
        if (open) {
            // mapTo turns the place into coordinates of the content, whatever parents lie between,
            // so it can be compared with h.
            const int columnsTop = win->AbbreviationsTEXT[2]->mapTo(content, QPoint()).y();
            EXPECT_EQ(columnsTop, h - 61);
            // In the first pass h is 470 + 50 = 520, so the columns start at 459 and the results
            // end at 442.
            EXPECT_EQ(fieldBottom, columnsTop - 17);
        } else {
            EXPECT_EQ(fieldBottom, h - 14);
        }
        EXPECT_EQ(win->AbbreviationsTRIANGLE->mapTo(content, QPoint()).y(), fieldBottom + 1);
        // The field is kept one pixel wider than the content.
        EXPECT_EQ(win->MainFLD->width(), content->width() + 1);
    }
}

TEST_F(MainWindowTest, ClosingStoresTheWindowsState)
{
    struct Case {
        const char* name;
        int view;
        bool hide;
        int kind;
        int storedView;
        int stripHeight; // taken off the stored height without the toolbar
    } cases[] = {
        {"strip shown", 0, false, 3, 0, 57},
        {"strip hidden in view 1", 1, true, 2, 101, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWindow();
        win->ToolbarControl->ChangeView(c.view);
        // Hidden only after the view is chosen, since the stored number has to carry both: 100 for
        // hidden plus view 1 gives 101.
        if (c.hide)
            win->ToolbarControl->Hide(true);
        win->kindOfSearchPOP->setCurrentIndex(c.kind);
        win->AbbreviationsTRIANGLE->setValue(false);
        win->setGeometry(QRect(QPoint(25, 35), win->size()));
        // Read after the strip and the panel have been set and while the window is still open, to
        // be compared with what closing stores.
        const int height = win->windowHeight();
        const int menuBarHeight = win->centralWidget()->y();
        closeWindow();
        EXPECT_EQ(prefs().getIntValue("WINheight"), height);
        EXPECT_EQ(prefs().getIntValue("WINwidth"), 620);
        EXPECT_EQ(prefs().getIntValue("WINleft"), 25);
        // setGeometry places the whole window, while the stored top is that of the content, which
        // lies lower by the height of the menu bar. The left edge is the same for both.
        EXPECT_EQ(prefs().getIntValue("WINtop"), 35 + menuBarHeight);
        // This second height leaves the strip out: with the strip shown in view 0 it is 57 less,
        // and with the strip hidden it equals the first.
        EXPECT_EQ(prefs().getIntValue("MainWDHeight"), height - c.stripHeight);
        EXPECT_EQ(prefs().getIntValue("WINtoolbarView"), c.storedView);
        EXPECT_EQ(prefs().getIntValue("WINkindOfSearch"), c.kind);
        EXPECT_FALSE(prefs().getBoolValue("WINshowAbbr"));
        EXPECT_TRUE(startupFile().exists());
        // Closing takes the window off the Window menu, although the window object lives on until
        // stopApp deletes it.
        EXPECT_FALSE(Menu::instance()->WindowMenu()->isRegistered(win.data()));
        // The second case starts from the file the first one wrote, with the panel closed and kind
        // 3, and not from the defaults.
        stopApp();
        startApp();
    }
}

// Stored bounds that do not fit the screen's free area (damaged numbers, a screen that is gone)
// are moved and shrunk into it; what fits keeps its place and size.
TEST_F(MainWindowTest, StoredGeometryOutsideTheScreenIsMovedAndShrunkIntoIt)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // With these numbers left + width no longer fits in 32 bits, so they also try the arithmetic
    // that limits the bounds.
    const int most = std::numeric_limits<qint32>::max();
    const int least = std::numeric_limits<qint32>::min();
    const struct {
        const char* name;
        int left, top, width, height;
        bool panel;
        QSize size; // the content's size it opens at; empty: the whole free area's
    } cases[] = {
        {"all 2,147,483,647, panel open", most, most, most, most, true, {}},
        {"all 2,147,483,647, panel closed", most, most, most, most, false, {}},
        {"far off the top left", least, -3000, 700, 500, true, {700, 500}},
        {"right of the screen", free.right() + 2000, 100, 700, 500, false, {700, 500}},
        {"bigger than the screen", 10, 10, 5000, 4000, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().setValue("WINleft", c.left);
        prefs().setValue("WINtop", c.top);
        prefs().setValue("WINwidth", c.width);
        prefs().setValue("WINheight", c.height);
        prefs().setValue("WINshowAbbr", c.panel);
        openWindow();
        // The window with its frame and its menu bar lies inside the free area.
        const QRect frame = win->frameGeometry();
        EXPECT_TRUE(free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        // What the frame and the menu bar add around the content. If the free area were 800 x 600
        // and this 2 x 50, the largest content would be 798 x 550.
        const QSize extra = frame.size() - QSize(win->windowWidth(), win->windowHeight());
        // A default QSize is -1 x -1 and counts as empty, which marks the cases that have to fill
        // the free area.
        if (c.size.isEmpty())
            EXPECT_EQ(QSize(win->windowWidth(), win->windowHeight()), free.size() - extra);
        else
            EXPECT_EQ(QSize(win->windowWidth(), win->windowHeight()), c.size);
        // Moving and shrinking the window must not change whether the panel is open.
        EXPECT_EQ(win->AbbreviationsTRIANGLE->value(), c.panel);
        closeWindow(); // it stores the bounds it has, inside the screen
        EXPECT_TRUE(free.contains(QRect(prefs().getIntValue("WINleft"), prefs().getIntValue("WINtop"),
                                        prefs().getIntValue("WINwidth"), prefs().getIntValue("WINheight"))));
        stopApp();
        startApp();
    }
}

TEST_F(MainWindowTest, AWindowReopensAtTheGeometryItClosedAt)
{
    const struct {
        const char* name;
        bool panel;
        bool stripHidden;
        QRect geometry;
    } cases[] = {
        {"panel open", true, false, QRect(33, 44, 655, 530)},
        {"panel closed", false, false, QRect(70, 12, 720, 300)},
        {"panel closed, strip hidden", false, true, QRect(5, 60, 640, 410)},
    };
    openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win->AbbreviationsTRIANGLE->setValue(c.panel);
        win->ToolbarControl->Hide(c.stripHidden);
        // Set after the panel and the strip, so that this geometry stands whatever those two calls
        // did to the size.
        win->setGeometry(c.geometry);
        // Closing stores the geometry the window has at that moment, so the restart waits until
        // the new one has taken effect.
        ASSERT_TRUE(testsupport::runUntil([&] { return win->geometry() == c.geometry; }));
        restart();
        // The stored bounds are the content's and these are the window's. They agree only if
        // opening takes off the same menu bar height that closing added; otherwise the window
        // would creep with every restart.
        EXPECT_EQ(win->geometry(), c.geometry);
        EXPECT_EQ(win->AbbreviationsTRIANGLE->value(), c.panel);
        EXPECT_EQ(win->ToolbarControl->IsHidden(), c.stripHidden);
    }
}

TEST_F(MainWindowTest, LookupsFillResultsCounterAndRecents)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    // Kind 3 finds the term anywhere in an entry: "pple" is in "apple", "apple tree" and
    // "pineapple" but not in "application". Kind 2 wants a whole meaning, and "manzana" is one of
    // the two meanings of "apple", separated by a semicolon.
    struct Case {
        const char* term;
        int kind;
        const char* counter; // unchanged from the lookup before when nothing is found
        const char* shows;
    } cases[] = {
        {"pple", 3, "Found 3", "pineapple"},
        {"manzana", 2, "Found 1", "poma"},
        {"manzan", 2, "Found 1", "poma"}, // "equal" wants the whole word: nothing found
        {"pear", 0, "Found 1", "pera"},
    };
    for (const Case& c : cases) {
        lookUp(c.term, c.kind);
        EXPECT_EQ(counter(), c.counter) << c.term;
        EXPECT_TRUE(results().contains(c.shows)) << c.term;
    }
    // Oldest first. "manzan" is absent because a lookup that finds nothing is not recorded, and
    // "apple" because the default word's search leaves the list empty.
    EXPECT_EQ(win->RecentsBTN->recents, (QStringList{"pple", "manzana", "pear"}));
    EXPECT_EQ(win->searchedString, "pear");
    EXPECT_EQ(win->FindWordFLD->SelLength(), 4); // the search field is selected after a lookup

    importDictionary("Big.tsv", bigDictionary());
    lookUp("zz");
    // All 1234 entries begin with "zz", but only 120 are shown. The comma in the number follows
    // from the English locale the fixture sets.
    EXPECT_EQ(counter(), "Found 1,234, displayed 120");
    EXPECT_EQ(win->FoundDisplayed, 120);
    EXPECT_EQ(win->FoundReally, 1234);
}

// A stored result size of 8000 points (a damaged preference) took minutes to lay out: results
// are shown at most at 200, while the preference and the style table keep 8000.
TEST_F(MainWindowTest, AHugeStoredResultSizeIsShownAtASizeTheScreenCanShow)
{
    prefs().setValue("MainWDTextFont", QStringLiteral("Baskerville"));
    prefs().setValue("MainWDTextSize", qint32(8000));
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("apple");
    ASSERT_TRUE(win->MainFLD_HasText());
    int sized = 0;
    // Walks each paragraph and each stretch of equal format in it, since the size is held by the
    // characters' formats.
    for (QTextBlock block = win->MainFLD->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.hasProperty(QTextFormat::FontPixelSize)) {
                EXPECT_EQ(format.property(QTextFormat::FontPixelSize).toInt(), 200);
                // Counted because a text without any sized characters would pass the loop
                // unchecked; the check after it wants at least one.
                ++sized;
            }
        }
    }
    EXPECT_GT(sized, 0);
    // The style table is read back with the length of the text it belongs to, in the field's
    // stored bytes and not in displayed characters.
    const CStyleData runs = CStyleData::fromBinaryData(win->MainFLD->styleData(), int(win->MainFLD->styledText().size()));
    ASSERT_GT(runs.Count(), 0);
    for (const CStyleRun& run : runs.StyleRun)
        EXPECT_EQ(run.TextSize, 8000);
    // The limit of 200 is for display only and must not be written back as the preference.
    EXPECT_EQ(prefs().getIntValue("MainWDTextSize"), 8000);
}

TEST_F(MainWindowTest, FoundCounterTexts)
{
    openWindow();
    struct Case {
        // A total of 0 leaves the displayed count as the only number, so 7 and 0 give "Found 7". A
        // total above the displayed count names both, even when nothing is displayed.
        int displayed, really;
        const char* text;
    } cases[] = {
        {120, 1234, "Found 1,234, displayed 120"},
        {7, 0, "Found 7"},
        {0, 5, "Found 5, displayed 0"},
        {0, 0, "Found 0"},
    };
    for (const Case& c : cases) {
        win->setFound(c.displayed, c.really);
        EXPECT_EQ(counter(), c.text);
        // Both numbers are kept as given, also when the text shows only one of them.
        EXPECT_EQ(win->FoundDisplayed, c.displayed);
        EXPECT_EQ(win->FoundReally, c.really);
    }
}

TEST_F(MainWindowTest, DictionaryChoiceSetsTheSelection)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    importDictionary("Other.tsv", "otter\tnutria\n");
    QComboBox* pop = win->chooseDictFilePOP;
    ASSERT_EQ(pop->count(), 7); // all, -, some, -, Main dictionary, -, Other
    EXPECT_EQ(pop->itemText(6), "Other");
    // The row carries the book's id, and the selection is kept as ids, not as rows or names.
    const int otherId = pop->itemData(6).toInt();

    pop->setCurrentIndex(6);
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the test
    // sends it itself.
    emit pop->activated(6);
    EXPECT_EQ(Globals::seldict2->arr, std::vector<int>{otherId});
    lookUp("apple");
    EXPECT_EQ(counter(), "Found 2"); // nothing in Other: the counter stays
    lookUp("otter");
    EXPECT_EQ(counter(), "Found 1");

    // Two ids can't be shown as one book's row, so the pop-up has to fall back to the row for
    // several dictionaries.
    Globals::seldict2->arr = {otherId, otherId + 100};
    win->updateChooseDictFilePOP();
    EXPECT_EQ(pop->currentIndex(), 2); // "some dictionaries"
    Globals::seldict2->arr = {otherId + 100}; // a book that is gone
    // Set to no row first, so that the 0 expected below can only come from the call.
    pop->setCurrentIndex(-1);
    win->setChooseFileDictPopSelection();
    EXPECT_EQ(pop->currentIndex(), 0);
    // The pop-up shows the first row for an unknown book, but the stored selection stays as it
    // was.
    EXPECT_EQ(Globals::seldict2->arr, std::vector<int>{otherId + 100});

    pop->setCurrentIndex(0);
    emit pop->activated(0);
    // An empty list of ids stands for all dictionaries.
    EXPECT_TRUE(Globals::seldict2->arr.empty());
}

TEST_F(MainWindowTest, RecentSearchesThroughTheMenus)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("apple");
    lookUp("pear");
    lookUp("orange");
    Menu* menu = Menu::instance();
    activate();
    // Element 2 is the second newest search.
    ASSERT_TRUE(menu->choose("MENURecentsRecentItem", 2));
    waitIdle();
    EXPECT_EQ(win->FindWordFLD->text(), "pear");
    // The list runs from oldest to newest, the menu the other way: after "apple", "pear",
    // "orange", element 2 is "pear". Looking it up again moves it to the end and does not add a
    // second entry.
    EXPECT_EQ(win->RecentsBTN->recents, (QStringList{"apple", "orange", "pear"}));
    EXPECT_EQ(menu->item("MENURecentsRecentItem", 1)->Text(), "pear");

    ASSERT_TRUE(menu->choose("MENURecentsClearRecents"));
    EXPECT_TRUE(win->RecentsBTN->recents.isEmpty());
    // Clearing removes the menu's elements themselves; element 1 is gone, not just disabled.
    EXPECT_EQ(menu->item("MENURecentsRecentItem", 1), nullptr);
}

TEST_F(MainWindowTest, UndoBringsBackThePreviousResults)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("pear");
    lookUp("orange");
    ASSERT_TRUE(results().contains("naranja"));
    Menu* menu = Menu::instance();
    activate();
    ASSERT_TRUE(menu->choose("MenuEditUndo"));
    EXPECT_TRUE(results().contains("pera"));
    EXPECT_FALSE(results().contains("naranja"));
    EXPECT_EQ(counter(), "Found 1");
    // Undo also takes the undone search off the recent searches.
    EXPECT_EQ(win->RecentsBTN->recents, QStringList{"pear"});
    EXPECT_EQ(win->FindWordFLD->text(), "pear");
    EXPECT_EQ(win->FindWordFLD->SelLength(), 4);
    EXPECT_FALSE(menu->choose("MenuEditUndo")); // once per lookup that found results

    // A lookup that finds nothing: Undo then changes nothing visible but the search field.
    lookUp("xyzzy");
    lookUp("orange");
    lookUp("xyzzy");
    ASSERT_TRUE(menu->choose("MenuEditUndo"));
    EXPECT_TRUE(results().contains("naranja"));
    EXPECT_EQ(win->FindWordFLD->text(), "orange");
}

TEST_F(MainWindowTest, AClickedWordGoesIntoTheSearchFieldAndAltLooksItUp)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("apple");
    const QString before = results();
    // "poma" is a meaning of "apple", so it stands in the results that are already shown.
    clickWord(win->MainFLD, "poma");
    EXPECT_EQ(win->FindWordFLD->text(), "poma");
    EXPECT_EQ(win->searchedString, "poma");
    waitIdle();
    EXPECT_EQ(results(), before); // no lookup without the Option key

    platform::Keyboard::setModifiers(Qt::AltModifier);
    clickWord(win->MainFLD, "manzano");
    // The modifier state is set through a static call and does not belong to the window, so it is
    // taken back right after the click, before anything else can read it.
    platform::Keyboard::setModifiers(std::nullopt);
    waitIdle();
    EXPECT_EQ(win->FindWordFLD->text(), "manzano");
    // Only "apple tree" has this meaning. The search for "apple" had counted 2, so the new number
    // shows that a lookup ran.
    EXPECT_EQ(counter(), "Found 1");
    EXPECT_EQ(win->RecentsBTN->recents.last(), "manzano");
}

TEST_F(MainWindowTest, ADoubleClickOnAWordLooksItUp)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("apple");
    // One past the first letter, so that the caret lands inside the word.
    const int at = int(results().indexOf("manzano")) + 1;
    QTextCursor c(win->MainFLD->document());
    c.setPosition(at);
    QWidget* viewport = win->MainFLD->viewport();
    const QPoint p = win->MainFLD->cursorRect(c).center();
    // What Qt delivers for a double click: the second press comes before the double click.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, p, viewport->mapToGlobal(p), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
    waitIdle();
    EXPECT_EQ(win->FindWordFLD->text(), "manzano");
    // The same outcome as a click with the Option key, here without any modifier. The count drops
    // from 2 to 1, which shows that a lookup took place.
    EXPECT_EQ(counter(), "Found 1");
    EXPECT_EQ(win->RecentsBTN->recents.last(), "manzano");
}

TEST_F(MainWindowTest, ReturnPressesFindOnlyWhenTheFocusedControlPassesItOn)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    lookUp("pear");
    activate();
    // The recent searches serve as the count of lookups. This holds because the terms used here
    // are all found and differ from each other.
    const auto lookups = [&] { return win->RecentsBTN->recents.size(); };

    // Return in the open kind-of-search menu chooses the row and starts nothing.
    win->kindOfSearchPOP->setFocus();
    // A term waiting in the field makes a stray lookup visible: it would add a recent search and
    // replace "pera" in the results.
    win->FindWordFLD->setText("orange");
    win->kindOfSearchPOP->showPopup();
    // The list opens in its own window, so the key is sent only once that is visible.
    ASSERT_TRUE(testsupport::runUntil([&] { return win->kindOfSearchPOP->view()->isVisible(); }));
    QAbstractItemView* menu = win->kindOfSearchPOP->view();
    menu->setCurrentIndex(win->kindOfSearchPOP->model()->index(3, 0));
    QTest::keyClick(menu, Qt::Key_Return);
    waitIdle();
    EXPECT_EQ(win->kindOfSearchPOP->currentIndex(), 3);
    EXPECT_EQ(lookups(), 1);
    EXPECT_TRUE(results().contains("pera"));

    // A closed pop-up, the result field and the Find button pass Return on: Find.
    QWidget* focused[] = {win->kindOfSearchPOP, win->chooseDictFilePOP, win->MainFLD, win->FindBTN};
    // Paired with the controls by index. Each term differs from the one before and is in the
    // dictionary, so the last recent search changes only if this Return started a lookup.
    const char* terms[] = {"orange", "apple", "pineapple", "pear"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(terms[i]);
        // The open menu above left row 3 chosen, so the kind is set back to 0.
        win->kindOfSearchPOP->setCurrentIndex(0);
        win->FindWordFLD->setText(terms[i]);
        focused[i]->setFocus();
        QTest::keyClick(focused[i], Qt::Key_Return);
        waitIdle();
        EXPECT_EQ(win->RecentsBTN->recents.last(), terms[i]);
    }
}

TEST_F(MainWindowTest, TabFollowsTheSearchRowThenTheResults)
{
    openWindow();
    activate();
    win->FindWordFLD->setFocus();
    QWidget* expected[] = {win->kindOfSearchPOP, win->chooseDictFilePOP, win->FindBTN, win->MainFLD};
    for (QWidget* next : expected) {
        // Each Tab goes to the control that has the focus now, so the loop follows the real chain
        // and one wrong stop also fails the stops after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

TEST_F(MainWindowTest, MenuEnabling)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    Menu* menu = Menu::instance();
    activate();
    win->FindWordFLD->setFocus();
    // The enabled state is worked out by a pass over the menus, so one runs before each question.
    // An item that does not exist, such as a recent search beyond the end of the list, counts as
    // disabled.
    const auto enabled = [&](const QString& name, int index = -1) {
        menu->runEnablingPass();
        MenuItem* item = menu->item(name, index);
        return item && item->Enabled();
    };
    struct Row {
        const char* item;
        int index;
        // Three moments: after the import, after two lookups, and after one Undo. Recent element 2
        // exists only in the middle one, since Undo leaves just "pear". Undo is enabled at first
        // because the import's own search found results.
        bool before, afterLookups, afterUndo;
    } rows[] = {
        {"MenuEditUndo", -1, true, true, false},
        {"MenuFileClose", -1, true, true, true},
        {"MenuFileVisitUs", -1, true, true, true},
        {"MENURecentsRecentItem", 0, true, true, true},
        {"MENURecentsRecentItem", 1, false, true, true},
        {"MENURecentsRecentItem", 2, false, true, false},
        {"MENURecentsClearRecents", -1, false, true, true},
        {"MENUFileQuit", -1, true, true, true},
        {"MenuFilePrint", -1, true, true, true},
        {"MenuFilePageSetup", -1, true, true, true},
        {"MenuEditFind", -1, true, true, true},
        {"MenuEditFindAgain", -1, true, true, true},
        {"MENUEditFindClipboard", -1, true, true, true},
        {"MENUEditSpeak", -1, false, false, false}, // no speech service here
    };
    for (const Row& r : rows)
        EXPECT_EQ(enabled(r.item, r.index), r.before) << r.item << " " << r.index;
    lookUp("pear");
    lookUp("orange");
    for (const Row& r : rows)
        EXPECT_EQ(enabled(r.item, r.index), r.afterLookups) << r.item << " " << r.index;
    // Uses up the one Undo available, so its own row turns to false in the last column.
    ASSERT_TRUE(menu->choose("MenuEditUndo"));
    for (const Row& r : rows)
        EXPECT_EQ(enabled(r.item, r.index), r.afterUndo) << r.item << " " << r.index;

    // The search field answers Select All while it has the focus and is not wholly selected.
    EXPECT_FALSE(enabled("EditSelectAll"));
    // The lookup had left the whole term selected. With no selection the command has something to
    // do again.
    win->FindWordFLD->setSelection(0, 0);
    EXPECT_TRUE(enabled("EditSelectAll"));
    ASSERT_TRUE(menu->choose("EditSelectAll"));
    EXPECT_EQ(win->FindWordFLD->SelLength(), win->FindWordFLD->textLength());
}

TEST_F(MainWindowTest, VisitUsAndTheSearchRowsContextualClick)
{
    openWindow();
    UrlCatcher catcher;
    // Takes over http addresses for the whole process, so that no browser opens. The handler is
    // removed again before catcher goes out of scope.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    activate();
    EXPECT_TRUE(Menu::instance()->choose("MenuFileVisitUs"));
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(platform::Settings::HomePage()));

    // While this object exists, requests for dialogs are recorded in it, so the test does not wait
    // for somebody to answer one.
    platform::ScriptedDialogPresenter dialogs;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // Sent straight to the group in its own coordinates, so no control lying on it can take
        // the click first.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(300, 30), win->controlGROUP->mapToGlobal(QPointF(300, 30)),
                      button, button, Qt::NoModifier);
        QApplication::sendEvent(win->controlGROUP, &e);
    }
    // Two presses, one with each button, but a single request: only one of them may bring up the
    // message.
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests.first().kind, platform::DialogPresenter::Request::MessageBox);
    EXPECT_EQ(dialogs.requests.first().message, "Invisible");
}

TEST_F(MainWindowTest, FileCloseQuitsThroughTheWindowsHandlers)
{
    openWindow();
    activate();
    ASSERT_TRUE(Menu::instance()->choose("MenuFileClose"));
    // Quitting goes on after the menu command has returned, so the test waits for it.
    ASSERT_TRUE(testsupport::runUntil([&] { return app->hasQuit(); }));
    // The window is only hidden by now; TearDown deletes it.
    EXPECT_FALSE(win->isVisible());
    // The test never calls closeWindow, so this value shows that the menu command goes through the
    // same storing as the close box.
    EXPECT_EQ(prefs().getIntValue("WINheight"), 470);
    EXPECT_TRUE(startupFile().exists());
}

} // namespace
