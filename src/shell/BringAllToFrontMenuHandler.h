#pragma once
// Window > Bring All To Front: brings every window of the application forward, keeping their
// order front to back.

#include "shell/AbstractMenuHandler.h"

class BringAllToFrontMenuHandler : public AbstractMenuHandler {
protected:
    void EnableMenu(NotifyingMenuItem* item) override;
    bool Action(NotifyingMenuItem* item) override;
};
