/*
 * Turns a false condition into a RuntimeException whose text tells whether a requirement or a
 * promised result failed.
 */
#include "WindowMenuGuard.h"

#include "platform/Exceptions.h"

namespace windowmenu {

void Require(bool condition)
{
    if (!condition)
        throw RuntimeException(QStringLiteral("RequireException"));
}

void Ensure(bool condition)
{
    if (!condition)
        throw RuntimeException(QStringLiteral("EnsureException"));
}

void logCurrentException(const char*)
{
}

} // namespace windowmenu
