/*
 * Stands in for the installed presenter; nested instances must be destroyed in reverse order.
 */
#include "ScriptedDialogPresenter.h"

namespace platform {

ScriptedDialogPresenter::ScriptedDialogPresenter() : previous_(DialogPresenter::install(this)) {}

ScriptedDialogPresenter::~ScriptedDialogPresenter()
{
    DialogPresenter::install(previous_);
}

DialogPresenter::Answer ScriptedDialogPresenter::present(const Request& request)
{
    requests.append(request);
    // Runs before the answer is taken, so it may still add to answers.
    if (whileShown)
        whileShown(request);
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

} // namespace platform
