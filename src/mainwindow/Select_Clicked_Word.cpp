#include "Select_Clicked_Word.h"

#include "engine/CStyleData.h"
#include "platform/Encodings.h"
#include "platform/Thread.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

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
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextEdit::cursorPositionChanged, this, &Select_Clicked_Word::selectionMoved);
    connect(this, &QTextEdit::selectionChanged, this, &Select_Clicked_Word::selectionMoved);
}

void Select_Clicked_Word::setStyledText(const QByteArray& text1252, const QByteArray& styleTable)
{
    const CStyleData runs = CStyleData::fromBinaryData(styleTable, int(text1252.size()));
    settingSelection_ = true;
    setPlainText(platform::fromWindows1252(text1252));
    runs.applyTo(*document());
    setSelection(0, 0);
    verticalScrollBar()->setValue(0);
    lastAnchor_ = lastPosition_ = 0;
    settingSelection_ = false;
    text1252_ = text1252;
    style_ = styleTable;
}

bool Select_Clicked_Word::isNotAletter(QChar c)
{
    return !kWordCharacters.contains(c, Qt::CaseInsensitive);
}

void Select_Clicked_Word::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        SelByKey = true;
        break;
    default:
        break;
    }
    SelectAllEditField::keyPressEvent(event);
}

// Qt moves the caret when the button goes down and may move it on while the mouse drags; the
// click's selection is the one left when the button comes up.
void Select_Clicked_Word::mousePressEvent(QMouseEvent* event)
{
    mouseDown_ = true;
    SelectAllEditField::mousePressEvent(event);
}

void Select_Clicked_Word::mouseReleaseEvent(QMouseEvent* event)
{
    SelectAllEditField::mouseReleaseEvent(event);
    mouseDown_ = false;
    SelChange();
}

void Select_Clicked_Word::selectionMoved()
{
    const QTextCursor c = textCursor();
    if (c.anchor() == lastAnchor_ && c.position() == lastPosition_)
        return; // the second signal of one change
    lastAnchor_ = c.anchor();
    lastPosition_ = c.position();
    if (!mouseDown_ && !settingSelection_)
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
    settingSelection_ = true;
    setSelection(start, end - start);
    const QTextCursor c = textCursor();
    lastAnchor_ = c.anchor();
    lastPosition_ = c.position();
    settingSelection_ = false;
    if (end > start)
        emit WordSelected(textCursor().selectedText());
}
