#pragma once
// The runtime exception classes of the platform. Every failure of the system is an exception
// derived from RuntimeException; the kinds below are the ones the system tells apart.

#include <QString>
#include <stdexcept>

class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const QString& message = {}, int errorNumber = 0)
        : std::runtime_error(message.toStdString()), Message(message), ErrorNumber(errorNumber) {}
    QString Message;
    int ErrorNumber;
};

#define QUORVEL_EXCEPTION(Name)                                                              \
    class Name : public RuntimeException {                                                   \
    public:                                                                                  \
        using RuntimeException::RuntimeException;                                            \
    };

QUORVEL_EXCEPTION(IllegalCastException)
QUORVEL_EXCEPTION(NilObjectException)
QUORVEL_EXCEPTION(OutOfBoundsException)
QUORVEL_EXCEPTION(StackOverflowException)
QUORVEL_EXCEPTION(TypeMismatchException)
QUORVEL_EXCEPTION(KeyNotFoundException)
QUORVEL_EXCEPTION(RegExException)
// A search pattern that does not compile.
class RegExSearchPatternException : public RegExException {
public:
    using RegExException::RegExException;
};
// A file whose bytes are not of the format its reader expects.
QUORVEL_EXCEPTION(UnsupportedFormatException)
// A failure of the file system or of a stream (open, read, write, rename).
QUORVEL_EXCEPTION(IOException)
// Run on a thread that already runs.
QUORVEL_EXCEPTION(ThreadAlreadyRunningException)
