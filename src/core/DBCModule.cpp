/*
 * Raises contract exceptions and reports caught ones. Reporting works by rethrowing: LogException
 * optionally prints and always leaves by an exception, and HandleException calls it and absorbs
 * what comes out. Both take an exception_ptr, so they can be called from a catch (...) block that
 * has no typed object.
 */
#include "DBCModule.h"

#include "CheckException.h"
#include "EnsureException.h"
#include "RequireException.h"

#include "platform/DialogPresenter.h"
#include "platform/Exceptions.h"
#include "platform/Seams.h"

namespace DBCModule {

bool LogExceptionsToConsole = false;

namespace {

// The cast also succeeds for derived classes, which is why the order of the tests in ExceptionName
// decides the result.
template <typename T>
bool is(const std::exception& e)
{
    return dynamic_cast<const T*>(&e) != nullptr;
}

} // namespace

void Require(bool condition)
{
    if (!condition)
        throw RequireException();
}

void Ensure(bool condition)
{
    if (!condition)
        throw EnsureException();
}

QString ExceptionName(const std::exception& e)
{
    if (is<IllegalCastException>(e))
        return "IllegalCastException";
    if (is<NilObjectException>(e))
        return "NilObjectException";
    if (is<OutOfBoundsException>(e))
        return "OutOfBoundsException";
    if (is<StackOverflowException>(e))
        return "StackOverflowException";
    if (is<TypeMismatchException>(e))
        return "TypeMismatchException";
    if (is<KeyNotFoundException>(e))
        return "KeyNotFoundException";
    if (is<RegExException>(e))
        return "RegExException";
    if (is<RegExSearchPatternException>(e))
        return "RegExSearchPatternException";
    if (is<RequireException>(e))
        return "RequireException";
    if (is<EnsureException>(e))
        return "EnsureException";
    if (is<CheckException>(e))
        return "Assertion Exception";
    return "RuntimeException";
}

QString ExceptionName(const std::exception_ptr& exception)
{
    // The content of an exception_ptr can be inspected only by throwing it, so the pointer must
    // not be null. Objects not derived from std::exception end in the second handler and get the
    // general name.
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return ExceptionName(e);
    } catch (...) {
        return "RuntimeException";
    }
}

void LogException(const std::exception_ptr& exception, const QString& location)
{
    if (LogExceptionsToConsole) {
        TellConsole("Exception type: " + ExceptionName(exception));
        TellConsole("Location: " + location);
    }
    // Runs whether or not anything was printed, so callers never continue after this call.
    std::rethrow_exception(exception);
}

void HandleException(const std::exception_ptr& exception, const QString& location)
{
    // LogException always throws, so the empty handler is the normal way on to the dashes and the
    // message box.
    try {
        LogException(exception, location);
    } catch (...) {
    }
    // Written even when LogExceptionsToConsole is off, so the console then shows the dashes
    // without a description.
    TellConsole(QString(28, '-'));
    platform::MsgBox(LogExceptionsToConsole
                         ? "An exception was thrown.  Please check the Console for more details."
                         : "An exception was thrown.  Please see the error log for more details.");
}

void TellConsole(const QString& message)
{
    try {
        platform::console(message); // this system always has a console: standard error
    } catch (...) {
        LogException(std::current_exception(), "DBCModule.TellConsole");
    }
}

bool SystemOSX()
{
    return false;
}

} // namespace DBCModule
