#pragma once
// The lookup thread: takes the main window's search term, kind of search and the selected
// dictionaries, builds the accent-insensitive query, runs it on the dictionary database and
// lays the matches out as styled result text in the window's result field.
//
// The main window has one instance (theSearchTHREAD). Run starts a lookup; a Run while a lookup
// still runs is remembered and started as soon as the running one ends, reading the search
// field afresh, so that the results always answer the last request.
//
// A lookup always ends cleanly: whatever fails inside it ends it with the busy indicator off,
// word clicks enabled again, a beep and a line on the console.

#include "platform/Thread.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class EIdb;
class MainWindowLink;
class RegEx;
class ResultHighlight;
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

    // The query that a lookup of term (already trimmed) of the given kind (the row of the kind
    // of search; a row other than 0, 2 and 3, such as the separator 1, counts as "begin with")
    // in the given books (none: all) runs, with what its highlight needs. A term longer than the
    // searched field holds matches nothing: it has no query (sql empty).
    struct Query {
        QString sql;
        int kind = 0;            // 0, 2 or 3
        QString term;            // the term as the query reads it (Windows-1252 characters)
        QByteArray pattern;      // the accent pattern (Windows-1252)
    };
    static Query makeQuery(const QString& term, int kind, const std::vector<int>& books);
    // The highlight of the records a query found.
    static std::unique_ptr<ResultHighlight> makeHighlight(const Query& q);

    // The accent-insensitive pattern of escaped (Windows-1252): every letter that has accented
    // forms becomes the class of them.
    static QByteArray accentPattern(const QByteArray& escaped);

    // Lays out at most 120 records of the cursor, which stands on its first record (columns
    // original, translated, bookName), as result text with its style table. Characters outside
    // Windows-1252 show as their best fit. When the runs are more than the style table holds,
    // the text after the last run that fits is plain.
    struct Layout {
        QByteArray text; // Windows-1252
        QByteArray styleTable;
    };
    static Layout layoutResults(VCursor& cursor, ResultHighlight& highlight);

    static constexpr int maxDisplayed = 120;

protected:
    void RunEvent() override;

private:
    void lookup();
    void showResults(const QString& typed, const QString& term);
    bool again_ = false;
};
