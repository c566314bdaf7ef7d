#include "SearchThread.h"

#include "CStyleData.h"
#include "EIdb.h"
#include "MainWindowLink.h"
#include "DicTable.h"
#include "ResultHighlight.h"
#include "core/AppLink.h"
#include "core/Globals.h"
#include "core/QuorvelPrefs.h"
#include "platform/Seams.h"
#include "platform/Encodings.h"
#include "platform/RegEx.h"
#include "platform/db/VCursor.h"

using platform::fromWindows1252;
using platform::toWindows1252;

namespace {

// The folding expression's groups, in the order tried, and the text each match becomes.
const char* const foldGroups[] = {"[aáàâäãå]", "[eéèêë]", "[iíìîï]", "[oóòôöõ]", "[uúùûü]",
                                  "[nñ]",      "(ss|ß)",  "[yÿ]",    "[cç]"};

QString foldingExpression()
{
    QString e;
    for (const char* g : foldGroups) {
        if (!e.isEmpty())
            e += '|';
        const QString group = QString::fromUtf8(g);
        e += group.startsWith('(') ? group : '(' + group + ')';
    }
    return e;
}

const char divider[] = "   ____________________________________________________________________";

} // namespace

void SearchThread::setWin(MainWindowLink* w)
{
    win = w;
    db = w ? w->theDatabase() : nullptr;
}

QString SearchThread::escapeString(const QString& s)
{
    // Compiled once: the expression does not depend on the text. Threads take turns only at
    // yields, and a replacement does not yield.
    static RegEx& re = *[] {
        auto* r = new RegEx;
        r->SearchPattern = QStringLiteral("[\\\\\\.\\+\\*\\?\\^\\$\\{\\}\\(\\)\\[\\]\\|'\"]");
        r->ReplacementPattern = QStringLiteral("\\\\$0");
        r->Options.ReplaceAllMatches = true;
        return r;
    }();
    return re.Replace(s);
}

void SearchThread::Run()
{
    if (isRunning()) {
        again_ = true;
        return;
    }
    Thread::Run();
}

void SearchThread::RunEvent()
{
    do {
        again_ = false;
        lookup();
    } while (again_);
}

QByteArray SearchThread::accentPattern(const QByteArray& escaped)
{
    // Compiled once, with the groups in the single-byte set: neither depends on the text. Each
    // search is done before the next yield, so threads may share the expression.
    static RegEx& re = *[] {
        auto* r = new RegEx(RegEx::Mode::Windows1252);
        r->SearchPattern = foldingExpression();
        return r;
    }();
    static const std::vector<QByteArray> groups = [] {
        std::vector<QByteArray> g;
        for (const char* group : foldGroups)
            g.push_back(toWindows1252(QString::fromUtf8(group)));
        return g;
    }();
    std::vector<RegExMatch> matches;
    Globals::FindAllMatches(re, escaped, 0, matches);
    QByteArray pattern;
    int from = 0;
    for (const RegExMatch& m : matches) {
        pattern += escaped.mid(from, m.MatchStartB() - from);
        pattern += groups[size_t(m.SubExpressionCount() - 2)];
        from = m.MatchStartB() + m.MatchLengthB();
        platform::yield();
    }
    pattern += escaped.mid(from);
    return pattern;
}

SearchThread::Query SearchThread::makeQuery(const QString& term, int kind,
                                            const std::vector<int>& books)
{
    Query q;
    // The separator row (1) and any other row count as "begin with".
    q.kind = kind == 2 || kind == 3 ? kind : 0;

    QString filter;
    for (std::size_t i = 0; i < books.size(); ++i) {
        filter += (i == 0 ? QStringLiteral("(d.myBook=") : QStringLiteral(" OR d.myBook=")) +
                  QString::number(books[i]);
        if (i > 0)
            platform::yield();
    }
    if (!filter.isEmpty())
        filter += QStringLiteral(") AND ");
    const QString head = QStringLiteral("SELECT d.original, d.translated, b.bookName FROM "
                                        "[Dictionary] d, [books] b WHERE d.myBook=b.RecID AND ") +
                         filter;

    // The term is taken into the single-byte set before it is escaped, so that a character the
    // set lacks (which becomes "?") is escaped like any other and stays data.
    q.term = fromWindows1252(toWindows1252(term));
    if (q.kind == 3) {
        // A "contain" term that no text of the searched field can hold finds nothing; its
        // expression, which grows with the term, is not even built. The expression reads the
        // stored text as it is, where one "ß" answers the term's "ss".
        const qsizetype shortest = q.term.size() - q.term.count(QStringLiteral("ss"), Qt::CaseInsensitive);
        if (shortest > DicTable::searchInLength)
            return q;
    }
    const QByteArray escaped = toWindows1252(escapeString(q.term));
    q.pattern = accentPattern(escaped);
    const QString lowered = fromWindows1252(escaped).toLower();

    QString condition;
    switch (q.kind) {
    case 2:
        condition = "(d.searchInVisible='" + lowered + "')";
        break;
    case 3:
        // The engine keeps the backslashes of a LIKE pattern for the expression to read.
        condition = "d.searchIn LIKE '" + fromWindows1252(q.pattern) + "' no_case";
        break;
    default:
        condition = "(LEFT(d.searchIn,0)='" + lowered + "')";
        break;
    }
    q.sql = head + condition + QStringLiteral(" ORDER BY d.myBook, d.original");
    return q;
}

std::unique_ptr<ResultHighlight> SearchThread::makeHighlight(const Query& q)
{
    return std::make_unique<ResultHighlight>(q.term, q.kind, fromWindows1252(q.pattern));
}

SearchThread::Layout SearchThread::layoutResults(VCursor& cursor, ResultHighlight& highlight)
{
    QuorvelPrefs* prefs = AppLink::current()->prefs();
    const QString font = prefs->getStrValue("MainWDTextFont");
    const int size = Globals::CInt(prefs->getStrValue("MainWDTextSize"));
    auto run = [&](int start, int length) {
        CStyleRun r(start, length);
        r.TextFont = font;
        r.TextSize = size;
        return r;
    };

    static const QString acronyms = QStringLiteral("Acro\u0301nimos y Abreviaturas");
    static const QString lineStart = QStringLiteral("\r\t    ");
    VVarChar* const original = cursor.VarCharField(1);
    VVarChar* const translated = cursor.VarCharField(2);
    VVarChar* const book = cursor.VarCharField(3);

    QByteArray text("\r");
    text.reserve(32 * 1024);
    CStyleData runs;
    runs.StyleRun.reserve(size_t(maxDisplayed) * 6);
    std::vector<ResultHighlight::Stretch> marks;
    std::vector<int> offsets;
    // Buffers kept from record to record: the headword line with the translation lines, and the
    // tag of the last book (records of one book follow one another).
    QString lines;
    QString lastBook;
    QByteArray lastTag;
    bool haveTag = false;
    int laidOut = 0;
    do {
        if (cursor.CurrentPosition() != 1)
            text.append('\r').append(divider).append("\r\r");
        const int s = int(text.size());
        // The headword line and the translation lines (one a "; "), marked where the term
        // matched.
        lines.resize(0);
        lines.append(QLatin1StringView("  "));
        lines.append(original->GetString());
        const qsizetype headSize = lines.size();
        lines.append(lineStart);
        const QString translations = translated->GetString();
        const QChar* const tr = translations.constData();
        const qsizetype trSize = translations.size();
        qsizetype piece = 0;
        for (qsizetype at = 0; at + 1 < trSize; ++at) {
            if (tr[at] == u';' && tr[at + 1] == u' ') {
                lines.append(tr + piece, at - piece);
                lines.append(lineStart);
                piece = at + 2;
                ++at; // past the space
            }
        }
        lines.append(tr + piece, trSize - piece);
        platform::appendWindows1252BestFit(lines, text, &offsets);
        CStyleRun head = run(s, offsets[size_t(headSize)]);
        head.Bold = true;
        runs.append(head);

        highlight.find(lines, marks);
        for (const ResultHighlight::Stretch& m : marks) {
            const int from = offsets[size_t(m.first)], to = offsets[size_t(m.second)];
            if (to <= from)
                continue;
            CStyleRun blue = run(s + from, to - from);
            blue.TextColor = Globals::colBlue;
            runs.append(blue);
        }

        text.append("\r\t");
        const int t = int(text.size());
        const QString bookName = book->GetString();
        if (!haveTag || bookName != lastBook) {
            if (bookName.compare(acronyms, Qt::CaseInsensitive) == 0)
                lastTag = QByteArray("    [Acr\xF3nimos y Abreviaturas]");
            else
                lastTag = QByteArray("    [").append(platform::toWindows1252BestFit(bookName)).append(']');
            lastBook = bookName;
            haveTag = true;
        }
        text.append(lastTag);
        CStyleRun tag = run(t, int(text.size()) - t);
        tag.TextColor = Globals::colGreen;
        tag.Italic = true;
        runs.append(tag);

        platform::yield();
    } while (++laidOut < maxDisplayed && cursor.NextRecord());

    runs.deOverlap();
    if (runs.Count() > CStyleData::maxRuns) {
        // More runs than the table holds: the text from the first run that does not fit on is
        // plain.
        const int from = runs.StyleRun[size_t(CStyleData::maxRuns - 1)].Start;
        runs.StyleRun.resize(size_t(CStyleData::maxRuns - 1));
        runs.append(run(from, int(text.size()) - from));
    }
    return {text, runs.BinaryData()};
}

void SearchThread::lookup()
{
    if (!win || !db)
        return;
    const QString typed = win->FindWordFLD_Text();
    const QString term = typed.trimmed();
    if (term.isEmpty()) {
        platform::beep();
        return;
    }
    win->MainFLD_SetAvoidClickWord(true);
    win->SearchArrowsManager(true);
    try {
        win->writeStartup();
        showResults(typed, term);
        win->FindWordFLD_SelectAll();
    } catch (const std::exception& e) {
        // The lookup ends here, as after any other; the results stay as they were.
        platform::console(QStringLiteral("The lookup of \"") + term +
                          QStringLiteral("\" failed: ") + QString::fromUtf8(e.what()));
        platform::beep();
    }
    win->MainFLD_SetAvoidClickWord(false);
    win->SearchArrowsManager(false);
    if (win->NuovaRicerca())
        win->RecentsBTN_Clear();
}

void SearchThread::showResults(const QString& typed, const QString& term)
{
    const std::vector<int> books = Globals::seldict2 ? Globals::seldict2->arr : std::vector<int>();
    const Query q = makeQuery(term, win->kindOfSearchPOP_ListIndex(), books);
    auto cursor = q.sql.isEmpty() ? nullptr : db->SqlSelect(q.sql);
    const bool found = cursor && cursor->RecordCount() >= 1 && cursor->FirstRecord();
    if (!found) {
        if (win->MainFLD_HasText())
            platform::beep();
        return;
    }
    win->setUndoDone(false);
    win->RecentsBTN_Add(typed);
    const int count = int(cursor->RecordCount());
    if (count <= maxDisplayed)
        win->setFound(count, 0);
    else
        win->setFound(maxDisplayed, count);
    const std::unique_ptr<ResultHighlight> highlight = makeHighlight(q);
    const Layout layout = layoutResults(*cursor, *highlight);
    win->MainFLD_SetStyledText(layout.text, layout.styleTable);
}
