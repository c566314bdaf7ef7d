#include "BuildDB.h"

#include "BooksTable.h"
#include "BuildDBWD.h"
#include "DicTable.h"
#include "EIdb.h"
#include "EngineText.h"
#include "MainWindowLink.h"
#include "SafeEncrypt.h"
#include "core/AppLink.h"
#include "core/GlobalsDates.h"
#include "platform/Exceptions.h"
#include "platform/Seams.h"
#include "platform/SharedWindow.h"
#include "platform/TextInputStream.h"
#include "platform/db/VCursor.h"
#include "platform/db/VException.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

int liveImports = 0;
qint64 pendingEntries = 0;
std::vector<BuildDB*> liveThreads;
// The imports that failed for lack of space or an I/O error since the note last told of them:
// "book name: reason".
QStringList failures;
// killAll is ending the imports: their sheet is closed at once, without its end-of-task work.
bool stopping = false;

const QByteArray bom("\xEF\xBB\xBF");

// The sniff test reads no more of a line than a dictionary line can take: 600 characters of
// UTF-8 in a plain file; in an enciphered one each of up to three fields grows by the cipher's
// overhead and, at worst, threefold by the escape.
constexpr qsizetype kSniffLineBytes = 4096;
constexpr qsizetype kSniffCipherLineBytes = 32768;
constexpr int kSniffLength = 600;
// How often a file that changes while it is read is read again before it waits for the next
// start.
constexpr int kImportAttempts = 3;

void report(const FolderItem& file, int line, const char* what)
{
    platform::console(line > 0 ? QStringLiteral("%1: line %2: %3").arg(file.path()).arg(line).arg(what)
                               : QStringLiteral("%1: %2").arg(file.path(), what));
}

// One transaction (the database's write lock, waited for while another import holds it);
// rolled back unless committed. It counts the entries it adds and removes, for the progress
// sheet, until they are committed or rolled back.
class ImportTransaction {
public:
    explicit ImportTransaction(EIdb& db) : db_(db) { db_.BeginTransaction(); }
    ~ImportTransaction()
    {
        pendingEntries -= pending_;
        if (!done_) {
            try {
                db_.Rollback();
            } catch (const std::exception& e) {
                platform::console(QStringLiteral("import rollback failed: ") + e.what());
            }
        }
    }
    void counted(qint64 entries)
    {
        pending_ += entries;
        pendingEntries += entries;
    }
    void commit()
    {
        db_.Commit();
        done_ = true;
        pendingEntries -= pending_;
        pending_ = 0;
        db_.Flush();
    }

private:
    EIdb& db_;
    bool done_ = false;
    qint64 pending_ = 0;
};

std::string_view utf8View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Whether UTF-8 text is empty or white space only (as QString::trimmed sees it).
bool isBlank(std::string_view utf8)
{
    bool ascii = true;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            ascii = false;
        else if (b != ' ' && (b < '\t' || b > '\r'))
            return false;
    }
    return ascii || QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed().isEmpty();
}

std::unique_ptr<TextInputStream> openDictionary(const FolderItem& file, int skipLines)
{
    auto stream = TextInputStream::open(file);
    for (int i = 0; i < skipLines; ++i) {
        bool cut = false;
        stream->readLineBytes(kSniffCipherLineBytes, cut);
    }
    return stream;
}

// The length in characters of a line as it is imported: an enciphered line's fields count as
// what they decode to (a field that does not decode counts as written).
qsizetype plainLength(const QByteArray& line, SafeEncrypt* cipher)
{
    if (!cipher)
        return QString::fromUtf8(line).size();
    qsizetype length = 0;
    const QList<QByteArray> fields = line.split('\t');
    for (const QByteArray& field : fields) {
        const QString written = QString::fromUtf8(field);
        const std::optional<QString> plain = cipher->SafeDecode(written);
        length += plain ? plain->size() : written.size();
    }
    return length + fields.size() - 1;
}

// What tells a change of the file while it is read: its size, its modification time and the
// time its inode last changed (which a copy that keeps the dates still moves).
struct FileState {
    qint64 size = -1;
    QDateTime modified, changed;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const FolderItem& file)
{
    const QFileInfo info(file.path());
    return {info.size(), info.lastModified(), info.metadataChangeTime()};
}

// Why a failed import is told to the user, or nothing when it is a fault the console is enough
// for: lack of space and I/O errors.
QString userReason(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const VException*>(&e)) {
        switch (v->ErrorNumber) {
        case 13: // SQLITE_FULL
            return QStringLiteral("the disk is full");
        case 10: // SQLITE_IOERR
            return QStringLiteral("the database file could not be read or written (%1)").arg(v->Message);
        default:
            return {};
        }
    }
    if (const auto* io = dynamic_cast<const IOException*>(&e))
        return QStringLiteral("the file could not be read (%1)").arg(io->Message);
    return {};
}

void tellFailures()
{
    if (failures.isEmpty())
        return;
    const QString message = failures.size() == 1
                                ? QStringLiteral("A dictionary could not be imported.")
                                : QStringLiteral("Some dictionaries could not be imported.");
    const QString informative =
        failures.join('\n') + (failures.size() == 1 ? QStringLiteral("\nThe next start imports it again.")
                                                     : QStringLiteral("\nThe next start imports them again."));
    failures.clear();
    if (AppLink* app = AppLink::current())
        app->showMessageBox(message, informative, 1, QString());
}

} // namespace

std::optional<BuildDB::Book> BuildDB::findBook(EIdb& db, const QString& fileName, const Date& date)
{
    // The comparison of the dialect ignores case and accents; a book is its file's exact name.
    auto cursor = db.SqlSelect("SELECT RecID, fileName, modifyDate FROM books WHERE fileName='" +
                               engine::quoteSQL(fileName) + "'");
    if (!cursor || !cursor->FirstRecord())
        return std::nullopt;
    do {
        if (cursor->VarCharField(2)->GetString() == fileName)
            return Book{int(cursor->ULongField(1)->Value()),
                        Globals::CmpVRBdate(*cursor->DateTimeField(3), date)};
    } while (cursor->NextRecord());
    return std::nullopt;
}

qint64 BuildDB::pendingEntries()
{
    return ::pendingEntries;
}

void BuildDB::killAll()
{
    stopping = true;
    const std::vector<BuildDB*> threads = liveThreads;
    for (BuildDB* t : threads)
        t->Kill();
    stopping = false;
    failures.clear();
    if (BuildDBWD* sheet = SharedWindow<BuildDBWD>::instanceIfOpen())
        sheet->abandon();
}

BuildDB::BuildDB(MainWindowLink* win, const FolderItem& f, bool newDB)
    : myWin(win), file(f), isNewDB(newDB)
{
    ++liveImports;
    liveThreads.push_back(this);
    connect(this, &Thread::finished, this, [this] {
        --liveImports;
        if (const auto it = std::find(liveThreads.begin(), liveThreads.end(), this); it != liveThreads.end())
            liveThreads.erase(it);
        // One note for what failed, once the imports of this start have ended.
        if (liveImports == 0 && !failures.isEmpty())
            QTimer::singleShot(0, &tellFailures);
        deleteLater();
    });
    Run();
}

BuildDB::~BuildDB()
{
    Kill();
    const auto it = std::find(liveThreads.begin(), liveThreads.end(), this);
    if (it != liveThreads.end()) {
        liveThreads.erase(it);
        --liveImports;
    }
}

int BuildDB::running()
{
    return liveImports;
}

void BuildDB::RunEvent()
{
    const QString name = engine::bookFileName(file.name());
    // The sheet that an import opened is closed once, however the import ends; the attempts
    // after a change of the file keep it open.
    struct SheetGuard {
        bool& opened;
        ~SheetGuard()
        {
            if (opened && !stopping)
                if (BuildDBWD* sheet = SharedWindow<BuildDBWD>::instanceIfOpen())
                    sheet->closeYou();
            opened = false;
        }
    } guard{sheetOpened_};
    try {
        for (int attempt = 1;; ++attempt) {
            const FileState before = fileState(file);
            if (!importFile([&] { return fileState(file) == before; }))
                return;
            // The file changed while it was read: what was read is rolled back.
            if (attempt == kImportAttempts) {
                report(file, 0, "not imported: it changed while it was read; the next start tries again");
                return;
            }
            report(file, 0, "it changed while it was read; it is read again");
        }
    } catch (const RuntimeException& e) {
        platform::console(file.path() + QStringLiteral(": not imported: ") + e.Message);
        const QString reason = userReason(e);
        if (!reason.isEmpty())
            failures << QStringLiteral("\"%1\": %2.").arg(name, reason);
    }
}

bool BuildDB::importFile(const std::function<bool()>& unchanged)
{
    EIdb* db = myWin->theDatabase();

    // The sniff test: at most four lines, each read no further than a dictionary line reaches,
    // before anything is written. A NUL byte in them marks a binary file.
    auto stream = openDictionary(file, 0);
    bool cut = false;
    QByteArray line = stream->readLineBytes(kSniffLineBytes, cut);
    if (line.startsWith(bom))
        line.remove(0, bom.size());
    const bool enciphered = line.startsWith('@');
    if (cut && !enciphered) {
        report(file, 1, "not imported: the line is longer than a dictionary line can be");
        return false;
    }
    std::unique_ptr<SafeEncrypt> cipher;
    const qsizetype limit = enciphered ? kSniffCipherLineBytes : kSniffLineBytes;
    QByteArray lines[2];
    int sniffed = 0, lineNumber = 1;
    auto next = [&]() -> bool {
        lines[sniffed] = stream->readLineBytes(limit, cut);
        ++lineNumber;
        if (cut)
            report(file, lineNumber, "not imported: the line is longer than a dictionary line can be");
        return !cut;
    };
    if (enciphered) {
        cipher = std::make_unique<SafeEncrypt>();
        cipher->Init(EIdb::structureKey());
        if (!next())
            return false;
    } else {
        lines[0] = line;
    }
    if (lines[0].isEmpty() && !next())
        return false;
    sniffed = 1;
    if (!next())
        return false;
    const QByteArray sample = lines[0] + lines[1];
    if (!sample.contains('\t') || sample.contains('\0'))
        return false;
    if (plainLength(lines[0], cipher.get()) + plainLength(lines[1], cipher.get()) >= kSniffLength) {
        report(file, 0, "not imported: its first entries are longer than dictionary lines can be");
        return false;
    }
    stream->close();

    const int firstEntryLine = enciphered ? 3 : 1;
    stream = openDictionary(file, firstEntryLine - 1);

    const QString name = engine::bookFileName(file.name());
    const Date modified = file.modificationDate();

    std::optional<int> bookID;
    bool changed = false;
    if (const std::optional<Book> book = findBook(*db, name, modified)) {
        if (book->storedDateComparedWith >= 0)
            return false; // imported already, and not changed since
        bookID = book->id;
        changed = true;
    }

    if (!sheetOpened_) {
        QString text = QStringLiteral("Updating plugins...");
        if (!changed && isNewDB && !AppLink::current()->update510TMP())
            text = QStringLiteral("Creating initial words database...");
        SharedWindow<BuildDBWD>::instance()->openYou(myWin, text);
        sheetOpened_ = true;
    }
    ImportTransaction transaction(*db);

    if (changed) {
        const qint64 deleted =
            db->SqlExecute("DELETE FROM Dictionary WHERE myBook=" + QString::number(*bookID));
        if (deleted < 0 || db->ErrNumber() != 0) {
            report(file, 0, "its old entries could not be removed; the book is left as it was");
            if (db->ErrNumber() != 0)
                throw VException(db->ErrString(), db->ErrNumber());
            return false;
        }
        transaction.counted(-deleted);
        db->SqlExecute("UPDATE books SET modifyDate='" +
                       Globals::CreateVSQLdateString(modified, *db) +
                       "' WHERE RecID=" + QString::number(*bookID));
    } else {
        db->books->critical.Enter();
        try {
            db->books->add(file);
        } catch (...) {
            db->books->critical.Leave();
            throw;
        }
        db->books->critical.Leave();
        const std::optional<Book> book = findBook(*db, name, modified);
        bookID = book ? book->id : 0;
    }

    // The entries.
    DicTable& dic = *db->dic;
    const qsizetype maxLength[3] = {DicTable::originalLength, DicTable::translatedLength,
                                    DicTable::searchAltLength};
    lineNumber = firstEntryLine - 1;
    std::string_view fields[3]; // UTF-8: the line's own bytes, or converted[i]
    QByteArray converted[3];
    while (!stream->eof()) {
        QByteArray bytes = stream->readLineBytes();
        if (++lineNumber == 1 && bytes.startsWith(bom))
            bytes.remove(0, bom.size());
        platform::yield();
        if (!bytes.contains('\t'))
            continue;
        const bool valid = bytes.isValidUtf8();
        if (!valid)
            report(file, lineNumber, "holds bytes that are not UTF-8; they are replaced");
        const std::string_view text(bytes.constData(), size_t(bytes.size()));
        size_t from = 0; // the next field's start; past the end when there is none
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            std::string_view part;
            if (from <= text.size()) {
                const size_t tab = std::min(text.find('\t', from), text.size());
                part = text.substr(from, tab - from);
                from = tab + 1;
            }
            fields[i] = part;
            if (!cipher && valid)
                continue;
            QString value = QString::fromUtf8(part.data(), qsizetype(part.size()));
            if (cipher) {
                std::optional<QString> plain = cipher->SafeDecode(value);
                if (!plain) {
                    ok = false;
                    break;
                }
                value = *plain;
            }
            converted[i] = value.toUtf8();
            fields[i] = utf8View(converted[i]);
        }
        if (!ok) {
            report(file, lineNumber, "a field does not decode with the key; the line is skipped");
            continue;
        }
        if (isBlank(fields[0])) {
            report(file, lineNumber, "the headword is empty; the line is skipped");
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const size_t fit = VVarChar::fitUtf8(fields[i], maxLength[i]);
            if (fit < fields[i].size()) {
                fields[i] = fields[i].substr(0, fit);
                report(file, lineNumber, "a field is longer than the database keeps; it is cut");
            }
        }
        dic.critical.Enter();
        try {
            dic.addUtf8(fields[0], fields[1], fields[2], *bookID);
        } catch (...) {
            dic.critical.Leave();
            throw;
        }
        dic.critical.Leave();
        transaction.counted(1);
    }
    stream->close();
    // A file truncated or rewritten while it was read gave a mix of old and new lines.
    if (!unchanged())
        return true;
    transaction.commit();
    return false;
}
