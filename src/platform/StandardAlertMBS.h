#pragma once
// The standard alert: a modal alert with the icon of its kind, a message, a smaller informative
// text under it and one default button. It is shown through the dialog presenter
// (DialogPresenter.h), so tests answer it from a script.

#include <QString>

class StandardAlertMBS {
public:
    enum { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2 };

    int AlertType = kAlertNoteAlert;
    QString MessageText;
    QString ExplanationText;   // the informative text; empty: none
    QString DefaultButtonText; // empty: the standard text

    // Shows the alert modally; returns the button that closed it (1, the default button).
    int Run();
};
