#pragma once
// The ordered list of style runs of a text and its binary style table.
//
// Style table (big-endian): a 16-bit run count n, then one 20-byte record per run: start
// (32-bit), line height, ascent, font family number (16-bit each), the face byte (bit 0 bold,
// bit 1 italic) and a zero byte, the point size (16-bit), red, green and blue (16-bit each, the
// 8-bit component times 256). 2 + 20n bytes; no run gives the empty table. Line height and
// ascent are those Qt measures for the run's font and size (size 0 measured at 12); they are
// written for the table's sake and ignored when a table is read back. Sizes are the Mac's
// points, which are pixels on the screen: a run of size 16 shows at 16 pixels.

#include "CStyleRun.h"

#include <QByteArray>
#include <vector>

class QTextDocument;

class CStyleData {
public:
    std::vector<CStyleRun> StyleRun;

    // The most runs a style table holds (its count is a signed 16-bit number).
    static constexpr int maxRuns = 32767;

    int Count() const { return static_cast<int>(StyleRun.size()); }
    // The style table of the runs. Raises an OutOfBoundsException for more than 32767 runs.
    QByteArray BinaryData() const;

    explicit CStyleData(const QString& text) {}
    CStyleData() = default;

    void append(const CStyleRun& run) { StyleRun.push_back(run); }
    // Makes the runs, ordered by start, tile the stretch from the first run's start to the last
    // run's end: overlapping runs are cut into merged pieces (CStyleRun::sum), gaps get plain
    // black runs in the font and size of the run before them.
    void deOverlap();
    // Inserts other's runs at index, index + 1, ..., keeping their order.
    void insertMany(int index, const CStyleData& other);

    // The runs of a style table over a text of textLength bytes: each run reaches the next run's
    // start, the last one the end of the text. Raises an UnsupportedFormatException when the
    // table is not 2 + 20n bytes, its count is negative, or a start goes backwards or lies
    // outside the text. The empty table gives no run.
    static CStyleData fromBinaryData(const QByteArray& table, int textLength);

    // Gives the characters of doc the runs' formats (font family, point size, bold, italic,
    // colour); the document's character positions are taken as the runs' byte offsets. Runs are
    // cut at the document's end; characters outside every run keep their format. Sizes are shown
    // within what a screen can show (shownSize); the runs keep the sizes they hold.
    void applyTo(QTextDocument& doc) const;

    // The size a run of the given size is laid out and measured at: 4 to 200 points. A stored
    // size of thousands of points would take minutes to lay out and shows nothing readable.
    static constexpr int MinShownSize = 4;
    static constexpr int MaxShownSize = 200;
    static int shownSize(int size)
    {
        return size < MinShownSize ? MinShownSize : size > MaxShownSize ? MaxShownSize : size;
    }

    bool operator==(const CStyleData&) const = default;
};
