#pragma once
// One match of a RegEx: the whole match (sub-expression 0) and its groups, as byte offsets into
// the subject the expression searched (UTF-8 or Windows-1252 bytes, see RegEx).

#include "Encodings.h"

#include <QByteArray>
#include <QString>
#include <vector>

class RegExMatch {
public:
    // One more than the number of the last group that took part in the match (1 when no group
    // did). Groups below it that did not take part give "" and the offset -1.
    int SubExpressionCount() const { return int(offsets_.size() / 2); }
    // Sub-expression i (0 the whole match), 0 <= i < SubExpressionCount(); any other i raises
    // OutOfBoundsException.
    QString SubExpressionString(int i) const;
    QByteArray SubExpressionBytes(int i) const;
    int SubExpressionStartB(int i) const;
    int SubExpressionLengthB(int i) const;

    QString MatchText() const { return SubExpressionString(0); }
    int MatchStartB() const { return SubExpressionStartB(0); }
    int MatchLengthB() const { return SubExpressionLengthB(0); }

private:
    friend class RegEx;
    RegExMatch(const QByteArray& subject, std::vector<qsizetype> offsets, platform::TextEncoding e)
        : subject_(subject), offsets_(std::move(offsets)), encoding_(e) {}
    void check(int i) const;

    QByteArray subject_;             // shared with the caller's text, not copied
    std::vector<qsizetype> offsets_; // start, end per sub-expression; -1 when unset
    platform::TextEncoding encoding_;
};
