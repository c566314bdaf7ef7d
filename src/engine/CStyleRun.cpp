/*
 * Splits two overlapping runs into one to three adjoining pieces, in text order, for
 * CStyleData::deOverlap.
 */
#include "CStyleRun.h"

#include "CStyleData.h"

#include <algorithm>

namespace {

// A copy of style's run over [start, start + length).
CStyleRun piece(const CStyleRun& style, int start, int length)
{
    CStyleRun r = style;
    r.Start = start;
    r.Length = length;
    return r;
}

} // namespace

CStyleData CStyleRun::sum(const CStyleRun& b) const
{
    const CStyleRun& a = *this;
    // Ends are inclusive; b must start within this run, or the lengths below go wrong.
    const int endA = a.Start + a.Length - 1;
    const int endB = b.Start + b.Length - 1;
    const int firstEnd = std::min(endA, endB);
    const int lastEnd = std::max(endA, endB);

    CStyleData out;
    if (a.Start < b.Start)
        out.append(piece(a, a.Start, b.Start - a.Start));
    // Where both apply, b's font, size and colour win.
    CStyleRun both = piece(b, b.Start, firstEnd - b.Start + 1);
    both.Bold = a.Bold || b.Bold;
    both.Italic = a.Italic || b.Italic;
    out.append(both);
    // Starts 0 and 4 with lengths 10 and 2 give pieces of 4, 2 and 4.
    if (endA != endB)
        out.append(piece(endA > endB ? a : b, firstEnd + 1, lastEnd - firstEnd));
    return out;
}
