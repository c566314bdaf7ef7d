#include "AccKeyActionStaticText.h"

#include "platform/Thread.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <algorithm>

AccKeyActionStaticText::AccKeyActionStaticText(const QString& caption, QWidget* parent) : QLabel(parent)
{
    setCaption(caption);
}

void AccKeyActionStaticText::setCaption(const QString& caption)
{
    if (shortcutId_ != 0) {
        releaseShortcut(shortcutId_);
        shortcutId_ = 0;
    }
    setText(caption);
    const QKeySequence key = QKeySequence::mnemonic(caption);
    if (!key.isEmpty())
        shortcutId_ = grabShortcut(key, Qt::WindowShortcut);
}

void AccKeyActionStaticText::addActionNotificationReceiver(std::shared_ptr<actionNotificationReceiver> receiver)
{
    r.push_back(std::move(receiver));
}

void AccKeyActionStaticText::removeActionNotificationReceiver(
    const std::shared_ptr<actionNotificationReceiver>& receiver)
{
    r.erase(std::remove(r.begin(), r.end(), receiver), r.end());
}

void AccKeyActionStaticText::AccKeyAction()
{
    // A receiver may change the list while it is told; the ones present at the key are told.
    const auto receivers = r;
    for (const auto& receiver : receivers) {
        receiver->PerformAction();
        platform::yield();
    }
    emit AcceleretorKey();
}

bool AccKeyActionStaticText::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut && shortcutId_ != 0 &&
        static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_) {
        AccKeyAction();
        return true;
    }
    return QLabel::event(e);
}

void AccKeyActionStaticText::paintEvent(QPaintEvent*)
{
    // The caption with its accelerator letter underlined (the style decides whether mnemonics
    // show), in place of the label's own drawing, which would show the "&".
    QPainter p(this);
    const QRect area = contentsRect();
    int flags = int(alignment()) | Qt::TextShowMnemonic;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this))
        flags = (flags & ~Qt::TextShowMnemonic) | Qt::TextHideMnemonic;
    style()->drawItemText(&p, area, flags, palette(), isEnabled(), text(), foregroundRole());
}
