#pragma once
// Contract checks and last-resort exception reporting.
//
//   catch (...) { DBCModule::LogException(std::current_exception(), "WindowMenuItem.AddWindowToMenu"); }
//
// LogException describes the exception on the console when LogExceptionsToConsole is set and
// then raises the very same exception object again; HandleException describes it, writes a line
// of dashes, tells the user in the plain message box and stops it there.

#include <QString>
#include <exception>

namespace DBCModule {

// Describe exceptions on the console (and point the user there). Off unless changed.
extern bool LogExceptionsToConsole;

// Raise a new RequireException (EnsureException) when the condition is false.
void Require(bool condition);
void Ensure(bool condition);

[[noreturn]] void LogException(const std::exception_ptr& exception, const QString& location);
void HandleException(const std::exception_ptr& exception, const QString& location);

// Writes the message to the system console: standard error here.
void TellConsole(const QString& message);

// The name of the first of these classes the exception belongs to, in this order:
// IllegalCastException, NilObjectException, OutOfBoundsException, StackOverflowException,
// TypeMismatchException, KeyNotFoundException, RegExException, RegExSearchPatternException,
// RequireException, EnsureException, CheckException ("Assertion Exception"); else
// "RuntimeException". (A RegExSearchPatternException is a RegExException, so it is named so.)
QString ExceptionName(const std::exception& exception);
QString ExceptionName(const std::exception_ptr& exception);

// Whether the system is Mac OS X 10.0 or later: never on this system.
bool SystemOSX();

} // namespace DBCModule
