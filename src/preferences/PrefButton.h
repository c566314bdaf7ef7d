#pragma once
// A page button of the Preferences window: a picture centred over a caption, on white, with a
// grey line along the bottom; the pushed button of its window has a grey background. Pushing one
// (a mouse press, or the window itself) redraws it pushed, redraws every other page button of
// the same window un-pushed and raises Action.
//
// The window gives the button its picture and mask in the Open event, which open() raises before
// the button first draws; a button still without them cannot be drawn, and the application
// quits with a message.
//
// The mask is a grey picture: black opaque, white transparent, grey in between.

#include <QPixmap>
#include <QWidget>

class PrefButton : public QWidget {
    Q_OBJECT
public:
    explicit PrefButton(QWidget* parent = nullptr);

    // Properties.
    bool selected = false;
    QString caption;
    QPixmap pictNormal;
    QPixmap pictMask;
    QPixmap buffer;  // pictNormal with its mask, rebuilt at every drawing
    QPixmap buffer2; // the whole button, composed off screen

    void drawSelected(QPainter& g);
    // Draws the button: composes buffer2 and shows it.
    void normal();
    // The width the button needs for its picture and its caption (in the button's font).
    int getSWidth() const;
    void push();

    // The Open handler: raises Open, then checks the pictures.
    void open();

signals:
    void Open();
    void Action();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void compose();
};
