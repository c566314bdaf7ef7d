#pragma once
// An item of a toolbar strip (ESToolbarController): a button with an icon and a caption, shown
// as the strip's view mode asks (0 icon and text, 1 icon only, 2 text only). itemIndex is its
// place on the strip, from 1; the strip orders its items by it.

#include <QImage>
#include <QToolButton>

class QMenu;

class ESToolbarItem : public QToolButton {
    Q_OBJECT
public:
    explicit ESToolbarItem(QWidget* parent = nullptr);

    int itemIndex = 0;

    // Gives the item its place, its icon (made transparent where the mask is white: the mask is
    // black where the icon is opaque, grey in between), its caption and its help tag.
    void SetupButton(int itemIndex, const QImage& icon, const QImage& iconMask,
                     const QString& caption, const QString& helpTag);
    QString caption() const { return caption_; }

    // Shows the item for a view mode of the strip.
    virtual void setViewMode(int mode);
    // As wide as its icon or caption, whichever the view shows is wider, with a small margin.
    QSize sizeHint() const override;
    // Adds what stands for the item in the end cap's menu of the items that do not fit.
    virtual void addToOverflowMenu(QMenu* menu);

private:
    QString caption_;
};
