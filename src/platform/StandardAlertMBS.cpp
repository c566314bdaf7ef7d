/*
 * Copies the alert's fields into a dialog presenter request, shows it and returns the number of
 * the button pressed.
 */
#include "StandardAlertMBS.h"

#include "DialogPresenter.h"

int StandardAlertMBS::Run()
{
    platform::DialogPresenter::Request request;
    request.kind = platform::DialogPresenter::Request::Alert;
    request.alertType = AlertType;
    request.message = MessageText;
    request.informative = ExplanationText;
    request.buttonText = DefaultButtonText;
    return platform::DialogPresenter::show(request).button;
}
