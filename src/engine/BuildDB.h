#pragma once
// One import thread per dictionary file: imports the file into the main window's database when
// it is new or changed since its last import, with the progress sheet on the window.
//
// A file's import is one transaction: the book's record (new, or its new date), the removal of
// its old entries and all its new entries are committed together, so that a program killed in
// the middle leaves the old state, which the next start imports again. The database has one
// writer at a time: an import waits, yielding, in BeginTransaction for another file's commit.
//
// Bad input: a UTF-8 byte order mark is dropped; CR, LF and CRLF all end lines; invalid UTF-8
// becomes U+FFFD; a file whose first lines hold a NUL byte is not a dictionary; fields longer
// than their database fields are cut to fit; lines with an empty headword and lines of an
// enciphered file whose fields do not decode are skipped. Each of these is reported on standard
// error with the file's name and the line's number.

#include "platform/FolderItem.h"
#include "platform/Thread.h"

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

protected:
    void RunEvent() override;

private:
    void importFile();
};
