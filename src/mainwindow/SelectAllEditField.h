#pragma once
// A text field that answers Edit > Select All itself. In its one-line form (the search field,
// the Find in Field dialog's field) it holds no line break: Return raises returnPressed, Tab
// moves the focus, and pasted line breaks become blanks. Its selection is counted in characters
// from 0.

#include "platform/MenuBar.h"

#include <QTextEdit>

class SelectAllEditField : public QTextEdit, public MenuCommandTarget {
    Q_OBJECT
public:
    explicit SelectAllEditField(QWidget* parent = nullptr, bool multiLine = false);

    QString text() const;
    void setText(const QString& text);

    int SelStart() const;
    int SelLength() const;
    void setSelection(int start, int length);
    int textLength() const;

    // Selects the whole text.
    void selectAll();
    // Edit > Select All: the whole text; returns false.
    bool EditSelectAll_Action();
    // Edit > Select All is offered unless the whole text (or nothing of an empty field) is
    // already selected.
    bool canSelectAll() const { return SelLength() != textLength(); }
    // While the field has the focus: enables Edit > Select All when canSelectAll.
    void EnableMenuItems() override;

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool multiLine_;
};
