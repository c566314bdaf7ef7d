// The search and result fields: the word-click rule of the result field and Select All.
#include "engine/CStyleData.h"
#include "mainwindow/Select_Clicked_Word.h"
#include "mainwindow/SelectAllEditField.h"
#include "platform/Encodings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Sends made-up mouse and key events to the result field and checks what it selects, reports and
// stores. The fixture shows one field and appends each word that arrives through WordSelected to
// words, so a test sets a text, clicks or presses a key, then compares the selection with that
// list. Click points are measured in the current layout, so the text has to be set before click or
// pointAt is called. The helpers do not empty words: a test with several steps clears it in
// between. The test of the search field uses none of this and makes its own field.
class ResultField : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed size and the show give pointAt a layout to measure before a test clicks.
        field.resize(400, 200);
        field.show();
        // The signal also carries a bool. Qt lets a receiver take fewer arguments than the signal
        // has, so only the word is kept here.
        QObject::connect(&field, &Select_Clicked_Word::WordSelected,
                         [this](const QString& w) { words << w; });
    }

    void setText(const QString& text)
    {
        // The field takes Windows-1252 bytes, not a QString. The empty second argument means a
        // text without style runs.
        field.setStyledText(platform::toWindows1252(text), QByteArray());
    }

    // A click of the mouse that puts the caret at pos (or drags from pos to dragTo).
    void click(int pos, int dragTo = -1)
    {
        // A text edit gets its mouse events through its viewport, and cursorRect measures in
        // viewport coordinates too, so both fit together.
        QWidget* viewport = field.viewport();
        const QPoint from = pointAt(pos);
        // Without dragTo both points are equal and no move event is sent, which makes the gesture
        // a plain click.
        const QPoint to = dragTo < 0 ? from : pointAt(dragTo);
        QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        if (to != from) {
            // In a move event no single button is the cause, so the first button argument is
            // NoButton, while the second says that the left one is still held. Without it the move
            // would not count as a drag.
            QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        // The second button argument is the state after the event, so it is NoButton once the left
        // button is up.
        QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }

    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&field, &press);
    }

    QPoint pointAt(int pos)
    {
        // A cursor of its own measures the place without moving the field's caret. Its rectangle
        // stands before character pos, so a click at the centre leads back to the same position.
        QTextCursor c(field.document());
        c.setPosition(pos);
        return field.cursorRect(c).center();
    }

    // QTextCursor gives a line break inside a selection as U+2029, so a comparison with a plain
    // literal works only for selections within one line.
    QString selected() const { return field.textCursor().selectedText(); }

    Select_Clicked_Word field;
    QStringList words;
};

TEST_F(ResultField, ClickSelectsTheWordAroundTheCaret)
{
    struct Case {
        const char* text;
        // Counted from 0, this names the gap before a character. In the first case 8 is the gap
        // between "well" and the hyphen, and the word found around it runs from 4 up to 14.
        int caret;
        const char* word; // "" when nothing is selected
    } cases[] = {
        {"  a well-known fact", 8, "well-known"},
        {"see (bracket) here", 7, "bracket"},
        {"\r  apple\r\t    manzana", 5, "apple"},
        {"\r  apple\r\t    manzana", 16, "manzana"},
        {"the last", 6, "last"},            // last word, nothing after it
        {"the last", 8, ""},                // right after the last character
        {"one  two", 4, ""},                // between two blanks
        {"straße", 2, "stra"},             // ß ends a word
        {"mail me@home.es", 9, "me@home"},
        {"Ärger über", 1, "Ärger"},
        {"x 2-3 y", 3, "2-3"},
    };
    for (const Case& c : cases) {
        setText(QString::fromUtf8(c.text));
        // Cleared after the text is set, so that only the click can fill the list.
        words.clear();
        click(c.caret);
        EXPECT_EQ(selected(), QString::fromUtf8(c.word)) << c.text;
        // Where no word is expected the signal must not come at all; a report with an empty string
        // would fail here too.
        EXPECT_EQ(words, *c.word ? QStringList{QString::fromUtf8(c.word)} : QStringList()) << c.text;
    }
}

TEST_F(ResultField, ArrowKeysDragsAndOwnSelectionsSelectNoWord)
{
    setText(QStringLiteral("alpha beta gamma"));
    field.setFocus();
    key(Qt::Key_Right);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(words.isEmpty());
    click(8); // the mouse after the key does
    EXPECT_EQ(selected(), "beta");

    words.clear();
    // Positions 1 to 9 span eight characters, parts of two words. The selection stays as dragged
    // and is not widened to whole words.
    click(1, 9); // a drag over several words copies nothing
    EXPECT_EQ(selected(), "lpha bet");
    EXPECT_TRUE(words.isEmpty());

    // Position 13 lies inside "gamma", where a click would otherwise select the word, so the flag
    // alone makes the difference.
    field.avoidClickWord = true;
    click(13);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(words.isEmpty());
}

TEST_F(ResultField, OnlyAClickOfTheMouseSelectsAWord)
{
    setText(QStringLiteral("alpha beta gamma\ndelta epsilon zeta\neta theta iota"));
    field.resize(400, 60); // the text is taller than the field: Page Down has somewhere to go
    field.setFocus();
    const Qt::Key keys[] = {Qt::Key_End,  Qt::Key_Home,     Qt::Key_PageDown, Qt::Key_PageUp,
                            Qt::Key_Down, Qt::Key_Up,       Qt::Key_Right,    Qt::Key_Left};
    for (const Qt::Key k : keys) {
        SCOPED_TRACE(QKeySequence(k).toString().toStdString());
        // Position 20 is inside "delta" on the second of three lines, so every key in the list has
        // text to move through.
        field.setSelection(20, 0);
        words.clear();
        key(k);
        EXPECT_TRUE(selected().isEmpty());
        EXPECT_TRUE(words.isEmpty());
        // The flag has to be down again once the key is handled, so that it does not carry over to
        // the next input.
        EXPECT_FALSE(field.SelByKey);
    }
    // Nor does a caret that code puts inside a word.
    field.setSelection(8, 0);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(words.isEmpty());
    // The same position as the caret set by code just above: only the mouse makes it a reported
    // word.
    click(8);
    EXPECT_EQ(words, QStringList{"beta"});
}

TEST_F(ResultField, ADoubleClickOnAWordHandsItOnToBeLookedUp)
{
    setText(QStringLiteral("see (well-known) words"));
    // Filled by a second connection beside the fixture's, so one report adds an entry to both
    // words and lookUps.
    QList<bool> lookUps;
    QObject::connect(&field, &Select_Clicked_Word::WordSelected,
                     [&](const QString&, bool lookUp) { lookUps << lookUp; });
    QWidget* viewport = field.viewport();
    const QPoint p = pointAt(8);
    // With the second press before the double click (as Qt sends them) and without it.
    for (bool secondPress : {true, false}) {
        SCOPED_TRACE(secondPress ? "press, double click" : "double click only");
        // Takes away the selection left by the round before, so that both rounds start alike.
        field.setSelection(0, 0);
        words.clear();
        lookUps.clear();
        QList<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
        if (secondPress)
            types << QEvent::MouseButtonPress;
        types << QEvent::MouseButtonDblClick << QEvent::MouseButtonRelease;
        for (const QEvent::Type type : types) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent e(type, p, viewport->mapToGlobal(p), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        }
        // Selected by the field's rule (Qt's own would stop at the hyphen).
        EXPECT_EQ(selected(), "well-known");
        // The word comes twice: from the single click that opens every double click, then from the
        // double click itself. The extra press of the first round must not add a third report.
        EXPECT_EQ(words, (QStringList{"well-known", "well-known"}));
        // Only the second report asks for a lookup.
        EXPECT_EQ(lookUps, (QList<bool>{false, true}));
    }
}

TEST_F(ResultField, StyledTextIsKeptAsGivenAndABadTableIsRefused)
{
    // The bytes go in and come back with "\r", while the document shows the same break as "\n".
    const QByteArray text = platform::toWindows1252(QString::fromUtf8("\r  año"));
    field.setStyledText(text, QByteArray());
    EXPECT_EQ(field.styledText(), text);
    EXPECT_EQ(field.toPlainText(), QString::fromUtf8("\n  año"));
    // The length is given because the first byte is zero and would end a C string. The table is
    // refused before the text changes: the old text must still be there afterwards.
    EXPECT_THROW(field.setStyledText("other", QByteArray("\x00\x01", 2)), std::exception);
    EXPECT_EQ(field.styledText(), text);
}

TEST_F(ResultField, StyledTextShowsItsRunsLaidOut)
{
    // Bold "one" in blue, then plain text; a second text replaces the first with its own runs.
    const auto table = [](const std::vector<CStyleRun>& runs) {
        CStyleData d;
        for (const CStyleRun& r : runs)
            d.append(r);
        return d.BinaryData();
    };
    // A run takes a start and a length. 1 and 3 cover "one" after the leading break; 4 and 6 cover
    // the rest up to the end at 10. Character 0 has no run.
    CStyleRun bold(1, 3);
    bold.Bold = true;
    bold.TextColor = QColor(0, 0, 255);
    bold.TextSize = 16;
    CStyleRun rest(4, 6);
    rest.TextSize = 16;
    field.setStyledText("\rone\rtwo 2", table({bold, rest}));
    const auto formatAt = [this](int pos) {
        QTextCursor c(field.document());
        c.setPosition(pos + 1); // the format of the character before the cursor
        return c.charFormat();
    };
    EXPECT_EQ(field.toPlainText(), "\none\ntwo 2");
    EXPECT_EQ(formatAt(1).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(1).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(5).fontWeight(), QFont::Normal);
    // The second run sets no colour, so black here shows that the blue does not spread past the
    // first run.
    EXPECT_EQ(formatAt(5).foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(formatAt(5).property(QTextFormat::FontPixelSize).toInt(), 16);
    // Laid out: the last line lies below the first.
    EXPECT_GT(pointAt(9).y(), pointAt(1).y());

    // This run is italic but not bold, so bold text after the call could only be left over from
    // the first table.
    CStyleRun italic(0, 5);
    italic.Italic = true;
    field.setStyledText("three", table({italic}));
    EXPECT_EQ(field.toPlainText(), "three");
    EXPECT_TRUE(formatAt(0).fontItalic());
    EXPECT_NE(formatAt(0).fontWeight(), QFont::Bold);
}

TEST(SearchField, SelectAllAndOneLine)
{
    SelectAllEditField f;
    EXPECT_FALSE(f.canSelectAll()); // empty
    f.setText(QStringLiteral("two\nlines"));
    // The line break becomes a blank, so the length stays 9, the number SelLength has to give
    // after Select All.
    EXPECT_EQ(f.text(), "two lines");
    EXPECT_TRUE(f.canSelectAll());
    // The action returns false although it does select, as the next two checks show.
    EXPECT_FALSE(f.EditSelectAll_Action());
    EXPECT_EQ(f.SelStart(), 0);
    EXPECT_EQ(f.SelLength(), 9);
    EXPECT_FALSE(f.canSelectAll()); // wholly selected

    int returns = 0;
    QObject::connect(&f, &SelectAllEditField::returnPressed, [&] { ++returns; });
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&f, &ret);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(f.text(), "two lines");
}

} // namespace
