#pragma once
// Small text helpers of the dictionary engine.

#include <QString>

namespace engine {

// s as the inside of a single-quoted literal of the database's SQL: a backslash before every
// backslash and apostrophe.
QString quoteSQL(const QString& s);

// The name a book is known by (BooksTable.fileName): its dictionary file's name without the
// ".tsv" extension (in any case), as the type was no part of the name where it was metadata.
QString bookFileName(const QString& fileName);

} // namespace engine
