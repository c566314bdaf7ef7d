#pragma once
// The dictionary database file could not be created, or could not be opened for a reason that
// does not lie in the file itself (the folder cannot be written, the disk is full, access is
// refused); Message says which, with the engine's own words.

#include "platform/Exceptions.h"

class DicException : public RuntimeException {
public:
    DicException() : RuntimeException(QStringLiteral("Db cannot be created")) {}
    explicit DicException(const QString& message, int errorNumber = 0)
        : RuntimeException(message, errorNumber) {}
};
