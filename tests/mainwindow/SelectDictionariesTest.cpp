// The dictionary selection sheet over the main window, and the dictionary choice that opens it
// (also when "some dictionaries" is chosen again).
#include "MainWindowFixture.h"

#include "mainwindow/PopCheck.h"
#include "mainwindow/SelectDictionariesWD.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// Drives the dictionary sheet with synthetic mouse and key events and checks three things against
// each other: the rows ticked in the sheet, the ids in Globals::seldict2->arr, and the row shown
// by chooseDictFilePOP. A test imports books, opens the sheet through the dictionary choice,
// clicks rows, then closes it and compares the stored ids with those collected from the pop-up. An
// empty arr stands for all dictionaries, so the tests expect it wherever every book is ticked on
// OK. Keyboard and mouse state comes from platform overrides that outlive a test unless they are
// reset.
class SelectDictionariesTest : public MainWindowFixture {
protected:
    // Some tests end with the sheet still open, and a failed ASSERT can leave it open too. It is a
    // child of the main window, so it is deleted here before the fixture's own teardown runs.
    void TearDown() override
    {
        platform::Keyboard::setModifiers(std::nullopt);
        platform::Mouse::setButtonDown(std::nullopt);
        platform::Mouse::setPosition(std::nullopt);
        if (SelectDictionariesWD* s = sheet())
            delete s;
        MainWindowFixture::TearDown();
    }

    // Four books: the two special ones and two others, which come after a divider.
    void openWithBooks()
    {
        openWindow();
        importDictionary("Main Dictionary.tsv", sampleDictionary());
        importDictionary("Phrase Book.tsv", "hello\thola\n");
        importDictionary("Zeta.tsv", "zebra\tcebra\n");
        importDictionary("Mis Abreviaturas.tsv", "etc\tetc.\n");
        // Rows without item data are not books and are skipped. The keys are the pop-up's texts,
        // which can differ from the sheet's: "Mis Abreviaturas" here is "Acrónimos y Abreviaturas"
        // in kRows.
        for (int row = 0; row < win->chooseDictFilePOP->count(); ++row)
            if (win->chooseDictFilePOP->itemData(row).isValid())
                ids[win->chooseDictFilePOP->itemText(row)] = win->chooseDictFilePOP->itemData(row).toInt();
        // An ASSERT in a helper leaves only the helper; the test itself goes on.
        ASSERT_EQ(ids.size(), 4);
    }

    // Chooses "some dictionaries" in the dictionary choice, as the keyboard does.
    void chooseSome()
    {
        // Setting the index from code does not emit activated, so the signal is emitted by hand.
        win->chooseDictFilePOP->setCurrentIndex(2);
        emit win->chooseDictFilePOP->activated(2);
    }

    // Null when no sheet is open, so tests assert on it before using rows(), ticked() or
    // clickRow(), which dereference it unchecked.
    static SelectDictionariesWD* sheet() { return SharedWindow<SelectDictionariesWD>::instanceIfOpen(); }

    QStringList rows() const
    {
        QStringList r;
        for (int i = 0; i < sheet()->DictionariesLIST->count(); ++i)
            r << sheet()->DictionariesLIST->item(i)->text();
        return r;
    }
    // Lists books in row order, whatever the order of the stored ids. The divider drops out
    // because it is not checked.
    QStringList ticked() const
    {
        QStringList r;
        for (int i = 0; i < sheet()->DictionariesLIST->count(); ++i)
            if (sheet()->DictionariesLIST->item(i)->checkState() == Qt::Checked)
                r << sheet()->DictionariesLIST->item(i)->text();
        return r;
    }
    // A click of the mouse on a row, with the Option key held or not.
    void clickRow(int row, bool option = false)
    {
        QListWidget* list = sheet()->DictionariesLIST;
        // visualItemRect gives viewport coordinates, which is why the events go to the viewport
        // and not to the list.
        const QPoint p = list->visualItemRect(list->item(row)).center();
        // The events below carry NoModifier even for an Option click; the key is visible only
        // through this override.
        platform::Keyboard::setModifiers(option ? Qt::AltModifier : Qt::NoModifier);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The buttons argument is the state after the event: the left button is down after the
            // press, none after the release.
            QMouseEvent e(type, p, list->viewport()->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &e);
        }
        platform::Keyboard::setModifiers(std::nullopt);
    }
    // Runs the event loop until the sheet is gone, since it need not vanish within the click that
    // closes it.
    void closeSheet() { ASSERT_TRUE(testsupport::runUntil([] { return sheet() == nullptr; })); }

    QMap<QString, int> ids;
};

// Row numbers passed to clickRow index this list: 0 and 1 are the special books, 2 is the divider,
// 3 and 4 the others.
const QStringList kRows{"Phrase book", "Main dictionary", "-", QString::fromUtf8("Acrónimos y Abreviaturas"), "Zeta"};

TEST_F(SelectDictionariesTest, AllDictionariesOpenTickedAndOkKeepsAll)
{
    openWithBooks();
    chooseSome();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->windowTitle(), "Select the Dictionaries");
    EXPECT_EQ(sheet()->parentWidget(), win.data());
    EXPECT_EQ(sheet()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(rows(), kRows);
    // Four books in five rows: the divider is not counted, yet it keeps a place in RecIDs, with
    // -1, so that indexes there match rows.
    EXPECT_EQ(sheet()->nDics, 4);
    EXPECT_EQ(sheet()->RecIDs[2], -1);
    EXPECT_EQ(ticked(), (QStringList{"Phrase book", "Main dictionary", kRows[3], "Zeta"}));
    EXPECT_FALSE(sheet()->DictionariesLIST->item(2)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(sheet()->OkBTN->isEnabled());
    sheet()->OkBTN->click();
    closeSheet();
    // With all four ticked, OK stores no ids at all, and the choice goes back to row 0.
    EXPECT_TRUE(Globals::seldict2->arr.empty());
    EXPECT_EQ(win->chooseDictFilePOP->currentIndex(), 0);
}

TEST_F(SelectDictionariesTest, OkStoresTheTickedBooks)
{
    openWithBooks();
    struct Case {
        const char* name;
        std::vector<int> untick; // rows clicked
        QStringList stored;      // books whose ids are stored, in row order
        QString shown;           // what the dictionary choice shows then
    } cases[] = {
        {"one of four unticked", {1}, {"Phrase book", "Mis Abreviaturas", "Zeta"}, "some dictionaries"},
        {"exactly one ticked", {0, 1, 3}, {"Zeta"}, "Zeta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty selection opens with every book ticked, so each click in the case unticks one.
        // Clicking row 1 leaves rows 0, 3 and 4, whose three ids are expected in that order.
        Globals::seldict2->arr.clear();
        chooseSome();
        ASSERT_NE(sheet(), nullptr);
        for (int row : c.untick)
            clickRow(row);
        sheet()->OkBTN->click();
        closeSheet();
        std::vector<int> expected;
        for (const QString& book : c.stored)
            expected.push_back(ids.value(book));
        EXPECT_EQ(Globals::seldict2->arr, expected);
        EXPECT_EQ(win->chooseDictFilePOP->currentText(), c.shown);
    }
    // The same object all along: the one the store keeps.
    lookUp("zebra");
    EXPECT_EQ(counter(), "Found 1");
    lookUp("hello");
    EXPECT_EQ(counter(), "Found 1"); // nothing found in Zeta: the counter stays
    // The last case left only Zeta selected. The unchanged counter cannot tell whether Phrase book
    // was searched, so the results are checked as well.
    EXPECT_FALSE(results().contains("hola"));
}

TEST_F(SelectDictionariesTest, StoredIdsTickTheirBooksAndCancelKeepsTheSelection)
{
    openWithBooks();
    const int gone = 9999;
    Globals::seldict2->arr = {ids["Zeta"], gone, ids["Phrase book"]};
    // arr was written directly, so the pop-up has to be brought up to date by hand.
    win->updateChooseDictFilePOP();
    chooseSome();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(ticked(), (QStringList{"Phrase book", "Zeta"}));
    clickRow(1);
    sheet()->CancelBTN->click();
    closeSheet();
    // Cancel leaves the vector untouched: the unticked Phrase book, the id without a book and the
    // original order all remain.
    EXPECT_EQ(Globals::seldict2->arr, (std::vector<int>{ids["Zeta"], gone, ids["Phrase book"]}));
    EXPECT_EQ(win->chooseDictFilePOP->currentIndex(), 2);

    // Escape is Cancel; closing the sheet too.
    for (bool escape : {true, false}) {
        win->chooseDictFilePOP->setCurrentIndex(0);
        chooseSome();
        ASSERT_NE(sheet(), nullptr);
        clickRow(0);
        if (escape) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(sheet()->DictionariesLIST, &e);
        } else {
            sheet()->close();
        }
        closeSheet();
        EXPECT_EQ(Globals::seldict2->arr.size(), 3u);
        EXPECT_EQ(win->chooseDictFilePOP->currentIndex(), 2);
    }

    // No stored id matches a book: OK is enabled, finds nothing ticked and means all.
    Globals::seldict2->arr = {gone};
    // Clearing the last tick by hand disables OK, but a sheet that opens with nothing ticked has
    // it enabled.
    chooseSome();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_TRUE(sheet()->OkBTN->isEnabled());
    sheet()->OkBTN->click();
    closeSheet();
    EXPECT_TRUE(Globals::seldict2->arr.empty());
}

TEST_F(SelectDictionariesTest, OptionClicksAllNoneAndTheDivider)
{
    openWithBooks();
    chooseSome();
    ASSERT_NE(sheet(), nullptr);
    // The state of the clicked row before the click decides what happens to all of them.
    clickRow(3, true); // Option on a ticked book: every book unticked
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_FALSE(sheet()->OkBTN->isEnabled());
    clickRow(0, true); // Option on an unticked book: every book ticked
    EXPECT_EQ(ticked().size(), 4);
    EXPECT_TRUE(sheet()->OkBTN->isEnabled());

    sheet()->DeselectAllBTN->click();
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_FALSE(sheet()->OkBTN->isEnabled());
    // With nothing ticked, a click on the divider must neither tick a book nor enable OK.
    clickRow(2); // the divider
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_FALSE(sheet()->OkBTN->isEnabled());
    clickRow(4);
    EXPECT_EQ(ticked(), QStringList{"Zeta"});
    EXPECT_TRUE(sheet()->OkBTN->isEnabled());
    EXPECT_EQ(sheet()->DictionariesLIST->currentRow(), -1); // the list selects no row itself
    // The space bar ticks the current row.
    sheet()->DictionariesLIST->setCurrentRow(0);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(sheet()->DictionariesLIST, &space);
    // Zeta is still ticked from the click on row 4; the space bar adds row 0.
    EXPECT_EQ(ticked(), (QStringList{"Phrase book", "Zeta"}));
    sheet()->SelectAllBTN->click();
    EXPECT_EQ(ticked().size(), 4);
    EXPECT_TRUE(sheet()->OkBTN->isEnabled());
}

TEST_F(SelectDictionariesTest, NoDividerWithOnlyTheSpecialBooks)
{
    openWindow();
    importDictionary("Main Dictionary.tsv", sampleDictionary());
    importDictionary("Phrase Book.tsv", "hello\thola\n");
    chooseSome();
    ASSERT_NE(sheet(), nullptr);
    // The divider only separates the special books from others, so with none of those it is left
    // out.
    EXPECT_EQ(rows(), (QStringList{"Phrase book", "Main dictionary"}));
    EXPECT_EQ(sheet()->nDics, 2);
}

TEST_F(SelectDictionariesTest, ChoosingSomeDictionariesAgainWithTheMouseOpensTheSheetAgain)
{
    openWithBooks();
    Globals::seldict2->arr = {ids["Zeta"], ids["Phrase book"]};
    win->updateChooseDictFilePOP();
    SafePopupMenu* pop = win->chooseDictFilePOP;
    ASSERT_EQ(pop->currentIndex(), 2);
    // The centre is used because a release on the control's border does not count as being over
    // it.
    const QPoint inside = pop->mapToGlobal(QPoint(pop->width() / 2, pop->height() / 2));

    // A press on the pop-up, the row that is selected chosen again, the button up over it.
    platform::Mouse::setButtonDown(true);
    platform::Mouse::setPosition(inside);
    const QPoint local(pop->width() / 2, pop->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, local, inside, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pop, &press);
    ASSERT_TRUE(testsupport::runUntil([&] { return pop->menuOpen(); }));
    // Row 2 is already current, so this choice changes no index; the sheet has to come from the
    // check made once the button is up.
    pop->view()->setCurrentIndex(pop->model()->index(2, 0));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pop->view(), &ret);
    // Released only after the menu choice, with the pointer still inside the control, which is
    // what makes it count as choosing the row again.
    platform::Mouse::setButtonDown(false);
    ASSERT_TRUE(testsupport::runUntil([&] { return sheet() != nullptr; }));
    // Waits for the PopCheck to finish before teardown destroys the pop-up that owns it.
    EXPECT_TRUE(testsupport::runUntil([&] { return pop->findChildren<PopCheck*>().isEmpty(); }));
    EXPECT_EQ(ticked(), (QStringList{"Phrase book", "Zeta"}));
}

} // namespace
