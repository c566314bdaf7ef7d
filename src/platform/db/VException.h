#pragma once
// The failure of the database engine interface: a statement it cannot run as written (unsupported
// or malformed dialect, unknown table or field), a misuse (transaction not held, database closed)
// or a file that is not the database the object describes. ErrorNumber is one of VErr below, or
// SQLite's primary result code for a failure inside the engine.

#include "platform/Exceptions.h"

namespace VErr {
constexpr int Syntax = 1001;      // the statement is not in the supported dialect
constexpr int Schema = 1002;      // unknown table or field, or a file of another structure
constexpr int Key = 1003;         // the structure-encryption key does not fit the file
constexpr int Closed = 1004;      // engine not started, or database not open
constexpr int Transaction = 1005; // transaction not held by the caller, or already open
constexpr int Type = 1006;        // a value or literal of the wrong kind for its field
} // namespace VErr

class VException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};
