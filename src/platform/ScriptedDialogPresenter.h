#pragma once
// A dialog presenter for tests: it shows nothing, records every request and answers from a
// script. Making one installs it; destroying it puts back the presenter installed before.
//
//   platform::ScriptedDialogPresenter dialogs;
//   dialogs.answers << answer;              // taken from the front, one per request
//   ... code that shows dialogs ...
//   EXPECT_EQ(dialogs.requests.size(), 1);

#include "DialogPresenter.h"

#include <QList>
#include <functional>

namespace platform {

class ScriptedDialogPresenter : public DialogPresenter {
public:
    ScriptedDialogPresenter();
    ~ScriptedDialogPresenter() override;
    ScriptedDialogPresenter(const ScriptedDialogPresenter&) = delete;
    ScriptedDialogPresenter& operator=(const ScriptedDialogPresenter&) = delete;

    QList<Request> requests; // every request, in order
    QList<Answer> answers;   // the script; when it has run out, defaultAnswer
    Answer defaultAnswer;
    // Runs while the "dialog" is up, before the answer (e.g. a nested event loop).
    std::function<void(const Request&)> whileShown;

    Answer present(const Request& request) override;

private:
    DialogPresenter* previous_;
};

} // namespace platform
