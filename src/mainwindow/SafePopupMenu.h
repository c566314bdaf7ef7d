#pragma once
// A pop-up menu that raises Change also when the user chooses the row that is selected already,
// so that choosing "some dictionaries" again opens the dictionary selection sheet again.
//
// Qt's pop-up reports every choice (activated); the control's own Change comes for a choice of
// another row at once. For a mouse press it starts a PopCheck, which waits until the mouse
// button is up and the menu closed and then asks the control (MouseButtonReleased): when no
// Change came since the press and the pointer lies strictly inside the control, the press chose
// the selected row again, and Change comes then. A choice made with the keyboard, which no
// press watches, raises Change whatever row it chose.

#include <QComboBox>

class SafePopupMenu : public QComboBox {
    Q_OBJECT
public:
    explicit SafePopupMenu(QWidget* parent = nullptr);

    // A Change has been raised since the last mouse press on the control.
    bool ChangeDone = false;

    // Called by the PopCheck of the last press once the mouse button is up.
    void MouseButtonReleased();
    // The menu is open.
    bool menuOpen() const;

signals:
    // A mouse press on the control; a handler that sets handled stops the menu from showing.
    void MouseDown(int x, int y, bool& handled);
    void Change();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void activatedRow(int row);

    bool pressWatched_ = false; // a PopCheck waits for the press's button to come up
    int rowAtPress_ = -1;
};
