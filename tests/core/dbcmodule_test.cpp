// Contract checks, exception names and the console logging of DBCModule.
#include "core/CheckException.h"
#include "core/DBCModule.h"
#include "core/EnsureException.h"
#include "core/RequireException.h"
#include "platform/Exceptions.h"
#include "platform/ScriptedDialogPresenter.h"
#include "platform/Seams.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Captures the console while it lives; restores logging to its default afterwards.
class DBCModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook holds a pointer to this fixture, so it must not outlive it. The hook that was
        // set before comes back as the result and is kept for TearDown.
        previous = platform::setConsoleHook([this](const QString& line) { console << line; });
    }
    void TearDown() override
    {
        platform::setConsoleHook(previous);
        // The flag is shared by the whole process; left on, it would change what later tests find
        // on the console.
        DBCModule::LogExceptionsToConsole = false;
    }
    QStringList console;
    platform::ConsoleHook previous;
};

QUORVEL_EXCEPTION(DicLikeException) // a class of the program outside the listed ones

TEST_F(DBCModuleTest, ContractChecks)
{
    EXPECT_NO_THROW(DBCModule::Require(true));
    EXPECT_NO_THROW(DBCModule::Ensure(true));
    EXPECT_THROW(DBCModule::Require(false), RequireException);
    EXPECT_THROW(DBCModule::Ensure(false), EnsureException);
    // Caught through the base class by reference, so the object keeps its real type and the name
    // must come from that type, not from the type in the catch clause.
    try {
        DBCModule::Require(false);
    } catch (const RuntimeException& e) {
        EXPECT_EQ(DBCModule::ExceptionName(e), "RequireException");
    }
}

TEST_F(DBCModuleTest, ExceptionNamesInOrder)
{
    // ExceptionName also takes an exception pointer, which lets the table hold things that are no
    // RuntimeException at all. Whatever has no name of its own falls back to "RuntimeException":
    // another class of the program, a standard exception, even the number 42. CheckException is
    // the one whose reported name is not its class name.
    const std::vector<std::pair<std::exception_ptr, const char*>> cases = {
        {std::make_exception_ptr(IllegalCastException()), "IllegalCastException"},
        {std::make_exception_ptr(NilObjectException()), "NilObjectException"},
        {std::make_exception_ptr(OutOfBoundsException()), "OutOfBoundsException"},
        {std::make_exception_ptr(StackOverflowException()), "StackOverflowException"},
        {std::make_exception_ptr(TypeMismatchException()), "TypeMismatchException"},
        {std::make_exception_ptr(KeyNotFoundException()), "KeyNotFoundException"},
        {std::make_exception_ptr(RegExException()), "RegExException"},
        // A search-pattern error is a regular-expression error, which is tested first.
        {std::make_exception_ptr(RegExSearchPatternException()), "RegExException"},
        {std::make_exception_ptr(RequireException()), "RequireException"},
        {std::make_exception_ptr(EnsureException()), "EnsureException"},
        {std::make_exception_ptr(CheckException()), "Assertion Exception"},
        {std::make_exception_ptr(DicLikeException()), "RuntimeException"},
        {std::make_exception_ptr(IOException()), "RuntimeException"},
        {std::make_exception_ptr(std::runtime_error("x")), "RuntimeException"},
        {std::make_exception_ptr(42), "RuntimeException"},
    };
    for (const auto& [e, name] : cases)
        EXPECT_EQ(DBCModule::ExceptionName(e), QString(name)) << name;
}

// A routine whose catch block logs what it cannot handle.
void routine(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (...) {
        // LogException throws the exception on after logging, so control leaves this catch block
        // by the exception and routine does not return normally.
        DBCModule::LogException(std::current_exception(), "WindowMenuItem.AddWindowToMenu");
    }
}

TEST_F(DBCModuleTest, LogExceptionPassesTheSameObjectOn)
{
    // This pointer keeps the exception object alive after the first catch block ends, so the
    // address taken there can still be compared in the loop below.
    const auto thrown = std::make_exception_ptr(CheckException("inner"));
    const RuntimeException* original = nullptr;
    try {
        std::rethrow_exception(thrown);
    } catch (const RuntimeException& e) {
        original = &e;
    }
    // The flag decides whether the two lines are written, not whether the exception travels on, so
    // both settings go through the same checks.
    for (bool toConsole : {false, true}) {
        DBCModule::LogExceptionsToConsole = toConsole;
        console.clear();
        try {
            routine(thrown);
            ADD_FAILURE() << "the exception was stopped";
        } catch (const CheckException& e) {
            EXPECT_EQ(&e, original); // the very object, not a copy
            EXPECT_EQ(e.Message, "inner");
        }
        const QStringList expected = {"Exception type: Assertion Exception",
                                      "Location: WindowMenuItem.AddWindowToMenu"};
        EXPECT_EQ(console, toConsole ? expected : QStringList());
    }
}

TEST_F(DBCModuleTest, TellConsoleAndSystem)
{
    // Written although the test does not switch LogExceptionsToConsole on: the flag governs the
    // logging of exceptions, not plain messages.
    DBCModule::TellConsole("a message");
    EXPECT_EQ(console, QStringList{"a message"});
    EXPECT_FALSE(DBCModule::SystemOSX());
}

} // namespace

namespace {

// The counterpart of LogException: HandleException returns to its caller, so the exception ends in
// the catch block that called it.
TEST_F(DBCModuleTest, HandleExceptionStopsItAndTellsTheUser)
{
    struct Case {
        bool toConsole;
        QStringList lines;
        const char* message;
    };
    // With the flag off the console still gets the line of 28 dashes, and the message points to
    // the error log. With it on, the type and the location come before the dashes and the message
    // points to the Console.
    const std::vector<Case> cases = {
        {false, {QString(28, '-')}, "An exception was thrown.  Please see the error log for more details."},
        {true,
         {"Exception type: OutOfBoundsException", "Location: Window1.Close", "----------------------------"},
         "An exception was thrown.  Please check the Console for more details."},
    };
    for (const auto& c : cases) {
        // The presenter is not passed to anything: while it exists, the message boxes land in its
        // requests. A new one in each round starts with an empty list, so the count of 1 below
        // belongs to this case alone.
        platform::ScriptedDialogPresenter dialogs;
        DBCModule::LogExceptionsToConsole = c.toConsole;
        console.clear();
        bool after = false;
        try {
            throw OutOfBoundsException("index 9");
        } catch (...) {
            DBCModule::HandleException(std::current_exception(), "Window1.Close");
            after = true; // the code after the call runs
        }
        EXPECT_TRUE(after);
        EXPECT_EQ(console, c.lines);
        // Stops the test if no box was shown, because requests[0] would then read past the end of
        // the list.
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(dialogs.requests[0].kind, platform::DialogPresenter::Request::MessageBox);
        EXPECT_EQ(dialogs.requests[0].message, QString(c.message));
    }
}

} // namespace
