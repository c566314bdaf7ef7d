#include "Select_Clicked_Word.h"

#include "engine/CStyleData.h"
#include "platform/Encodings.h"
#include "platform/Keyboard.h"
#include "platform/Thread.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <utility>

namespace {

// The characters that make up a word (compared without regard to case).
const QString kWordCharacters = QString::fromUtf8(
    "0123456789-@ABCDEFGHIJKLMNOPQRSTUVWXYZ-abcdefghijklmnopqrstuvwxyz-ÄÅÇÉÑÖÜ-áàâäãåçéè-"
    "êëíìîïñóòôöõúùûüÀÃÕŒœÿŸ-ﬁﬂ-ÂÊÁËÈÍÎÏÌÓÔÒÚÛÙ");

} // namespace

Select_Clicked_Word::Select_Clicked_Word(QWidget* parent) : SelectAllEditField(parent, true)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void Select_Clicked_Word::setStyledText(const QByteArray& text1252, const QByteArray& styleTable)
{
    const CStyleData runs = CStyleData::fromBinaryData(styleTable, int(text1252.size()));
    setPlainText(platform::fromWindows1252(text1252));
    runs.applyTo(*document());
    setSelection(0, 0);
    verticalScrollBar()->setValue(0);
    text1252_ = text1252;
    style_ = styleTable;
}

bool Select_Clicked_Word::isNotAletter(QChar c)
{
    return !kWordCharacters.contains(c, Qt::CaseInsensitive);
}

void Select_Clicked_Word::keyPressEvent(QKeyEvent* event)
{
    SelByKey = true;
    SelectAllEditField::keyPressEvent(event);
    SelByKey = false;
}

// Qt moves the caret when the button goes down and may move it on while the mouse drags; the
// click's selection is the one left when the button comes up.
void Select_Clicked_Word::mousePressEvent(QMouseEvent* event)
{
    mouseDown_ = true;
    doubleClick_ = false;
    SelectAllEditField::mousePressEvent(event);
}

void Select_Clicked_Word::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click selected the word; Qt's own double click, which selects by other rules,
    // does not run.
    mouseDown_ = true;
    doubleClick_ = true;
    event->accept();
}

void Select_Clicked_Word::mouseReleaseEvent(QMouseEvent* event)
{
    SelectAllEditField::mouseReleaseEvent(event);
    if (!mouseDown_)
        return;
    mouseDown_ = false;
    if (std::exchange(doubleClick_, false)) {
        // The second press put the caret back into the word (Qt sends it before the double
        // click); the word is selected again and handed on to be looked up.
        if (avoidClickWord)
            return;
        if (SelLength() > 0)
            emit WordSelected(textCursor().selectedText(), true);
        else if (SelStart() < textLength())
            selectWord(true);
        return;
    }
    SelChange();
}

void Select_Clicked_Word::SelChange()
{
    if (avoidClickWord)
        return;
    if (SelStart() == textLength())
        return;
    if (SelByKey) {
        SelByKey = false;
        return;
    }
    if (SelLength() == 0)
        selectWord();
}

void Select_Clicked_Word::selectWord()
{
    selectWord(platform::Keyboard::OptionKey());
}

void Select_Clicked_Word::selectWord(bool lookUp)
{
    const QString text = toPlainText();
    const int p = SelStart();
    int start = p;
    while (start > 0 && !isNotAletter(text.at(start - 1))) {
        --start;
        platform::yield();
    }
    int end = p;
    while (end < text.size() && !isNotAletter(text.at(end))) {
        ++end;
        platform::yield();
    }
    setSelection(start, end - start);
    if (end > start)
        emit WordSelected(textCursor().selectedText(), lookUp);
}
