#pragma once
// What the starters of update checks share: the starting steps, the time stamp of a finished
// check, and the binding of the update checker into the application object.

#include <memory>

class App;
class VersionCheckClass;

namespace VersionCheckStarter {

// The starting steps: the product fields from the build constants with the localisation
// "English", App.updateCheckInProgress := True, CallCheckForUpdate. The caller keeps no
// reference: the check keeps itself until it has reported.
void start(const std::shared_ptr<VersionCheckClass>& check);

// "LastUpdateCheck" := the current date and time, in the store's memory.
void storeCheckTime();

// Gives the application its Check for Updates command and its scheduler, Cron.
void install(App& app);

} // namespace VersionCheckStarter
