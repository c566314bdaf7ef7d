#pragma once
// One style run of the result text: which bytes are bold, italic, in which colour, font and size.

#include <QColor>
#include <QString>

class CStyleData;

class CStyleRun {
public:
    QString TextFont;
    int Start = 0; // first byte of the run, from 0
    QColor TextColor = QColor(0, 0, 0);
    int Length = 0; // number of bytes
    bool Bold = false;
    bool Italic = false;
    int TextSize = 0; // point size

    CStyleRun() = default;
    CStyleRun(int start, int length) : Start(start), Length(length) {}

    // The one to three runs that together cover this run (a) and b without overlap, in order.
    // Expects a to start no later than b and b to start before a ends.
    CStyleData sum(const CStyleRun& b) const;

    bool operator==(const CStyleRun&) const = default;
};
