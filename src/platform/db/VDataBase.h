#pragma once
// The database engine interface: one database in one SQLite file, its tables (VBaseObject), fields
// (VVarChar, VDateTime, VObjectPtr, VULong) and the cursors of its queries (VCursor). The file is a
// plain SQLite database: every table is an SQLite table of the same name with the column "RecID"
// and one column per field, computed fields included, so it opens in any SQLite tool; the layer's
// own tables start with "vx_" (the structure, the word indexes).
//
// The dialect. Statements are text, as the callers build them; the layer parses them and runs
// equivalent SQLite statements in which every literal is a bound parameter, never SQLite text.
// Anything outside the dialect raises VException (VErr::Syntax) naming what it did not take.
//
//   SELECT col, ... FROM table [alias], ... [WHERE cond] [ORDER BY col [ASC|DESC], ...]
//   DELETE FROM table [WHERE cond]
//   UPDATE table SET field = literal, ... [WHERE cond]
//
//   col      field, alias.field, RecID, alias.RecID, COUNT(*); each may have "AS name"
//   table    a name or a name in brackets: [Dictionary]; an alias after it, with or without AS
//   cond     OR, AND, NOT, parentheses and the comparisons:
//            x = y, x <> y (also !=), and <, >, <=, >= between numbers or dates
//            x [NOT] IN (literal, ...)              the same as x = a OR x = b ...
//            LEFT(f, 0) = 'text'                    a word of f begins with the text (below)
//            f [NOT] LIKE 'regular expression' [no_case]
//   literal  'text' (a backslash takes the next character as it is: 'o\'clock' is o'clock,
//            'c\+\+' is c++), whole numbers, and dates as text: day, month and year by the
//            database's DateFormat with DateSep() between them, optionally a space and hour,
//            minute, second with TimeSep() between them ('5/3/2007 8:4:9').
//            In the pattern of LIKE the backslashes stay: the regular expression reads them itself
//            ('c\+\+' matches c++, 'o\'clock' matches o'clock).
//   keywords are case-insensitive; names of tables and fields are matched case-insensitively.
//
// What the comparisons mean:
// - Text (=, <>, IN) compares without regard to case or accents: the folds (VTextFold.h) of both
//   sides are compared. ORDER BY on text sorts by the fold (in code point order, so ñ sorts as
//   n), ties broken by the plain text ("apple" and "Apple" sort together, always in the same
//   order). A blank text equals ''.
//   Every language (VVarChar's language) follows these rules.
// - Numbers, RecIDs and object pointers compare as numbers (a pointer set to 0 points nowhere:
//   it is stored blank, as NULL, and equals no number); dates compare in time order.
// - On a field indexed by words (flag 8), with t folded:
//     LEFT(f, 0) = 't'  the records in which t begins at the start of a word of f;
//     f = 't'           the records in which t stands as whole words: it begins at the start of
//                       a word and ends at the end of one.
//   A word starts at the text's start or after a character that is neither a letter nor a digit,
//   and ends at the text's end or before such a character. So "well" begins "well-known" and
//   equals a word of it, "clock" begins "o'clock", "ice cream" (several words, the spaces as
//   written) begins "ice cream cone", "cafe" equals "Café", "nino" equals "niño"; the term "c++"
//   finds "c++" but not "c", while the term "c" finds "c" and also "c++" (a '+' is no letter).
//   On a text field not indexed by words, LEFT(f, 0) = 't' has the same meaning (found by a scan).
// - f LIKE 'p' no_case selects the records in which the regular expression p (PCRE2, UTF-8)
//   matches anywhere in f, ignoring case; without no_case case counts.
// - Computed fields (VField::SetMethod) are stored columns, written at every AddRecord.
// - Deleting a record deletes the records that point to it with deletion control 1, at any depth.
//
// Word indexes. For each field indexed by words the layer keeps, beside the table:
//   vx_<table>_<field>_post(word, seg, ids)  per word run of the folded text and per segment (the
//        records one transaction added) the records holding it, by their rank in the segment
//        (below), sorted and delta-coded (indexed by word and segment, and by segment);
//   vx_<table>_vocab(word)                   every word run seen in the table's indexed fields,
//        and the same words packed some 64 KB to a row in vx_<table>_vocabpack (read whole into
//        memory for "contain");
//   vx_segments, vx_<table>_ids              each segment's RecID range and count, and its
//        records in the table's lookup order (VSegmentStore.h).
// The lookup order (VBaseObject::SetLookupOrder, e.g. book then headword; VRecordOrder.h) numbers
// the records of a segment 0, 1, ...: a posting list reads in the order the lookups show.
// "begin with" reads the posting lists of the words in the range [t, t+) of the vocabulary order,
// "equal" those of t itself; a term of several word runs intersects the runs' lists and then
// checks each candidate with the exact rule. "contain" (LIKE) takes the literal text a pattern
// of plain characters, escaped characters, character classes and (a|b) groups must contain,
// folds it, and finds candidates through its word runs: a run that the literal bounds on both
// sides is a whole word, bounded on the left a word's prefix, else any word holding it (found in
// the vocabulary); runs shorter than 3 characters are not used unless whole words. The
// regular expression then decides, except where the index alone is right: a pattern of single
// characters and classes whose literal is one word run, each taking every plain character
// (VTextFold::isPlain) that folds to the literal's letter there, holds in each candidate whose
// text is plain (a segment also lists its records whose text is not). With no usable run (a
// pattern of other syntax, a term of one or two letters) every record is checked. A segment that loses records is indexed afresh (or
// dropped when it lost all), so a posting always names a record that is there; RecIDs are never
// reused (the next one is kept in vx_meta). The words of the records a transaction adds are
// folded and counted on a worker thread of the index, and the records' keys in the lookup order
// made on one of their own, while the inserts go on. At the commit the keys are sorted side by
// side while the vocabulary is written, then each index's lists are put by rank while the one
// before it is written.
// Storage: the segment size given to Create is the page size, reads go through SQLite's page
// cache (no memory map), the WAL is copied into the file by a checkpoint thread (VCheckpointer.h).
//
// Lookups from the index. A SELECT ordered by its table's lookup order, with one word condition
// or LIKE among the terms of its top-level AND and other conditions that read that table only in
// the order's first field (a book, say) and other tables only through joins on it, is answered
// by the index (VIndexAnswer.h): the candidates of each segment in rank order, those the postings
// do not decide checked by SQLite on several threads (VScanPool.h), the other conditions decided
// by SQLite once per value of the first field; the count is the lists' sizes, and only the rows
// the cursor shows are read (a page at a time, VCursor.h). Every other statement, and every
// statement of the thread that holds the transaction, is answered by SQLite alone. Both give the
// same records in the same order. No copy of the tables is kept in memory: only each segment's
// RecIDs once read (4 bytes a record) and the vocabulary of the tables "contain" looked up.
//
// Transactions and threads. All cooperative threads share the database object. Writes go
// through one SQLite connection in WAL mode (synchronous=NORMAL), reads of other threads through
// a second one, so a lookup runs while an import holds its transaction open and sees what was
// committed. BeginTransaction takes the write lock (a CriticalSection held across yields): another
// thread's BeginTransaction, AddRecord or SqlExecute waits, yielding, until Commit or Rollback.
// A statement outside a transaction is a transaction of its own. The thread that holds the
// transaction reads through the writing connection and so sees its own changes. A process killed
// in the middle of a transaction leaves the last committed state. Hold the transaction before any
// lock of your own that another writer might hold while it waits, and roll it back when your
// thread ends early (a killed Thread unwinds: catch (...) { db.Rollback(); throw; }), or the lock
// stays taken.
//
// Errors. A statement outside the dialect, an unknown table or field, a literal of the wrong kind
// and misuse raise VException. A failure inside SQLite (disk full, I/O) makes SqlSelect return
// nullptr and SqlExecute return -1; ErrNumber (0 after a good statement) and ErrString tell it.
//
// The engine: Init (ValentinaInit) before any database, with the page cache size in bytes that
// every connection gets (SQLite's cache_size); Shutdown (ValentinaShutDown) at quit closes the
// databases still open (rolling back an open transaction) and stops SQLite.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class VBaseObject;
class VCursor;

class VDataBase {
public:
    VDataBase();
    virtual ~VDataBase();
    VDataBase(const VDataBase&) = delete;
    VDataBase& operator=(const VDataBase&) = delete;

    // The engine. Init returns 0 when started, else SQLite's error code; it may be called again.
    static int Init(int64_t cacheSizeBytes);
    static void Shutdown();
    static bool IsStarted();

    // Set before Create or Open. The schema version is kept in the file (SQLite's user_version)
    // and must agree on Open. The structure key is checked on Open against a salted hash the file
    // keeps (the key itself is not stored); a file made without a key opens only without one.
    // DateFormat: 0 month/day/year, 1 day/month/year, 2 year/month/day (date literals).
    void SetSchemaVersion(int version) { schemaVersion_ = version; }
    int SchemaVersion() const { return schemaVersion_; }
    void SetStructureEncryption(const QString& key);
    void SetDateFormat(int format);
    int DateFormat() const { return dateFormat_; }
    QString DateSep() const { return QStringLiteral("/"); }
    QString TimeSep() const { return QStringLiteral(":"); }

    // Creates a new database file with the tables and fields made so far. Mode 1 (one file) is
    // the only mode; the file grows in steps of segmentSize bytes. False (ErrNumber set) when the
    // file exists already or cannot be made.
    bool Create(const QString& path, int mode = 1, int64_t segmentSize = 65536);
    // Opens an existing file; false (ErrNumber set) when it is missing, not a database, of
    // another schema version or structure, or the key does not fit.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const;
    const QString& Path() const { return path_; }

    std::unique_ptr<VCursor> SqlSelect(const QString& query);
    int64_t SqlExecute(const QString& statement);
    int ErrNumber() const { return errNumber_; }
    // How many SELECTs the word index answered (SQLite reading no more records than their rows)
    // since the database was opened.
    int64_t AnsweredByIndex() const { return byIndex_; }
    const QString& ErrString() const { return errString_; }

    // Writes what the calling thread's transaction has pending into it (still uncommitted); with no
    // transaction open, has the committed changes copied from the WAL into the database file (by
    // the layer's checkpoint thread, which also does so after every commit that left a big WAL).
    void Flush();

    void BeginTransaction();
    void Commit();
    void Rollback();
    // True when the calling thread holds the open transaction.
    bool InTransaction() const;

    const std::vector<VBaseObject*>& Tables() const { return tables_; }
    VBaseObject* Table(const QString& name) const; // case-insensitive; nullptr if none

    struct Impl;

private:
    friend class VBaseObject;
    void addTable(VBaseObject* t);
    void removeTable(VBaseObject* t);
    uint32_t addRecord(VBaseObject* t);
    int64_t recordCount(VBaseObject* t);
    void setError(int number, const QString& text);
    bool openFile(const QString& path, bool create, int64_t segmentSize);

    int schemaVersion_ = 0;
    int dateFormat_ = 1;
    QString key_;
    QString path_;
    int errNumber_ = 0;
    QString errString_;
    int64_t byIndex_ = 0;
    std::vector<VBaseObject*> tables_;
    std::unique_ptr<Impl> d;
};

// The engine's start and stop under the names the system uses.
inline int ValentinaInit(int64_t cacheSizeBytes) { return VDataBase::Init(cacheSizeBytes); }
inline void ValentinaShutDown() { VDataBase::Shutdown(); }
