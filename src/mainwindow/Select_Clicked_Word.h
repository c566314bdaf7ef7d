#pragma once
// The result field: styled, read-only text in which a click that leaves an empty selection
// selects the whole word around the caret and hands it on (WordSelected). Code that moves the
// selection itself sets avoidClickWord around the move.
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

    bool SelByKey = false;
    bool avoidClickWord = false;

    // Puts text and style table into the field in one step, scrolled to the top with an empty
    // selection at the start. A style table that does not fit the text raises
    // UnsupportedFormatException and leaves the field as it was.
    void setStyledText(const QByteArray& text1252, const QByteArray& styleTable);
    QByteArray styledText() const { return text1252_; }
    QByteArray styleData() const { return style_; }

    static bool isNotAletter(QChar c);
    // Selects the word around the caret; when it is not empty, raises WordSelected.
    void selectWord();

signals:
    void WordSelected(const QString& word);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The word-click rule, run on every change of the selection.
    void SelChange();
    void selectionMoved();

    QByteArray text1252_;
    QByteArray style_;
    bool mouseDown_ = false;
    bool settingSelection_ = false;
    int lastAnchor_ = -1;
    int lastPosition_ = -1;
};
