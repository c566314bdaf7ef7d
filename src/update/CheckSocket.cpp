#include "CheckSocket.h"

#include "platform/Encodings.h"
#include "update/TimerOut.h"
#include "update/VersionCheckClass.h"

#include <QStringDecoder>
#include <limits>

namespace {

const QByteArray LengthName = QByteArrayLiteral("Content-Length: ");
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The first place of needle (in lower case) in text at or after from, without regard to the case
// of ASCII letters; -1 when absent.
qsizetype findNoCase(const QByteArray& text, const QByteArray& needle, qsizetype from)
{
    const qsizetype n = needle.size();
    for (qsizetype i = qMax<qsizetype>(from, 0); i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && lower(text.at(i + k)) == needle.at(k))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

// The decimal number at the start of text (after blanks): a fraction is cut off, a text that is
// no number gives 0, a number too large for the reply gives more than the largest reply.
qint64 leadingNumber(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+'))
        negative = text.at(i++) == '-';
    const qint64 cap = qint64(VersionCheckClass::MaxReplySize) + 1;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i)
        value = qMin(cap, value * 10 + (text.at(i) - '0'));
    return negative ? -value : value;
}

// Bytes from the network as text: UTF-8 when they are valid UTF-8, else Windows-1252, which
// maps every byte.
QString textOf(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return platform::fromWindows1252(bytes);
}

} // namespace

CheckSocket::CheckSocket(VersionCheckClass* owner, Unconnected)
    : owner(owner), keepAlive_(owner->weak_from_this().lock())
{
}

CheckSocket::CheckSocket(VersionCheckClass* owner) : CheckSocket(owner, Unconnected{})
{
    QString host = owner->siteHost;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2); // an IPv6 address, as the "Host: " line writes it
    Address = host;
    Port = owner->sitePort;
    Connect();
    startTimeOut();
}

CheckSocket::~CheckSocket() = default;

void CheckSocket::startTimeOut()
{
    clearTimeOut();
    tc = new TimerOut(this);
    tc->setMode(Timer::ModeSingle);
}

void CheckSocket::clearTimeOut()
{
    if (tc) {
        // The time-out may be the one whose Action runs now: it goes once that has returned.
        tc->setMode(Timer::ModeOff);
        tc->deleteLater();
        tc = nullptr;
    }
}

void CheckSocket::abandon()
{
    ended_ = true;
    Close();
    clearTimeOut();
    owner = nullptr;
    keepAlive_.reset();
}

void CheckSocket::end(int code)
{
    if (ended_)
        return;
    ended_ = true;
    Close();
    clearTimeOut();
    // The check may be released by its report or right after it; this connection only goes
    // later (deleteLater), so nothing here is touched once the report has returned.
    std::shared_ptr<VersionCheckClass> keep = std::move(keepAlive_);
    VersionCheckClass* check = owner;
    if (!check)
        return;
    if (code == None)
        check->UpdateAvailable();
    else
        check->Error(code);
}

void CheckSocket::Connected()
{
    if (ended_)
        return;
    ConnectSucceded = true;
    clearTimeOut();
    DataBuffer.clear();
    const QString lines[] = {
        QStringLiteral("GET /") + owner->siteAddress + QStringLiteral(" HTTP/1.1"),
        QStringLiteral("Host: ") + owner->siteHost,
        QStringLiteral("User-Agent: ") + owner->productName + QLatin1Char('/') + owner->productVersion +
            QStringLiteral(" (") + owner->productLocalization + QLatin1Char(')'),
        QString(),
    };
    for (const QString& line : lines)
        Write(line.toUtf8() + LineEnd);
    startTimeOut();
}

void CheckSocket::DataAvailable()
{
    if (ended_)
        return;
    startTimeOut(); // every arrival starts the wait afresh
    Received(ReadAll());
}

void CheckSocket::Received(const QByteArray& bytes)
{
    if (ended_)
        return;
    const qsizetype before = DataBuffer.size();
    DataBuffer += bytes;
    if (DataBuffer.size() > VersionCheckClass::MaxReplySize) {
        // Larger than any version file; the header block may not even have ended.
        end(1);
        return;
    }
    if (!gotLen) {
        if (lengthTagAt_ < 0) {
            lengthTagAt_ = findNoCase(DataBuffer, LengthName.toLower(), lengthSearched_);
            lengthSearched_ = qMax<qsizetype>(0, DataBuffer.size() - LengthName.size() + 1);
        }
        if (lengthTagAt_ < 0)
            return;
        const qsizetype numberAt = lengthTagAt_ + LengthName.size();
        const qsizetype cr = DataBuffer.indexOf('\r', qMax(numberAt, before));
        if (cr < 0)
            return;
        streamLen = leadingNumber(DataBuffer.mid(numberAt, cr - numberAt));
        gotLen = true;
    }
    CheckFinish();
}

void CheckSocket::CheckFinish()
{
    if (ended_)
        return;
    // The first LF followed by CR: the middle of the CR LF CR LF that ends the header block.
    qsizetype lf = -1;
    for (qsizetype i = qMax<qsizetype>(0, headerEndSearched_); i + 1 < DataBuffer.size(); ++i) {
        if (DataBuffer.at(i) == '\n' && DataBuffer.at(i + 1) == '\r') {
            lf = i;
            break;
        }
    }
    if (lf < 0) {
        headerEndSearched_ = qMax<qsizetype>(0, DataBuffer.size() - 1);
        return;
    }
    headerEndSearched_ = lf;
    const qsizetype bodyAt = lf + 3;
    if (bodyAt + streamLen > VersionCheckClass::MaxReplySize) {
        end(1); // the announced body would make the reply larger than any version file
        return;
    }
    if (bodyAt >= DataBuffer.size() || DataBuffer.size() - bodyAt != streamLen)
        return;
    // Complete.
    Close();
    clearTimeOut();
    if (!ParseResult(DataBuffer)) {
        end(1);
        return;
    }
    end(VersionCheckClass::isNewer(owner->updateVersion, owner->productVersion) ? int(None) : 0);
}

bool CheckSocket::ParseResult(const QByteArray& reply)
{
    const QByteArray product = owner->productTag.toLower().toUtf8();
    const QByteArray local = owner->productLocalization.toLower().toUtf8();
    auto open = [](const QByteArray& name) { return '<' + name + '>'; };
    auto close = [](const QByteArray& name) { return "</" + name + '>'; };

    const qsizetype p = findNoCase(reply, open(product), 0);
    const qsizetype q = findNoCase(reply, close(product), 0);
    if (p < 0 || q < 0)
        return false;
    const qsizetype from = p + open(product).size();
    const qsizetype o = findNoCase(reply, open(local), from);
    const qsizetype c = findNoCase(reply, close(local), from);
    if (o < 0 || c < 0 || o > q || c > q)
        return false;

    static const QByteArray fields[] = {"lastversion", "downloadurl", "titletext", "infotext"};
    QString values[4];
    const qsizetype inside = o + open(local).size();
    for (int i = 0; i < 4; ++i) {
        const qsizetype start = findNoCase(reply, open(fields[i]), inside);
        const qsizetype stop = findNoCase(reply, close(fields[i]), inside);
        if (start < 0 || stop < 0 || start > c || stop > c)
            return false;
        const qsizetype valueAt = start + open(fields[i]).size();
        if (stop < valueAt)
            return false; // the closing tag stands before the opening one
        QByteArray value = reply.mid(valueAt, stop - valueAt);
        value.replace('\t', QByteArray());
        values[i] = textOf(value);
    }
    owner->updateVersion = values[0];
    owner->updateURL = values[1];
    owner->updateTitle = values[2];
    owner->updateText = values[3];
    return true;
}

void CheckSocket::Error()
{
    if (ended_)
        return;
    const int e = LastErrorCode();
    if (e == LostConnection) {
        // A complete reply has been reported already; an incomplete one ends in the time-out.
        startTimeOut();
        return;
    }
    end(e);
}

void CheckSocket::timedOut(TimerOut* t)
{
    if (ended_ || t != tc)
        return;
    end(-1);
}
