/*
 * Turns a tool button into a strip item: SetupButton fills in its content, setViewMode picks the
 * button style, and sizeHint measures what that style shows. The overflow entry is built from the
 * same icon, text and enabled state, and choosing it clicks the button itself.
 */
#include "ESToolbarItem.h"

#include "platform/FontNumbers.h"

#include <QMenu>
#include <QPixmap>

ESToolbarItem::ESToolbarItem(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The small caption font of a toolbar.
    setFont(platform::screenFont(QString(), 11));
}

QSize ESToolbarItem::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int iconWidth = iconSize().width();
    // A drop-down button shows its arrow beside the caption or the icon.
    const int arrow = menu() && popupMode() == QToolButton::InstantPopup ? 10 : 0;
    // With the 32 pixel icon, the icon-only view asks for 40 by 38, or 50 by 38 with the arrow.
    switch (toolButtonStyle()) {
    case Qt::ToolButtonIconOnly: return QSize(iconWidth + 8 + arrow, iconSize().height() + 6);
    case Qt::ToolButtonTextOnly: return QSize(textWidth + 12 + arrow, fontMetrics().height() + 4);
    default:
        return QSize(std::max(iconWidth, textWidth) + 8 + arrow,
                     iconSize().height() + fontMetrics().height() + 8);
    }
}

void ESToolbarItem::SetupButton(int index, const QImage& icon, const QImage& iconMask,
                                const QString& caption, const QString& helpTag)
{
    itemIndex = index;
    caption_ = caption;
    // A single "&" would become a mnemonic; caption_ keeps the text as given.
    setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setToolTip(helpTag);
    QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    if (!image.isNull() && !iconMask.isNull()) {
        QImage alpha = iconMask.convertToFormat(QImage::Format_Grayscale8)
                           .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Alpha runs opposite to the mask's grey: black 0 becomes 255, and grey 200 becomes 55.
        alpha.invertPixels();
        image.setAlphaChannel(alpha);
    }
    setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

void ESToolbarItem::setViewMode(int mode)
{
    switch (mode) {
    case 1: setToolButtonStyle(Qt::ToolButtonIconOnly); break;
    case 2: setToolButtonStyle(Qt::ToolButtonTextOnly); break;
    default: setToolButtonStyle(Qt::ToolButtonTextUnderIcon); break;
    }
}

void ESToolbarItem::addToOverflowMenu(QMenu* menu)
{
    QAction* action = menu->addAction(icon(), text().trimmed());
    // The state is copied once, so a later change of the item does not reach this entry.
    action->setEnabled(isEnabled());
    connect(action, &QAction::triggered, this, &QToolButton::click);
}
