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

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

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
    }
    transaction.commit();
}
