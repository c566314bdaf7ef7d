#pragma once
// The check of File > Check for Updates: every outcome is told to the user, a newer version
// with the update dialog, any other with a beep and a note alert.

#include "update/VersionCheckClass.h"

#include <QString>

class MenuVersionChecker : public VersionCheckClass {
public:
    // The alert's informative text for an outcome code.
    static QString informativeText(int code);

protected:
    void CallError(int code) override;
    void CallUpdateAvailable() override;
};
