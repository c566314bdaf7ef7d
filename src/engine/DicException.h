#pragma once
// The dictionary database file could not be created.

#include "platform/Exceptions.h"

class DicException : public RuntimeException {
public:
    DicException() : RuntimeException(QStringLiteral("Db cannot be created")) {}
};
