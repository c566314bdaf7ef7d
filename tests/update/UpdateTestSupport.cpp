/*
 * Lets the update tests run real checks over the loopback interface and records what they do to
 * the user. A ReplyServer gathers the bytes of each connection until the request's empty line,
 * then plays its script piece by piece from a timer, while runCheck starts a check and runs the
 * event loop until an outcome is recorded. UpdateAppTest wraps an App whose preferences, browser
 * and alerts are replaced for the length of one test. Everything happens in the one event loop, so
 * a server has to stay alive, and the loop has to run, until the outcome is in.
 */
#include "UpdateTestSupport.h"

#include "common/TestSupport.h"

#include <QTimer>

namespace updatetest {

ReplyServer::ReplyServer(Script s) : script(std::move(s))
{
    connect(&server_, &QTcpServer::newConnection, this, &ReplyServer::accept);
    // No port is given, so the system picks a free one; port() and hostAndPort() are meaningful
    // only after this call.
    server_.listen(QHostAddress::LocalHost);
}

ReplyServer::~ReplyServer() = default;

QString ReplyServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void ReplyServer::accept()
{
    // One newConnection signal can stand for several waiting connections, so the loop takes them
    // all.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        requests << QByteArray();
        // The handler keeps an index and not a reference, because a later connection can make the
        // list move its elements.
        const qsizetype index = requests.size() - 1;
        // Shared by all calls of this connection's handler, so that bytes arriving after the empty
        // line don't start the script a second time.
        auto started = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index, started] {
            // The request may come in parts, and its end can be split as well, so the search runs
            // over all the bytes gathered so far.
            requests[index] += socket->readAll();
            if (*started || !requests[index].contains("\r\n\r\n") || !script.answer)
                return;
            *started = true;
            writeNext(socket, 0);
        });
        // The signal comes whichever side ends the connection, so a script with closeAfter sets
        // the flag too.
        connect(socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
    }
}

void ReplyServer::writeNext(QTcpSocket* socket, int i)
{
    // The end is reached one delay after the last piece. With two pieces 5 ms apart, the writes
    // come at 0 and 5 ms and the close at 10 ms.
    if (i >= script.pieces.size()) {
        if (script.closeAfter)
            socket->disconnectFromHost();
        return;
    }
    socket->write(script.pieces.at(i));
    // Sends the piece now; otherwise it could wait in the buffer and go out together with the next
    // one.
    socket->flush();
    // The socket may be gone or closed by the check before the delay is over, so both are tested
    // before the next write.
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(script.pieceDelayMs, this, [this, alive, i] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            writeNext(alive, i + 1);
    });
}

QByteArray reply(const QByteArray& body, const QByteArray& status)
{
    // The length counts the bytes of the body alone, after the empty line. Tests that alter the
    // body afterwards depend on this being exact.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray versionFile(const QByteArray& lastVersion, const QByteArray& url, const QByteArray& title,
                       const QByteArray& text, const QByteArray& product, const QByteArray& localisation)
{
    return "<" + product + ">\n\t<" + localisation + ">\n\t\t<lastversion>" + lastVersion +
           "</lastversion>\n\t\t<downloadurl>" + url + "</downloadurl>\n\t\t<titletext>" + title +
           "</titletext>\n\t\t<infotext>" + text + "</infotext>\n\t</" + localisation + ">\n</" +
           product + ">\n";
}

RecordingCheck::RecordingCheck()
{
    // Matches the defaults of versionFile: the tag is the same, English is found there as english,
    // and version 510 makes the default texts about 511 an update.
    productName = QStringLiteral("English-Spanish Dictionary");
    productVersion = QStringLiteral("510");
    productLocalization = QStringLiteral("English");
    productTag = QStringLiteral("esdictionary");
}

std::shared_ptr<RecordingCheck> runCheck(const QString& host, int port, int timeoutMs,
                                         std::shared_ptr<RecordingCheck> check, int settleMs)
{
    if (!check)
        check = std::make_shared<RecordingCheck>();
    check->siteHost = host;
    check->sitePort = port;
    check->siteTimeout = timeoutMs;
    // A check can be used for several runs, so only outcomes beyond this count belong to the
    // present one.
    const qsizetype before = check->outcomes.size();
    check->CallCheckForUpdate();
    // The limit grows with the time-out: 300 ms gives 20000 + 1200 = 21200 ms, which leaves room
    // for a slow name lookup.
    testsupport::runUntil([&] { return check->outcomes.size() > before; }, 20000 + 4 * timeoutMs);
    // With the default the wait is 350 ms for a time-out of 300, long enough for a time-out left
    // running to report. A second outcome ends the wait early and stays in the list for the caller
    // to see.
    testsupport::runUntil([&] { return check->outcomes.size() > before + 1; },
                          settleMs < 0 ? timeoutMs + 50 : settleMs);
    return check;
}

} // namespace updatetest

#include "core/QuorvelPrefs.h"
#include "platform/Browser.h"
#include "platform/Date.h"
#include "platform/FolderItem.h"
#include "platform/Seams.h"
#include "update/VersionCheckStarter.h"

namespace updatetest {

void UpdateAppTest::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    app = std::make_unique<App>();
    // The preferences live in the temporary folder, so the tests neither read nor change those of
    // the user.
    app->prefsPtr = std::make_unique<QuorvelPrefs>(FolderItem(folder.filePath("Preferences")),
                                                    QStringLiteral("684"));
    VersionCheckStarter::install(*app);
    app->bindMenuHandlers();
    // Returning true reports the address as opened without starting a browser. The hook holds a
    // pointer to this fixture, so TearDown has to remove it.
    platform::setBrowserHook([this](const QUrl& url) {
        opened << url;
        return true;
    });
    platform::resetBeepCount();
}

void UpdateAppTest::TearDown()
{
    platform::setBrowserHook({});
    qunsetenv("QUORVEL_UPDATE_HOST");
    // The App goes first and the deferred deletes are delivered after it, so that windows it
    // leaves behind don't live on into the next test.
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<double> UpdateAppTest::lastCheck() const
{
    // The type is tested first, so a missing key or a value of another type gives none, and the
    // pointer below is used only for a date.
    if (app->prefs()->getVariantValue(QStringLiteral("LastUpdateCheck")).type() != PrefsValue::Type::Date)
        return std::nullopt;
    return app->prefs()->getDateValue(QStringLiteral("LastUpdateCheck"))->totalSeconds();
}

void UpdateAppTest::setLastCheck(double totalSeconds)
{
    // Stored as a Date and not as a number, since lastCheck accepts no other type.
    app->prefs()->setValue(QStringLiteral("LastUpdateCheck"),
                           std::make_shared<Date>(Date::fromTotalSeconds(totalSeconds)));
}

QStringList UpdateAppTest::alerts() const
{
    QStringList shown;
    for (const auto& r : dialogs.requests)
        shown << r.message + QStringLiteral(" | ") + r.informative;
    return shown;
}

} // namespace updatetest
