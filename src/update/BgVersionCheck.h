#pragma once
// The daily background check: silent unless a newer version exists, which it offers with the
// update dialog.

#include "update/VersionCheckClass.h"

class BgVersionCheck : public VersionCheckClass {
protected:
    void CallError(int code) override;
    void CallUpdateAvailable() override;
};
