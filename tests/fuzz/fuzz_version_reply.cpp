// The update check's handling of any reply, fed to its connection as arrivals without a socket.
// The input's first byte seeds where the reply is cut into pieces, its second whether a filler
// follows the reply until past the largest reply; the rest is the reply. Oracles: the check
// reports at most once, and only "current", "newer", or 1 (missing, broken or too large);
// "newer" and "current" agree with the version order, and a failure leaves the answer fields as
// they were; the reply never grows past the largest reply without the check ending with 1, nor
// at all once it has ended; and the reply cut into pieces anywhere (bytes one by one, pieces of
// any length) ends with the same outcome, the same answer and at the same byte as the bytes up
// to that end in one piece.
#include "FuzzSupport.h"

#include "update/CheckSocket.h"
#include "update/VersionCheckClass.h"

#include <QList>
#include <optional>

namespace {

constexpr int Available = 99999; // the outcome UpdateAvailable
const QString Installed = QStringLiteral("510");
const QString Untouched = QStringLiteral("\x01untouched");

struct Outcome {
    std::optional<int> code; // none: the check still waits (it would end in its time-out)
    qsizetype at = 0;        // the bytes taken when it reported
    QString fields[4];

    bool operator==(const Outcome&) const = default;
};

// Feeds the pieces one by one to a fresh check's connection, and on after its report.
Outcome run(const QList<QByteArray>& pieces)
{
    VersionCheckClass check;
    check.productName = QStringLiteral("English-Spanish Dictionary");
    check.productVersion = Installed;
    check.productLocalization = QStringLiteral("English");
    check.productTag = QStringLiteral("esdictionary");
    check.updateVersion = check.updateURL = check.updateTitle = check.updateText = Untouched;

    Outcome outcome;
    qsizetype taken = 0;
    int reports = 0;
    auto report = [&](int code) {
        ++reports;
        fuzz::check(reports == 1, "the check reported more than once");
        outcome.code = code;
        outcome.at = taken;
    };
    check.onUpdateAvailable = [&] { report(Available); };
    check.onError = [&](int code) { report(code); };

    CheckSocket connection(&check, CheckSocket::Unconnected{});
    for (const QByteArray& piece : pieces) {
        const qsizetype held = connection.DataBuffer.size();
        taken += piece.size();
        connection.Received(piece);
        if (connection.DataBuffer.size() > VersionCheckClass::MaxReplySize)
            fuzz::check(outcome.code == 1, "the reply grew past the largest reply and the check went on");
        if (outcome.code && outcome.at < taken)
            fuzz::check(connection.DataBuffer.size() == held, "the reply grew after the check had ended");
    }

    if (outcome.code) {
        const int code = *outcome.code;
        fuzz::check(code == Available || code == 0 || code == 1, "the check reported an outcome it has not");
        if (code == 1) {
            fuzz::check(check.updateVersion == Untouched && check.updateURL == Untouched &&
                            check.updateTitle == Untouched && check.updateText == Untouched,
                        "a failed check changed the answer");
        } else {
            fuzz::check(VersionCheckClass::isNewer(check.updateVersion, Installed) == (code == Available),
                        "the outcome disagrees with the version order");
        }
    }
    outcome.fields[0] = check.updateVersion;
    outcome.fields[1] = check.updateURL;
    outcome.fields[2] = check.updateTitle;
    outcome.fields[3] = check.updateText;
    return outcome;
}

// The pieces agree with the same bytes in one piece, up to where they ended.
void agrees(const QByteArray& reply, const QList<QByteArray>& pieces, const Outcome& whole)
{
    const Outcome cut = run(pieces);
    if (!cut.code) {
        fuzz::check(!whole.code, "the reply in pieces never ended, in one piece it did");
        return;
    }
    const Outcome same = cut.at == reply.size() ? whole : run({reply.left(cut.at)});
    fuzz::check(same == cut, "the reply in pieces ended otherwise than the same bytes in one piece");
}

// A little generator of piece lengths, all from the seed.
quint32 next(quint32& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (fuzz::folder(), true);
    (void)ready;
    if (size < 2)
        return 0;
    const quint8 seed = data[0];
    // The filler costs a megabyte a run: one input in sixteen.
    const bool fill = (data[1] & 0x0F) == 0x0F;
    QByteArray reply = fuzz::bytes(data + 2, size - 2);
    if (fill && !reply.isEmpty() && reply.size() <= VersionCheckClass::MaxReplySize) {
        // Past the largest reply: the input's last byte over and over (a body that never ends,
        // or a header block that never does).
        reply += QByteArray(VersionCheckClass::MaxReplySize + 1 - reply.size() + seed, reply.back());
    }

    const Outcome whole = run({reply});

    // Pieces of random length, from 1 to a bound that the seed also picks (1 to 128 bytes, or
    // 1 KB to 32 KB past the largest reply); views of reply, which outlives them.
    QList<QByteArray> pieces;
    quint32 state = 0x9E3779B9u ^ (quint32(seed) * 0x01000193u);
    const quint32 longest = 1u << (fill ? 10 + seed % 6 : seed % 8);
    for (qsizetype at = 0; at < reply.size();) {
        const qsizetype n = qMin<qsizetype>(reply.size() - at, 1 + next(state) % longest);
        pieces << QByteArray::fromRawData(reply.constData() + at, n);
        at += n;
    }
    agrees(reply, pieces, whole);

    if (!fill) {
        QList<QByteArray> bytes;
        for (qsizetype at = 0; at < reply.size(); ++at)
            bytes << QByteArray::fromRawData(reply.constData() + at, 1);
        agrees(reply, bytes, whole);
    }
    return 0;
}
