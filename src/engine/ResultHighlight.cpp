/*
 * Finds the stretches of a text that answer a search term. The constructor settles the way:
 * "contain" keeps an expression, the other kinds keep the folded term. find then either runs the
 * expression over the text's UTF-8, or folds the text, searches it for the folded term and checks
 * the word bounds. Both ways find hits in another form of the text, so index tables lead them back
 * to QString indices. The fold buffer belongs to the object and find yields while using it, so one
 * call must end before the next begins.
 */
#include "ResultHighlight.h"

#include "platform/RegEx.h"
#include "platform/Seams.h"
#include "platform/Thread.h"
#include "platform/db/VTextFold.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The folds of the code points below U+0100, which make up nearly all dictionary text, as code
// points: looked up without going through UTF-8.
struct LatinFold {
    static constexpr unsigned char Other = 0xFF; // a fold too long for the table
    unsigned char length = 0;
    char32_t cps[3] = {};
};

const LatinFold* latinFolds()
{
    static const auto table = [] {
        std::array<LatinFold, 0x100> t{};
        for (char32_t cp = 0; cp < 0x100; ++cp) {
            const std::string& folded = VTextFold::foldCodePoint(cp);
            LatinFold& f = t[cp];
            for (size_t p = 0; p < folded.size();) {
                const char32_t c = VTextFold::decode(folded, p);
                // A fourth code point does not fit; the mark sends foldText to the general path
                // for this character.
                if (f.length == 3) {
                    f.length = LatinFold::Other;
                    break;
                }
                f.cps[f.length++] = c;
            }
        }
        return t;
    }();
    return table.data();
}

} // namespace

void ResultHighlight::foldText(const QString& text, Folded& f)
{
    f.cps.clear();
    f.from.clear();
    f.to.clear();
    f.oneToOne = true;
    const LatinFold* const latin = latinFolds();
    const QChar* const chars = text.constData();
    const qsizetype n = text.size();
    f.cps.reserve(size_t(n));
    // While every character folds to one code point, the indices are not written down.
    auto leaveOneToOne = [&f] {
        // Up to here code point k came from character k, so the missing indices can be filled in
        // as [k, k + 1).
        f.oneToOne = false;
        const int folded = int(f.cps.size());
        f.from.resize(size_t(folded));
        f.to.resize(size_t(folded));
        for (int k = 0; k < folded; ++k) {
            f.from[size_t(k)] = k;
            f.to[size_t(k)] = k + 1;
        }
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t u = chars[i].unicode();
        if (u < 0x100 && latin[u].length != LatinFold::Other) {
            const LatinFold& l = latin[u];
            if (f.oneToOne && l.length == 1) {
                f.cps.push_back(l.cps[0]);
                ++i;
                continue;
            }
            // A fold of any length but one ends the simple numbering. "aß" gives the code points
            // a, s, s with from 0, 1, 1 and to 1, 2, 2.
            if (f.oneToOne)
                leaveOneToOne();
            for (int k = 0; k < l.length; ++k) {
                f.cps.push_back(l.cps[k]);
                f.from.push_back(int(i));
                f.to.push_back(int(i + 1));
            }
            ++i;
            continue;
        }
        if (f.oneToOne)
            leaveOneToOne();
        char32_t cp = u;
        qsizetype len = 1;
        if (chars[i].isHighSurrogate() && i + 1 < n && chars[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            len = 2;
        }
        const std::string& folded = VTextFold::foldCodePoint(cp);
        for (size_t p = 0; p < folded.size();) {
            f.cps.push_back(VTextFold::decode(folded, p));
            f.from.push_back(int(i));
            f.to.push_back(int(i + len));
        }
        i += len;
    }
}

ResultHighlight::ResultHighlight(const QString& term, int kind, const QString& pattern)
    : kind_(kind == 2 || kind == 3 ? kind : 0)
{
    if (kind_ == 3) {
        contain_ = std::make_unique<RegEx>(RegEx::Mode::UTF8);
        contain_->SearchPattern = pattern;
    } else {
        Folded f;
        foldText(term, f);
        term_ = std::move(f.cps);
    }
}

ResultHighlight::~ResultHighlight() = default;

void ResultHighlight::find(const QString& text, std::vector<Stretch>& out)
{
    out.clear();
    if (contain_) {
        // The expression works on UTF-8: its byte offsets are taken back to text indices.
        const QByteArray utf8 = text.toUtf8();
        // One entry per byte and one more, so that a match ending at the end of the text has an
        // index too. For "é x" the entries are 0, 0, 1, 2, 3.
        std::vector<int> index(size_t(utf8.size()) + 1, int(text.size()));
        {
            qsizetype b = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                int bytes = c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
                if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                    bytes = 4;
                for (int k = 0; k < bytes && b < utf8.size(); ++k)
                    index[size_t(b++)] = int(i);
                if (bytes == 4)
                    ++i;
            }
        }
        qsizetype start = 0;
        while (start <= utf8.size()) {
            const std::optional<RegExMatch> m = contain_->Search(utf8, start);
            if (!m)
                break;
            const qsizetype s = m->MatchStartB(), e = s + m->MatchLengthB();
            if (e > s)
                out.emplace_back(index[size_t(s)], index[size_t(e)]);
            // After an empty match the search must move on by a character, or it would find the
            // same place again.
            start = e > s ? e : contain_->nextCharacter(utf8, e);
            platform::yield();
        }
        return;
    }
    // An empty term would match at every position without moving at forward, and the loop would
    // not end.
    if (term_.empty())
        return;
    Folded& f = folded_;
    foldText(text, f);
    const size_t n = f.cps.size(), len = term_.size();
    size_t at = 0;
    while (at + len <= n) {
        const auto hit = std::search(f.cps.begin() + at, f.cps.end(), term_.begin(), term_.end());
        if (hit == f.cps.end())
            break;
        const size_t s = size_t(hit - f.cps.begin()), e = s + len;
        const bool startsWord = s == 0 || !VTextFold::isWordChar(f.cps[s - 1]);
        const bool endsWord = e == n || !VTextFold::isWordChar(f.cps[e]);
        if (startsWord && (kind_ == 0 || endsWord)) {
            // The mark covers whole characters: "gros" found in "groß" ends on the first s of the
            // folded ß, and to gives 4, the end of the ß.
            out.emplace_back(f.oneToOne ? int(s) : f.from[s], f.oneToOne ? int(e) : f.to[e - 1]);
            at = e;
            platform::yield();
        } else {
            // Going on at e could skip a valid hit that overlaps this one: "a a" in "ba a a" fails
            // at 1, inside a word, but counts at 3.
            at = s + 1;
        }
    }
}
