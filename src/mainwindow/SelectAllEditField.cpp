/*
 * Keeps a plain-text field whose one-line form stays free of line breaks on three paths: Return is
 * taken as a signal, while setText and pasting turn breaks into blanks. The selection calls share
 * one character count, textLength, which bounds setSelection and tells canSelectAll whether
 * anything is left to select.
 */
#include "SelectAllEditField.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

SelectAllEditField::SelectAllEditField(QWidget* parent, bool multiLine)
    : QTextEdit(parent), multiLine_(multiLine)
{
    setAcceptRichText(false);
    if (!multiLine_) {
        setLineWrapMode(QTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        document()->setDocumentMargin(1);
    }
    addMenuHandler(QStringLiteral("EditSelectAll"), [this](int) { return EditSelectAll_Action(); });
}

QString SelectAllEditField::text() const
{
    return toPlainText();
}

void SelectAllEditField::setText(const QString& text)
{
    // Each break character becomes its own blank, so "a\r\nb" gets two blanks and keeps its length
    // of 4.
    QString t = text;
    if (!multiLine_)
        t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setPlainText(t);
    moveCursor(QTextCursor::End);
}

int SelectAllEditField::textLength() const
{
    // Qt counts the paragraph end that closes the document, so an empty field has a characterCount
    // of 1 and a length of 0.
    return document()->characterCount() - 1;
}

int SelectAllEditField::SelStart() const
{
    return textCursor().selectionStart();
}

int SelectAllEditField::SelLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void SelectAllEditField::setSelection(int start, int length)
{
    const int n = textLength();
    start = std::clamp(start, 0, n);
    QTextCursor c(document());
    c.setPosition(start);
    // Both ends stay in the text: with 10 characters, start 8 and length 5 select 8 to 10. A
    // negative length leaves just the caret at start.
    c.setPosition(std::clamp(start + length, start, n), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void SelectAllEditField::selectAll()
{
    setSelection(0, textLength());
}

void SelectAllEditField::EnableMenuItems()
{
    if (!canSelectAll())
        return;
    if (MenuBar* bar = MenuBar::current())
        if (MenuItem* item = bar->item(QStringLiteral("EditSelectAll")))
            item->setEnabled(true);
}

bool SelectAllEditField::EditSelectAll_Action()
{
    selectAll();
    return false;
}

void SelectAllEditField::keyPressEvent(QKeyEvent* event)
{
    if (!multiLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit returnPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void SelectAllEditField::insertFromMimeData(const QMimeData* source)
{
    if (multiLine_ || !source->hasText()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QString t = source->text();
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Inserting through the cursor replaces the selected text, as a normal paste does.
    textCursor().insertText(t);
}
