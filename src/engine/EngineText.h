#pragma once
// Small text helpers of the dictionary engine.

#include <QString>

namespace engine {

// s as the inside of a single-quoted literal of the database's SQL: a backslash before every
// backslash and apostrophe.
QString quoteSQL(const QString& s);

} // namespace engine
