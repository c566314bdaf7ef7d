#pragma once
// Something that is told when an action source (a label's accelerator key) has been used.

class actionNotificationReceiver {
public:
    virtual ~actionNotificationReceiver() = default;
    virtual void PerformAction() = 0;
};
