#pragma once
// The result field: styled, read-only text in which a click that leaves an empty selection
// selects the whole word around the caret and hands it on (WordSelected), to be looked up when
// the Option key (Alt) is held. A double click on a word hands it on to be looked up too, since
// many window managers take Alt with the mouse for themselves.
//
// Only a click of the mouse is a click on a word: keys move the caret and select nothing, and
// neither do the selections that code makes. avoidClickWord, set by the code that moves the
// selection itself while the user may click (the lookup, the searches in the results), makes
// clicks select nothing too.
//
// The field holds the result text as the lookup made it, in Windows-1252 (one byte per
// character), with its style table; both are kept as given, so that they can be stored and put
// back unchanged.

#include "SelectAllEditField.h"

#include <QByteArray>

class Select_Clicked_Word : public SelectAllEditField {
    Q_OBJECT
public:
    explicit Select_Clicked_Word(QWidget* parent = nullptr);

    bool SelByKey = false; // a key is being handled: what it does to the selection is no click
    bool avoidClickWord = false;

    // Puts text and style table into the field in one step, scrolled to the top with an empty
    // selection at the start. A style table that does not fit the text raises
    // UnsupportedFormatException and leaves the field as it was.
    void setStyledText(const QByteArray& text1252, const QByteArray& styleTable);
    QByteArray styledText() const { return text1252_; }
    QByteArray styleData() const { return style_; }

    static bool isNotAletter(QChar c);
    // Selects the word around the caret; when it is not empty, raises WordSelected, with
    // lookUp set when the Option key is held.
    void selectWord();

signals:
    void WordSelected(const QString& word, bool lookUp);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The word-click rule, run when a click of the mouse ends.
    void SelChange();
    void selectWord(bool lookUp);

    QByteArray text1252_;
    QByteArray style_;
    bool mouseDown_ = false;   // a press in the field whose release is still to come
    bool doubleClick_ = false; // that press is the second of a double click
};
