/*
 * Holds shared state and helpers for text templates, regular expressions, voices, menus and
 * numbers. The sorted-menu routines share one binary search, whose last probed row tells
 * SortedInsert where a new row belongs. Many loops yield on each pass, so other threads may run in
 * the middle of a call, and the objects being walked must stay valid meanwhile.
 */
#include "Globals.h"

#include "AppLink.h"
#include "platform/SpeechMBS.h"
#include "platform/Thread.h"
#include "platform/VoiceMBS.h"

#include <QComboBox>
#include <cmath>
#include <limits>

namespace Globals {

bool quitProgram = false;
std::shared_ptr<PrefsIntArray> seldict2 = std::make_shared<PrefsIntArray>();
QColor colBlue;
QColor colGreen;
int MenuRecentNum = 0;
bool valueAbbrevation = false;

void setBaseColors()
{
    colBlue = QColor(0, 0, 255);
    colGreen = QColor(0, 180, 0);
}

QString FormatString(const QString& templateText, const QString& key, const QString& value)
{
    const QString placeholder = '%' + key;
    const qsizetype at = templateText.indexOf(placeholder);
    if (at < 0)
        return templateText;
    // Only the first placeholder is replaced, and the inserted value is not searched again. "%l
    // Dictionary" with key "l" and value "English-Spanish" gives "English-Spanish Dictionary".
    QString result = templateText;
    return result.replace(at, placeholder.size(), value);
}

void FindAllMatches(RegEx& re, const QByteArray& text, qsizetype start, std::vector<RegExMatch>& matches)
{
    matches.clear();
    while (auto match = re.Search(text, start)) {
        const qsizetype end = match->MatchStartB() + match->MatchLengthB();
        // The next start is worked out before the match is moved into the list. Offsets are bytes:
        // a 2-byte match at 1 continues at 3.
        start = match->MatchLengthB() > 0 ? end : re.nextCharacter(text, end);
        matches.push_back(std::move(*match));
        platform::yield();
    }
}

int getVoiceIndex(const std::shared_ptr<VoiceMBS>& voice)
{
    AppLink* app = AppLink::current();
    SpeechMBS* speech = app ? app->theSpeech() : nullptr;
    if (!voice || !speech)
        return 0;
    for (int i = 1; i <= speech->VoiceCount(); ++i) {
        const std::shared_ptr<VoiceMBS> candidate = speech->Voice(i);
        if (candidate && candidate->Name().compare(voice->Name(), Qt::CaseInsensitive) == 0)
            return i;
        platform::yield();
    }
    return 0;
}

namespace {

// UTF-8 bytes are compared without regard to locale, so "é" (first byte 0xC3) sorts after "z"
// (0x7A). Insertion and search must both use this order.
int compareRows(const QString& row, const QString& s)
{
    const int c = row.toUtf8().compare(s.toUtf8()); // byte-wise, as unsigned bytes
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The binary search of the sorted rows: the index of the row equal to s, or -1 with mid the
// last row looked at.
int binarySearch(QComboBox* menu, const QString& s, int& mid)
{
    // The row count is read once, so rows must not be added or removed while the loop yields.
    int lo = 0, hi = menu->count() - 1;
    mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const int c = compareRows(menu->itemText(mid), s);
        if (c == 0)
            return mid;
        if (c > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
        platform::yield();
    }
    return -1;
}

} // namespace

void SortedInsert(QComboBox* menu, const QString& s)
{
    // An empty menu has no row at mid to compare with, so it is handled before the search.
    if (menu->count() == 0) {
        menu->addItem(s);
        return;
    }
    int mid = 0;
    if (binarySearch(menu, s, mid) >= 0)
        return;
    // The new row goes next to the last row probed. In a, c, e, inserting "d" probes c and then e;
    // e is greater, so "d" takes index 2. Inserting "f" also ends at e, which is smaller, so it
    // goes to index 3.
    menu->insertItem(compareRows(menu->itemText(mid), s) > 0 ? mid : mid + 1, s);
}

int SearchWithListSorted(QComboBox* menu, const QString& s)
{
    int mid = 0;
    return binarySearch(menu, s, mid);
}

int Search(QComboBox* menu, const QString& s)
{
    for (int i = 0; i < menu->count(); ++i) {
        if (menu->itemText(i).compare(s, Qt::CaseInsensitive) == 0)
            return i;
        platform::yield();
    }
    return -1;
}

int CInt(const QString& s)
{
    // The longest prefix of the form [blanks][sign]digits[.digits][e[sign]digits].
    const QByteArray b = s.toLatin1();
    qsizetype i = 0;
    while (i < b.size() && (b[i] == ' ' || b[i] == '\t'))
        ++i;
    const qsizetype begin = i;
    if (i < b.size() && (b[i] == '+' || b[i] == '-'))
        ++i;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9')
            ++i;
        return i - from;
    };
    // Digits on both sides of the point are counted together, so ".5" and "5." are numbers but "."
    // alone gives 0.
    qsizetype count = digits();
    if (i < b.size() && b[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0)
        return 0;
    if (i < b.size() && (b[i] == 'e' || b[i] == 'E')) {
        // Remembers where the exponent starts: when no digits follow, as in "12e+", the position
        // goes back there and only "12" is converted.
        const qsizetype mark = i++;
        if (i < b.size() && (b[i] == '+' || b[i] == '-'))
            ++i;
        if (digits() == 0)
            i = mark;
    }
    // " -3.9e1x" is cut to "-3.9e1" and gives -39. The limits are tested while the value is still
    // a double, because converting one outside int's range is undefined; "1e10" gives 2147483647.
    const double value = std::trunc(b.mid(begin, i - begin).toDouble());
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace Globals
