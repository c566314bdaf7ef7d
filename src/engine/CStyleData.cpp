#include "CStyleData.h"

#include "MStyledText.h"
#include "platform/Exceptions.h"
#include "platform/FontNumbers.h"
#include "platform/Thread.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QtEndian>
#include <deque>

namespace {

constexpr int kRecordBytes = 20;
constexpr int kMaxRuns = CStyleData::maxRuns;
constexpr int kMeasureSizeForZero = 12;
// A run takes some nanoseconds; the loops over runs hand control over every so many.
constexpr int kRunsPerYield = 64;

struct Metrics {
    int height;
    int ascent;
};

Metrics measure(const QString& family, int size)
{
    platform::bookFontFamily(family); // a missing book face is measured as its stand-in draws
    QFont font(family);
    font.setPixelSize(size > 0 ? CStyleData::shownSize(size) : kMeasureSizeForZero);
    const QFontMetrics fm(font);
    return {fm.height(), fm.ascent()};
}

template <typename T> void put(char*& p, T value)
{
    qToBigEndian(value, p);
    p += sizeof(T);
}

template <typename T> T get(const char*& p)
{
    const T value = qFromBigEndian<T>(p);
    p += sizeof(T);
    return value;
}

} // namespace

QByteArray CStyleData::BinaryData() const
{
    const int n = Count();
    if (n == 0)
        return {};
    if (n > kMaxRuns)
        throw OutOfBoundsException(QStringLiteral("A style table holds at most 32767 runs."));

    QByteArray table(2 + kRecordBytes * n, '\0');
    char* p = table.data();
    put<qint16>(p, static_cast<qint16>(n));
    // Runs share a few fonts and sizes: each is measured and numbered once, and the one of the
    // run before is checked first.
    struct Face {
        QString font;
        int size;
        Metrics metrics;
        qint16 family;
    };
    std::vector<Face> faces;
    const Face* last = nullptr;
    int sinceYield = 0;
    for (const CStyleRun& run : StyleRun) {
        if (!last || last->size != run.TextSize || last->font != run.TextFont) {
            last = nullptr;
            for (const Face& f : faces)
                if (f.size == run.TextSize && f.font == run.TextFont)
                    last = &f;
            if (!last) {
                const Metrics m = measure(run.TextFont, run.TextSize);
                faces.push_back({run.TextFont, run.TextSize, m, MStyledText::GetFontFamilyID(run.TextFont)});
                last = &faces.back();
            }
        }
        put<qint32>(p, run.Start);
        put<qint16>(p, static_cast<qint16>(last->metrics.height));
        put<qint16>(p, static_cast<qint16>(last->metrics.ascent));
        put<qint16>(p, last->family);
        put<quint8>(p, static_cast<quint8>((run.Bold ? 1 : 0) | (run.Italic ? 2 : 0)));
        put<quint8>(p, 0);
        put<qint16>(p, static_cast<qint16>(run.TextSize));
        put<quint16>(p, static_cast<quint16>(run.TextColor.red() * 256));
        put<quint16>(p, static_cast<quint16>(run.TextColor.green() * 256));
        put<quint16>(p, static_cast<quint16>(run.TextColor.blue() * 256));
        if (++sinceYield == kRunsPerYield) {
            sinceYield = 0;
            platform::yield();
        }
    }
    return table;
}

void CStyleData::deOverlap()
{
    // One pass that writes the runs anew: each run is compared with the next; overlapping ones
    // become the pieces of their sum (the last piece is compared with the run after), a gap
    // between two gets a run of its own.
    if (StyleRun.size() < 2)
        return;
    std::vector<CStyleRun> out;
    out.reserve(StyleRun.size() * 2);
    CStyleRun run = StyleRun.front();
    int sinceYield = 0;
    for (std::size_t j = 1; j < StyleRun.size(); ++j) {
        const CStyleRun& next = StyleRun[j];
        const int end = run.Start + run.Length;
        if (next.Start < end) {
            CStyleData pieces = run.sum(next);
            for (std::size_t k = 0; k + 1 < pieces.StyleRun.size(); ++k)
                out.push_back(std::move(pieces.StyleRun[k]));
            run = std::move(pieces.StyleRun.back());
        } else {
            out.push_back(std::move(run));
            if (end < next.Start) {
                CStyleRun gap(end, next.Start - end);
                gap.TextFont = out.back().TextFont;
                gap.TextSize = out.back().TextSize;
                out.push_back(std::move(gap));
            }
            run = next;
        }
        if (++sinceYield == kRunsPerYield) {
            sinceYield = 0;
            platform::yield();
        }
    }
    out.push_back(std::move(run));
    StyleRun.swap(out);
}

void CStyleData::insertMany(int index, const CStyleData& other)
{
    StyleRun.insert(StyleRun.begin() + index, other.StyleRun.begin(), other.StyleRun.end());
}

CStyleData CStyleData::fromBinaryData(const QByteArray& table, int textLength)
{
    CStyleData data;
    if (table.isEmpty())
        return data;
    const auto bad = [](const char* why) {
        return UnsupportedFormatException(
            QStringLiteral("Style table: %1.").arg(QLatin1String(why)));
    };
    if (table.size() < 2)
        throw bad("too short");
    const char* p = table.constData();
    const int n = get<qint16>(p);
    if (n < 0 || table.size() != 2 + kRecordBytes * n)
        throw bad("its size does not match its run count");
    if (n == 0)
        return data;
    for (int k = 0; k < n; ++k) {
        CStyleRun run;
        run.Start = get<qint32>(p);
        p += 4; // line height and ascent
        run.TextFont = MStyledText::GetFontName(get<qint16>(p));
        const quint8 face = get<quint8>(p);
        ++p;
        run.Bold = face & 1;
        run.Italic = face & 2;
        run.TextSize = get<qint16>(p);
        const int red = get<quint16>(p) >> 8;
        const int green = get<quint16>(p) >> 8;
        const int blue = get<quint16>(p) >> 8;
        run.TextColor = QColor(red, green, blue);
        const int previous = k == 0 ? 0 : data.StyleRun.back().Start;
        if (run.Start < previous || run.Start > textLength)
            throw bad("a run starts outside the text or before the run ahead of it");
        if (k > 0)
            data.StyleRun.back().Length = run.Start - previous;
        data.append(run);
    }
    data.StyleRun.back().Length = textLength - data.StyleRun.back().Start;
    return data;
}

namespace {

// The format applyTo gives a run's characters.
QTextCharFormat charFormat(const CStyleRun& run)
{
    QTextCharFormat format;
    if (!run.TextFont.isEmpty())
        format.setFontFamilies({run.TextFont});
    // Sizes are the Mac's points, which are pixels on the screen.
    if (run.TextSize > 0)
        format.setProperty(QTextFormat::FontPixelSize, CStyleData::shownSize(run.TextSize));
    format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.Italic);
    format.setForeground(run.TextColor);
    return format;
}

// The formats of the runs, each made once for all the runs that share it. A book face that is
// not installed draws as its stand-in, while the stored name is kept.
class Formats {
public:
    const QTextCharFormat& of(const CStyleRun& run)
    {
        for (const auto& [style, format] : made_)
            if (style.TextFont == run.TextFont && style.TextSize == run.TextSize && style.Bold == run.Bold &&
                style.Italic == run.Italic && style.TextColor == run.TextColor)
                return format;
        if (!run.TextFont.isEmpty())
            platform::bookFontFamily(run.TextFont);
        made_.emplace_back(run, charFormat(run));
        return made_.back().second;
    }

private:
    std::deque<std::pair<CStyleRun, QTextCharFormat>> made_; // references to them stay valid
};

} // namespace

void CStyleData::applyTo(QTextDocument& doc) const
{
    const int last = doc.characterCount() - 1; // the final paragraph separator is no text
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    Formats formats;
    for (const CStyleRun& run : StyleRun) {
        const int from = std::clamp(run.Start, 0, last);
        const int to = std::clamp(run.Start + run.Length, from, last);
        if (from == to)
            continue;
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formats.of(run));
    }
    cursor.endEditBlock();
}
