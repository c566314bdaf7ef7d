#pragma once
// One import thread per dictionary file: imports the file into the main window's database when
// it is new or changed since its last import, with the progress sheet on the window.
//
// A file's import is one transaction: the book's record (new, or its new date), the removal of
// its old entries and all its new entries are committed together, so that a program killed in
// the middle leaves the old state, which the next start imports again. The database has one
// writer at a time: an import waits, yielding, in BeginTransaction for another file's commit.
//
// A book is its file's exact name (BooksTable.fileName compared code point by code point):
// "Cafe.tsv" and "Café.tsv", "foo.tsv" and "Foo.tsv" are four books.
//
// The sniff test reads at most a few kilobytes of each of its lines: a longer line, or first
// entries longer than a dictionary line (an enciphered line judged by what it decodes to), fail
// it with a line on the console. A file that changes while it is read (its size, modification
// time or inode change time differ from those taken before) has its import rolled back and is
// read again, a few times at most; then it waits for the next start. An import that fails for
// lack of space or an I/O error is told to the user in one note once this start's imports have
// ended; every failure is written to the console.
//
// Bad input: a UTF-8 byte order mark is dropped; CR, LF and CRLF all end lines; invalid UTF-8
// becomes U+FFFD; a file whose first lines hold a NUL byte is not a dictionary; fields longer
// than their database fields are cut to fit; lines with an empty headword and lines of an
// enciphered file whose fields do not decode are skipped. Each of these is reported on standard
// error with the file's name and the line's number.

#include "platform/Date.h"
#include "platform/FolderItem.h"
#include "platform/Thread.h"

#include <functional>
#include <optional>

class EIdb;
class MainWindowLink;

class BuildDB : public Thread {
    Q_OBJECT
public:
    // Stores the three values and starts the thread at once. The thread deletes itself after
    // its run.
    BuildDB(MainWindowLink* myWin, const FolderItem& file, bool isNewDB);
    ~BuildDB() override;

    MainWindowLink* myWin;
    FolderItem file;
    bool isNewDB;

    // The import threads that have not finished yet.
    static int running();
    // The entries the running imports have added (less those they removed) and not committed
    // yet.
    static qint64 pendingEntries();
    // Ends every running import; each rolls its transaction back, so the database keeps its
    // state from before it and the next start imports the file again.
    static void killAll();

    // The book of a file name without its extension, matched exactly, with its modifyDate
    // compared with date (Globals.CmpVRBdate: negative when the stored date is earlier).
    struct Book {
        int id;
        int storedDateComparedWith;
    };
    static std::optional<Book> findBook(EIdb& db, const QString& fileName, const Date& date);

protected:
    void RunEvent() override;

private:
    // One attempt; true when the file changed while it was read (unchanged tells it), which
    // rolled the attempt back.
    bool importFile(const std::function<bool()>& unchanged);
    bool sheetOpened_ = false;
};
