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

#include <memory>
#include <optional>

namespace {

int liveImports = 0;

const QByteArray bom("\xEF\xBB\xBF");

void report(const FolderItem& file, int line, const char* what)
{
    platform::console(line > 0 ? QStringLiteral("%1: line %2: %3").arg(file.path()).arg(line).arg(what)
                               : QStringLiteral("%1: %2").arg(file.path(), what));
}

// One transaction (the database's write lock, waited for while another import holds it);
// rolled back unless committed.
class ImportTransaction {
public:
    explicit ImportTransaction(EIdb& db) : db_(db) { db_.BeginTransaction(); }
    ~ImportTransaction()
    {
        if (!done_) {
            try {
                db_.Rollback();
            } catch (const std::exception& e) {
                platform::console(QStringLiteral("import rollback failed: ") + e.what());
            }
        }
    }
    void commit()
    {
        db_.Commit();
        done_ = true;
        db_.Flush();
    }

private:
    EIdb& db_;
    bool done_ = false;
};

// Pairs BuildDBWD.openYou with its closeYou, also when the import fails.
class SheetTask {
public:
    SheetTask(MainWindowLink* win, const QString& text)
    {
        SharedWindow<BuildDBWD>::instance()->openYou(win, text);
    }
    ~SheetTask()
    {
        if (BuildDBWD* sheet = SharedWindow<BuildDBWD>::instanceIfOpen())
            sheet->closeYou();
    }
};

std::unique_ptr<TextInputStream> openDictionary(const FolderItem& file, int skipLines)
{
    auto stream = TextInputStream::open(file);
    for (int i = 0; i < skipLines; ++i)
        stream->readLineBytes();
    return stream;
}

} // namespace

BuildDB::BuildDB(MainWindowLink* win, const FolderItem& f, bool newDB)
    : myWin(win), file(f), isNewDB(newDB)
{
    ++liveImports;
    connect(this, &Thread::finished, this, [this] {
        --liveImports;
        deleteLater();
    });
    Run();
}

BuildDB::~BuildDB()
{
    Kill();
}

int BuildDB::running()
{
    return liveImports;
}

void BuildDB::RunEvent()
{
    try {
        importFile();
    } catch (const RuntimeException& e) {
        platform::console(file.path() + QStringLiteral(": not imported: ") + e.Message);
    }
}

void BuildDB::importFile()
{
    EIdb* db = myWin->theDatabase();

    // The sniff test: at most four lines are read before anything is written. A NUL byte in
    // them marks a binary file.
    auto stream = openDictionary(file, 0);
    QByteArray line = stream->readLineBytes();
    if (line.startsWith(bom))
        line.remove(0, bom.size());
    const bool enciphered = line.startsWith('@');
    std::unique_ptr<SafeEncrypt> cipher;
    if (enciphered) {
        cipher = std::make_unique<SafeEncrypt>();
        cipher->Init(EIdb::structureKey());
        line = stream->readLineBytes();
    }
    QByteArray sample = line.isEmpty() ? stream->readLineBytes() : line;
    sample += stream->readLineBytes();
    if (!sample.contains('\t') || sample.contains('\0') || QString::fromUtf8(sample).size() >= 600)
        return;
    stream->close();

    const int firstEntryLine = enciphered ? 3 : 1;
    stream = openDictionary(file, firstEntryLine - 1);

    const QString quotedName = engine::quoteSQL(engine::bookFileName(file.name()));
    const Date modified = file.modificationDate();

    std::optional<int> bookID;
    bool changed = false;
    {
        auto cursor = db->SqlSelect("SELECT modifyDate, RecID FROM books WHERE fileName='" +
                                    quotedName + "'");
        if (cursor && cursor->FirstRecord()) {
            if (Globals::CmpVRBdate(*cursor->DateTimeField(1), modified) >= 0)
                return; // imported already, and not changed since
            bookID = int(cursor->ULongField(2)->Value());
            changed = true;
        }
    }

    QString text = QStringLiteral("Updating plugins...");
    if (!changed && isNewDB && !AppLink::current()->update510TMP())
        text = QStringLiteral("Creating initial words database...");
    SheetTask sheet(myWin, text);
    ImportTransaction transaction(*db);

    if (changed) {
        const qint64 deleted =
            db->SqlExecute("DELETE FROM Dictionary WHERE myBook=" + QString::number(*bookID));
        if (deleted < 0 || db->ErrNumber() != 0) {
            report(file, 0, "its old entries could not be removed; the book is left as it was");
            return;
        }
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
        auto cursor = db->SqlSelect("SELECT RecID FROM books WHERE fileName='" + quotedName + "'");
        bookID = cursor && cursor->FirstRecord() ? int(cursor->ULongField(1)->Value()) : 0;
    }

    // The entries.
    DicTable& dic = *db->dic;
    const qsizetype maxLength[3] = {DicTable::originalLength, DicTable::translatedLength,
                                    DicTable::searchAltLength};
    int lineNumber = firstEntryLine - 1;
    QString fields[3];
    while (!stream->eof()) {
        QByteArray bytes = stream->readLineBytes();
        if (++lineNumber == 1 && bytes.startsWith(bom))
            bytes.remove(0, bom.size());
        platform::yield();
        if (!bytes.contains('\t'))
            continue;
        const QList<QByteArray> parts = bytes.split('\t');
        if (!bytes.isValidUtf8())
            report(file, lineNumber, "holds bytes that are not UTF-8; they are replaced");
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            const QByteArray part = i < parts.size() ? parts[i] : QByteArray();
            QString value = QString::fromUtf8(part);
            if (cipher) {
                std::optional<QString> plain = cipher->SafeDecode(value);
                if (!plain) {
                    ok = false;
                    break;
                }
                value = *plain;
            }
            fields[i] = value;
        }
        if (!ok) {
            report(file, lineNumber, "a field does not decode with the key; the line is skipped");
            continue;
        }
        if (fields[0].trimmed().isEmpty()) {
            report(file, lineNumber, "the headword is empty; the line is skipped");
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            if (fields[i].size() > maxLength[i]) {
                qsizetype cut = maxLength[i];
                if (fields[i].at(cut - 1).isHighSurrogate())
                    --cut;
                fields[i].truncate(cut);
                report(file, lineNumber, "a field is longer than the database keeps; it is cut");
            }
        }
        dic.critical.Enter();
        try {
            dic.add(fields[0], fields[1], fields[2], *bookID);
        } catch (...) {
            dic.critical.Leave();
            throw;
        }
        dic.critical.Leave();
    }
    transaction.commit();
}
