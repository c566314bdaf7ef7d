#pragma once
// A label with an accelerator key: the letter after "&" in its caption, shown underlined as the
// style shows mnemonics, and typed with Alt. When the key is typed (while the label is visible in
// the active window) the label tells each of its receivers in the order they were added, then
// raises AcceleretorKey. The label knows nothing of what its receivers do; a binder
// (LabelForFocusObjBind) gives a control the focus.

#include "actionSource.h"

#include <QLabel>
#include <memory>
#include <vector>

class AccKeyActionStaticText : public QLabel, public actionSource {
    Q_OBJECT
public:
    explicit AccKeyActionStaticText(const QString& caption = {}, QWidget* parent = nullptr);

    // The caption, "&" marking the accelerator letter ("&&" is a plain "&").
    void setCaption(const QString& caption);
    QString caption() const { return text(); }

    void addActionNotificationReceiver(std::shared_ptr<actionNotificationReceiver> receiver) override;
    // Takes every entry of receiver out; a receiver that is not there changes nothing.
    void removeActionNotificationReceiver(const std::shared_ptr<actionNotificationReceiver>& receiver) override;

    // The receivers, in the order they were added; the label holds them for its lifetime.
    std::vector<std::shared_ptr<actionNotificationReceiver>> r;

    // The accelerator key's handler: tells the receivers, giving way to the scheduler after
    // each, then raises AcceleretorKey.
    void AccKeyAction();

signals:
    void AcceleretorKey();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int shortcutId_ = 0;
};
