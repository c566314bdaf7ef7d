#pragma once
// Something that tells its receivers when it has been used, in the order they were added.

#include "actionNotificationReceiver.h"

#include <memory>

class actionSource {
public:
    virtual ~actionSource() = default;
    virtual void addActionNotificationReceiver(std::shared_ptr<actionNotificationReceiver> receiver) = 0;
    virtual void removeActionNotificationReceiver(const std::shared_ptr<actionNotificationReceiver>& receiver) = 0;
};
