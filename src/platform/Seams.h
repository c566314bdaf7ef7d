#pragma once
// The platform's test seams. Each has the real behaviour by default; tests replace or watch it.
//
//   beep              platform::beep() sounds the system beep and counts it (beepCount,
//                     resetBeepCount).
//   console           platform::console(text) writes a line to standard error, the system's
//                     console; setConsoleHook sends the lines elsewhere (a test's capture).
//   keyboard          platform::Keyboard (Keyboard.h): the modifier keys' state, real from the
//                     window system unless a test sets it.
//   mouse             platform::Mouse (Mouse.h): whether a button is held and where the pointer
//                     is, real from the window system unless a test sets them.
//   printer           platform::setPrintOutputFile (PrinterSetup.h): every print job goes to
//                     that PDF file instead of the printer the user chose.
//   modal dialogs     platform::DialogPresenter (DialogPresenter.h): alerts (StandardAlertMBS),
//                     the plain message box (MsgBox), the print, page-setup and file dialogs all
//                     go through the one installed presenter; ScriptedDialogPresenter
//                     (ScriptedDialogPresenter.h) records the requests and gives scripted answers.

#include <QString>
#include <functional>

namespace platform {

// The system beep; every call is counted.
void beep();
int beepCount();
void resetBeepCount();

// Writes text as one line to the console (standard error).
void console(const QString& text);

// Called inside a catch block: writes "Unhandled exception in <where>: <what it says>" to the
// console, for the exception being handled.
void reportException(const QString& where);

// Sends console lines to hook instead (an empty function restores standard error). Returns the
// hook that was set before.
using ConsoleHook = std::function<void(const QString&)>;
ConsoleHook setConsoleHook(ConsoleHook hook);

} // namespace platform
