/*
 * Wraps the cipher's output in a percent escape and takes it off again. SafeEncode goes from text
 * to UTF-8, cipher, escape and Latin-1 text. SafeDecode runs these steps backwards and gives
 * nothing when a character lies above U+00FF or Decode yields no plain text.
 */
#include "SafeEncrypt.h"

#include "core/Globals.h"
#include "platform/Thread.h"

#include <vector>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The bytes of s after the last match.
QByteArray rest(const QByteArray& s, const std::vector<RegExMatch>& matches)
{
    // matches must not be empty; both callers return early when nothing matched.
    const RegExMatch& last = matches.back();
    return s.mid(last.MatchStartB() + last.MatchLengthB());
}

} // namespace

SafeEncrypt::SafeEncrypt()
{
    decRe.SearchPattern = QStringLiteral("([^%]*)%([0-9A-F]{2})");
    encRe.SearchPattern = QStringLiteral("([^\\x00-\\x1F\\x7F%]*)([\\x00-\\x1F\\x7F%])");
    // Upper-case hexadecimal digits only, as the encoder writes them.
    decRe.Options.CaseSensitive = true;
    encRe.Options.CaseSensitive = true;
}

QByteArray SafeEncrypt::escape(const QByteArray& cipher)
{
    std::vector<RegExMatch> matches;
    Globals::FindAllMatches(encRe, cipher, 0, matches);
    if (matches.empty())
        return cipher;
    QByteArray out;
    out.reserve(cipher.size() * 2);
    // Each match is a plain stretch and the one byte that ends it: for a, TAB, b the match is a
    // and TAB, written a%09, and rest adds the b.
    for (const RegExMatch& m : matches) {
        out += m.SubExpressionBytes(1);
        const auto byte = static_cast<unsigned char>(m.SubExpressionBytes(2).at(0));
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
        platform::yield();
    }
    return out + rest(cipher, matches);
}

QByteArray SafeEncrypt::unescape(const QByteArray& field)
{
    std::vector<RegExMatch> matches;
    Globals::FindAllMatches(decRe, field, 0, matches);
    if (matches.empty())
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (const RegExMatch& m : matches) {
        out += m.SubExpressionBytes(1);
        // Two hexadecimal digits give 0 to 255, which fits one byte: %0A becomes byte 10.
        out += static_cast<char>(m.SubExpressionBytes(2).toInt(nullptr, 16));
        platform::yield();
    }
    return out + rest(field, matches);
}

QString SafeEncrypt::SafeEncode(const QString& s)
{
    // Latin-1 turns each byte into the character of the same value, so toLatin1 in SafeDecode gets
    // the same bytes back.
    return QString::fromLatin1(escape(Encode(s.toUtf8())));
}

std::optional<QString> SafeEncrypt::SafeDecode(const QString& s)
{
    if (s.isEmpty())
        return QString();
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return std::nullopt; // never written by the encoder
    const std::optional<QByteArray> plain = Decode(unescape(s.toLatin1()));
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}
