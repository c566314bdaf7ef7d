#pragma once
// The lookup thread: takes the main window's search term, kind of search and the selected
// dictionaries, builds the accent-insensitive query, runs it on the dictionary database and
// lays the matches out as styled result text in the window's result field.
//
// The main window has one instance (theSearchTHREAD). Run starts a lookup; a Run while a lookup
// still runs is remembered and started as soon as the running one ends, reading the search
// field afresh, so that the results always answer the last request.

#include "platform/Thread.h"

#include <QByteArray>
#include <QString>
#include <vector>

class EIdb;
class MainWindowLink;
class RegEx;
class VCursor;

class SearchThread : public Thread {
    Q_OBJECT
public:
    using Thread::Thread;
    ~SearchThread() override { Kill(); }

    MainWindowLink* win = nullptr;
    EIdb* db = nullptr;

    // Binds the thread to the window and its database.
    void setWin(MainWindowLink* w);

    // The text with a backslash before every \ . + * ? ^ $ { } ( ) [ ] | ' and ".
    static QString escapeString(const QString& s);

    // Starts a lookup, or remembers the request while one runs (see above).
    void Run();

    // The query and the highlight pattern (Windows-1252) that a lookup of term (already
    // trimmed) of the given kind (the row of the kind of search) in the given books (none:
    // all) runs.
    struct Query {
        QString sql;
        QByteArray highlight;
    };
    static Query makeQuery(const QString& term, int kind, const std::vector<int>& books);

    // The accent-insensitive pattern of escaped (Windows-1252): every letter that has accented
    // forms becomes the class of them.
    static QByteArray accentPattern(const QByteArray& escaped);

    // Lays out at most 120 records of the cursor, which stands on its first record (columns
    // original, translated, bookName), as result text with its style table.
    struct Layout {
        QByteArray text; // Windows-1252
        QByteArray styleTable;
    };
    static Layout layoutResults(VCursor& cursor, RegEx& highlight);

    static constexpr int maxDisplayed = 120;

protected:
    void RunEvent() override;

private:
    void lookup();
    bool again_ = false;
};
