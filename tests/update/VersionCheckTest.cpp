// The version check over a real loopback connection: the request, the completeness of the
// reply whatever its pieces, the time-out, the socket's failures, the limits on the reply, the
// reading of the version file and the version order.
#include "UpdateTestSupport.h"
#include "common/TestSupport.h"
#include "platform/TCPSocket.h"
#include "update/CheckSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// A numeric address, so the checks against a local server need no name lookup.
const QString Local = QStringLiteral("127.0.0.1");
constexpr int Available = RecordingCheck::Available;

// Splits bytes into pieces of n.
QList<QByteArray> piecesOf(const QByteArray& bytes, int n)
{
    // The last piece takes what is left: 8 bytes in threes give 3, 3 and 2. n has to be above 0,
    // or the loop would not advance.
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < bytes.size(); i += n)
        pieces << bytes.mid(i, n);
    return pieces;
}

std::shared_ptr<RecordingCheck> checkAgainst(ReplyServer& server, int timeoutMs = 300,
                                             std::shared_ptr<RecordingCheck> check = {},
                                             int settleMs = -1)
{
    // The server is only borrowed, and the caller has to keep it until this returns.
    return runCheck(Local, server.port(), timeoutMs, std::move(check), settleMs);
}

TEST(VersionCheck, SendsTheRequestLinesAndNothingElse)
{
    // The file offers 510, the version RecordingCheck has itself, so the expected outcome is 0, up
    // to date.
    ReplyServer server({{reply(versionFile("510"))}});
    qputenv("QUORVEL_UPDATE_HOST", server.hostAndPort().toUtf8());
    auto check = std::make_shared<RecordingCheck>();
    check->siteTimeout = 300;
    check->CallCheckForUpdate(); // host and port from the setting, the default address
    ASSERT_TRUE(testsupport::runUntil([&] { return !check->outcomes.isEmpty(); }));
    // There is no fixture here to clean up, so the test removes the variable itself before later
    // ones can pick it up.
    qunsetenv("QUORVEL_UPDATE_HOST");
    EXPECT_EQ(check->outcomes, QList<int>{0});
    EXPECT_EQ(check->siteHost, "127.0.0.1");
    EXPECT_EQ(check->sitePort, server.port());
    EXPECT_EQ(check->siteAddress, "version_checking/versions.txt");
    ASSERT_EQ(server.requests.size(), 1);
    // Comparing the whole text means that an added header or a body would fail. Host carries no
    // port, although the server listens on one other than 80.
    EXPECT_EQ(server.requests.first(), "GET /version_checking/versions.txt HTTP/1.1\r\n"
                                       "Host: 127.0.0.1\r\n"
                                       "User-Agent: English-Spanish Dictionary/510 (English)\r\n"
                                       "\r\n");
    // The check closes the connection itself once the reply is complete.
    EXPECT_TRUE(testsupport::runUntil([&] { return server.closed; }));
}

TEST(VersionCheck, TheSettingsTakeTheirDefaults)
{
    struct Case {
        const char* setting;
        const char* host;
        int port;
    };
    // Port 0 means that none was given. A bracketed address keeps its brackets, one with several
    // colons and no brackets is not split, and a port that is no number or lies above 65535 is
    // dropped while the host is kept.
    const Case cases[] = {
        {"updates.quorvel.example", "updates.quorvel.example", 0},
        {"updates.quorvel.example:8080", "updates.quorvel.example", 8080},
        {" 127.0.0.1:81 ", "127.0.0.1", 81},
        {"[::1]:8081", "[::1]", 8081},
        {"::1", "::1", 0},
        {"host:notaport", "host", 0},
        {"host:70000", "host", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const auto server = VersionCheckClass::splitServer(QString::fromLatin1(c.setting));
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
    }

    // The port of the setting is the default; a port set by the starter stays; 80 without one.
    qputenv("QUORVEL_UPDATE_HOST", "nothing.invalid:8080");
    // The settings are filled in during the call, so they can be read at once. No outcome is
    // awaited, and the instances end with the test.
    RecordingCheck fromSetting;
    fromSetting.CallCheckForUpdate();
    EXPECT_EQ(fromSetting.siteHost, "nothing.invalid");
    EXPECT_EQ(fromSetting.sitePort, 8080);
    EXPECT_EQ(fromSetting.siteTimeout, 45000);
    RecordingCheck ownPort;
    // A port other than 0 set beforehand wins over the 8080 of the setting.
    ownPort.sitePort = 9090;
    ownPort.CallCheckForUpdate();
    EXPECT_EQ(ownPort.sitePort, 9090);
    qputenv("QUORVEL_UPDATE_HOST", "nothing.invalid");
    RecordingCheck plain;
    plain.CallCheckForUpdate();
    EXPECT_EQ(plain.sitePort, 80);
    qunsetenv("QUORVEL_UPDATE_HOST");
}

TEST(VersionCheck, TheShippedHostResolvesNowhere)
{
    // A fresh installation sends nothing until its maker sets the real host.
    QFile ini(QStringLiteral(QUORVEL_SOURCE_DIR "/src/resources/quorvel.ini"));
    // Read from the source tree, so the test looks at the file as it is shipped and not at a value
    // compiled into the program.
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QString host;
    for (const QByteArray& line : ini.readAll().split('\n'))
        if (line.startsWith("UpdateHost="))
            host = VersionCheckClass::splitServer(QString::fromUtf8(line.mid(11))).host;
    // Eleven characters were cut off, the length of "UpdateHost=". An empty result here means that
    // the key is missing or has no value.
    ASSERT_FALSE(host.isEmpty());
    // Both endings are reserved top-level names that can't be registered, so no one can come to
    // own the host.
    EXPECT_TRUE(host.endsWith(".invalid") || host.endsWith(".example")) << host.toStdString();
}

TEST(VersionCheck, TheReplyCountsWhenItsBodyIsExactlyItsLength)
{
    const QByteArray newer = reply(versionFile("511"));
    QByteArray lengthSplit = newer;
    // The splits below count from here. name + 9 cuts after "Content-L" and name + 17 after the
    // first digit of the length. The body has 211 bytes, so a check that read the number too early
    // would take it for 2.
    const qsizetype name = newer.indexOf("Content-Length: ");
    struct Case {
        const char* what;
        QList<QByteArray> pieces;
        int expected;
    };
    // The cases with -1 run into the time-out: without a length, with length 0, with 212 bytes for
    // 211 announced, or without CR LF line ends, the reply never counts as complete. The 404 is
    // complete and gives 1 instead. A length of 211.9 is read as 211.
    const Case cases[] = {
        {"one piece", {newer}, Available},
        {"pieces of 3 bytes", piecesOf(newer, 3), Available},
        {"the header's name split", {newer.left(name + 9), newer.mid(name + 9)}, Available},
        {"its number split", {newer.left(name + 17), newer.mid(name + 17)}, Available},
        {"the header block's end split", {newer.left(newer.indexOf("\r\n\r\n") + 3),
                                          newer.mid(newer.indexOf("\r\n\r\n") + 3)}, Available},
        {"lower-case header name", {QByteArray(newer).replace("Content-Length", "content-length")}, Available},
        {"no Content-Length",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + versionFile("511")}, -1},
        {"Content-Length 0", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, -1},
        {"more bytes than announced", {newer + "x"}, -1},
        {"bare LF line ends", {QByteArray(newer).replace("\r\n", "\n")}, -1},
        {"a 404 with a body", {reply("<html><body>Not Found</body></html>", "404 Not Found")}, 1},
        {"a fraction in the length", {QByteArray(newer).replace(
             "Content-Length: " + QByteArray::number(versionFile("511").size()),
             "Content-Length: " + QByteArray::number(versionFile("511").size()) + ".9")}, Available},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 3-byte case takes longer than the time-out allows in all: 277 bytes make 93 pieces,
        // so the last one leaves after 92 x 5 = 460 ms, against a time-out of 300. It passes only
        // because arriving data restarts the wait.
        ReplyServer server({c.pieces, 5});
        const auto check = checkAgainst(server);
        EXPECT_EQ(check->outcomes, QList<int>{c.expected});
        if (c.expected == Available) {
            EXPECT_EQ(check->updateVersion, "511");
            EXPECT_EQ(check->updateURL, "https://example.org/get");
            EXPECT_EQ(check->updateTitle, "Version 511");
            EXPECT_EQ(check->updateText, "New words.");
        }
    }
}

TEST(VersionCheck, ThePeerClosingRestartsTheWait)
{
    const QByteArray newer = reply(versionFile("511"));
    {
        SCOPED_TRACE("after a complete reply: the outcome stands");
        ReplyServer server({{newer}, 5, true});
        EXPECT_EQ(checkAgainst(server)->outcomes, QList<int>{Available});
    }
    {
        SCOPED_TRACE("before the body is complete: the time-out, counted from the close");
        // Ten bytes are held back, so 201 of the 211 announced arrive and then the server closes
        // the connection.
        ReplyServer server({{newer.left(newer.size() - 10)}, 5, true});
        auto check = std::make_shared<RecordingCheck>();
        check->siteHost = Local;
        check->sitePort = server.port();
        check->siteTimeout = 400;
        QElapsedTimer clock;
        check->CallCheckForUpdate();
        // Here it is the server's own close that sets the flag, and the time is measured from that
        // moment.
        ASSERT_TRUE(testsupport::runUntil([&] { return server.closed; }));
        clock.start();
        ASSERT_TRUE(testsupport::runUntil([&] { return !check->outcomes.isEmpty(); }));
        EXPECT_EQ(check->outcomes, QList<int>{-1});
        // The bound is lower than the time-out of 400 ms because the clock starts only when the
        // test notices the close, which may be a little after the check did.
        EXPECT_GE(clock.elapsed(), 300);
    }
}

TEST(VersionCheck, SocketFailuresAndTheTimeOut)
{
    {
        SCOPED_TRACE("a connection refused");
        QTcpServer closedPort;
        ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
        // Read while the server still listens; after close it would be 0.
        const quint16 port = closedPort.serverPort();
        closedPort.close();
        EXPECT_EQ(runCheck(Local, port)->outcomes, QList<int>{101});
    }
    {
        SCOPED_TRACE("a server that never answers");
        Script silent;
        silent.answer = false;
        ReplyServer server(silent);
        const auto check = checkAgainst(server);
        EXPECT_EQ(check->outcomes, QList<int>{-1});
        EXPECT_EQ(server.requests.size(), 1); // the request went out; no answer came
        // Tells this -1 apart from a failure to connect: the connection was made and only the
        // answer is missing.
        EXPECT_TRUE(check->s->ConnectSucceded);
    }
    {
        SCOPED_TRACE("a host that is not found: at once, and no time-out later");
        auto check = std::make_shared<RecordingCheck>();
        check->siteHost = QStringLiteral("nothing.invalid");
        check->sitePort = 80;
        // Longer than the 15 seconds the test waits, so the outcome below can't come from the
        // time-out.
        check->siteTimeout = 20000;
        QElapsedTimer clock;
        clock.start();
        check->CallCheckForUpdate();
        ASSERT_TRUE(testsupport::runUntil([&] { return !check->outcomes.isEmpty(); }, 15000));
        EXPECT_EQ(check->outcomes, QList<int>{103});
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_EQ(check->s->tc, nullptr);
        testsupport::runUntil([] { return false; }, 200);
        EXPECT_EQ(check->outcomes, QList<int>{103});
    }
}

TEST(VersionCheck, TheSocketErrorCodes)
{
    struct Case {
        QAbstractSocket::SocketError error;
        bool connected;
        int code;
    };
    // The state of the connection matters as well as the error: NetworkError gives 101 while
    // connecting and 104 once connected. Codes 101, 103 and 104 are the ones MenuVersionChecker
    // turns into texts about opening, finding the site and dropping.
    const Case cases[] = {
        {QAbstractSocket::HostNotFoundError, false, 103},
        {QAbstractSocket::ConnectionRefusedError, false, 101},
        {QAbstractSocket::NetworkError, false, 101},
        {QAbstractSocket::SocketTimeoutError, false, 101},
        {QAbstractSocket::RemoteHostClosedError, true, 102},
        {QAbstractSocket::NetworkError, true, 104},
        {QAbstractSocket::UnsupportedSocketOperationError, false, 100},
        {QAbstractSocket::SocketResourceError, false, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCPSocket::errorCode(c.error, c.connected), c.code) << int(c.error);
}

TEST(VersionCheck, AReplyLargerThanAnyVersionFileEndsTheCheck)
{
    const QByteArray filler(64 * 1024, 'x');
    struct Case {
        const char* what;
        QByteArray head;
    };
    // The three heads reach the limit by different ways: by a length that is too large, by a body
    // of unknown length, and by a header block that never ends, so that no length can be read at
    // all.
    const Case cases[] = {
        {"a body of 2 MB announced and sent",
         "HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n\r\n"},
        {"more than 1 MB that never announces its length", "HTTP/1.1 200 OK\r\n\r\n"},
        {"a header block without an end", "HTTP/1.1 200 OK\r\nX-Filler: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script script;
        script.pieces << c.head;
        for (int i = 0; i < 40; ++i)
            script.pieces << filler; // 2.5 MB in all
        // The pieces follow closely, and the time-out of 2000 ms is long beside them, so a stalled
        // wait can't be what ends the check.
        script.pieceDelayMs = 1;
        ReplyServer server(script);
        const auto check = checkAgainst(server, 2000, {}, 300);
        // Code 1 and not -1: the size ended the check, not the time-out.
        EXPECT_EQ(check->outcomes, QList<int>{1});
        // One more block may be in the buffer, because the size can only be judged after the bytes
        // have been taken in.
        EXPECT_LE(check->s->DataBuffer.size(), VersionCheckClass::MaxReplySize + 64 * 1024);
        EXPECT_FALSE(check->s->IsConnected());
        EXPECT_TRUE(testsupport::runUntil([&] { return server.closed; }));
    }
}

TEST(VersionCheck, TheVersionOrder)
{
    struct Case {
        const char* version;
        bool newer;
    };
    // Versions are ordered as text, character by character, not as numbers. "6" is newer than
    // "510" because 6 comes after 5, and "1000" is older because 1 comes before 5. Where one is
    // the beginning of the other the longer is newer, so "510a" is newer and "5" is not.
    const Case cases[] = {{"511", true}, {"6", true}, {"510a", true}, {"510", false},
                          {"5", false},  {"1000", false}, {"", false}, {"509", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(VersionCheckClass::isNewer(c.version, "510"), c.newer);
    }
    // Through the whole check: newer gives the update, the rest code 0.
    for (const char* version : {"511", "6", "510", "1000", ""}) {
        SCOPED_TRACE(version);
        ReplyServer server({{reply(versionFile(version))}});
        // Relies on isNewer, whose answers the table above has already settled, to say what the
        // whole check should report.
        const bool newer = VersionCheckClass::isNewer(version, "510");
        EXPECT_EQ(checkAgainst(server)->outcomes, QList<int>{newer ? Available : 0});
    }
}

TEST(VersionCheck, TheVersionFileIsReadAsItsElementsStand)
{
    const QByteArray ours = versionFile("511", "http://example.org/es", "Title", "Text");
    struct Case {
        const char* what;
        QByteArray body;
        int expected;
        const char* version; // the answer read, when the file counts
    };
    // The search narrows step by step: the product's element, the localisation inside it, then the
    // four fields inside that, in any order. A 999 from another product or language must not be
    // picked up, and a field that lies outside its element or whose tags are reversed makes the
    // whole file fail with 1.
    const Case cases[] = {
        {"another product's elements first",
         versionFile("999", "http://other", "Other", "Other", "itdictionary") + ours, Available, "511"},
        {"another localisation first inside ours",
         "<esdictionary><german><lastversion>999</lastversion><downloadurl>u</downloadurl>"
         "<titletext>t</titletext><infotext>i</infotext></german>"
         "<english><infotext>x</infotext><titletext>T</titletext><lastversion>512</lastversion>"
         "<downloadurl>u</downloadurl></english></esdictionary>",
         Available, "512"},
        {"tags in mixed case", QByteArray(ours).replace("lastversion", "LastVersion"), Available, "511"},
        {"no element of this localisation",
         "<esdictionary><german><lastversion>511</lastversion><downloadurl>u</downloadurl>"
         "<titletext>t</titletext><infotext>i</infotext></german></esdictionary>", 1, nullptr},
        {"the localisation after the product's closing tag",
         "<esdictionary></esdictionary>" + versionFile("511").mid(QByteArray("<esdictionary>\n").size()),
         1, nullptr},
        {"a field after the localisation's closing tag",
         "<esdictionary><english><lastversion>511</lastversion><downloadurl>u</downloadurl>"
         "<titletext>t</titletext></english><infotext>i</infotext></esdictionary>", 1, nullptr},
        {"a field's closing tag before its opening tag",
         "<esdictionary><english></lastversion>511<lastversion><downloadurl>u</downloadurl>"
         "<titletext>t</titletext><infotext>i</infotext></english></esdictionary>", 1, nullptr},
        {"no product element", versionFile("511", "u", "t", "i", "itdictionary"), 1, nullptr},
        {"an empty body that is no version file", "                ", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each check first reads a good file, so a failed one shows that nothing changed.
        auto check = std::make_shared<RecordingCheck>();
        {
            // Version 520 is newer than 510, so this run ends with Available and leaves known
            // values in the four fields.
            ReplyServer first({{reply(versionFile("520", "http://before", "Before", "Before"))}});
            // No settling time is needed, as the second run follows at once and the full list of
            // outcomes is compared after it.
            checkAgainst(first, 300, check, 0);
        }
        ReplyServer server({{reply(c.body)}});
        checkAgainst(server, 300, check);
        EXPECT_EQ(check->outcomes, (QList<int>{Available, c.expected}));
        if (c.version) {
            EXPECT_EQ(check->updateVersion, c.version);
        } else {
            // The fields change together or not at all. In the case with infotext outside the
            // localisation, the version 511 could be found, yet 520 stays.
            EXPECT_EQ(check->updateVersion, "520");
            EXPECT_EQ(check->updateURL, "http://before");
            EXPECT_EQ(check->updateTitle, "Before");
            EXPECT_EQ(check->updateText, "Before");
        }
    }
}

TEST(VersionCheck, TheFieldsKeepTheirLineEndsLoseTheirTabsAndDecodeSafely)
{
    struct Case {
        const char* what;
        QByteArray title;
        QByteArray text;
        QString shownTitle;
        QString shownText;
    };
    // Tabs go even between words, so the first title becomes "Newversion", while the line ends
    // stay as sent and are left for the dialog to unify. Bytes that are not valid UTF-8 are read
    // as Windows-1252: E9 is e with an acute accent, 80 is the euro sign, and 81, which has no
    // character there, is kept as U+0081.
    const Case cases[] = {
        {"tabs and line ends", "\tNew\tversion\t", "line 1\r\n\tline 2\rline 3\n",
         "Newversion", "line 1\r\nline 2\rline 3\n"},
        {"UTF-8", "Caf\xc3\xa9", "\xe2\x82\xac 5", QString::fromUtf8("Caf\xc3\xa9"),
         QString::fromUtf8("\xe2\x82\xac 5")},
        {"not UTF-8: Windows-1252", "Caf\xe9", "\x80 5\x81", QString::fromUtf8("Caf\xc3\xa9"),
         QString::fromUtf8("\xe2\x82\xac 5") + QChar(0x81)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyServer server({{reply(versionFile("511", "http://x.example/", c.title, c.text))}});
        const auto check = checkAgainst(server);
        EXPECT_EQ(check->outcomes, QList<int>{Available});
        EXPECT_EQ(check->updateTitle, c.shownTitle);
        EXPECT_EQ(check->updateText, c.shownText);
    }
}

TEST(VersionCheck, AnInstanceRunsAgainAndAPlainOneHasItsHandlers)
{
    // The owner of a plain instance (not made shared) handles the events itself.
    VersionCheckClass check;
    QList<int> outcomes;
    // A plain instance reports through these two functions, where RecordingCheck overrides the
    // methods.
    check.onError = [&](int code) { outcomes << code; };
    check.onUpdateAvailable = [&] { outcomes << Available; };
    check.productName = "English-Spanish Dictionary";
    check.productVersion = "510";
    check.productLocalization = "English";
    check.productTag = "esdictionary";
    check.siteHost = Local;
    check.siteTimeout = 300;
    for (const char* version : {"511", "510"}) {
        ReplyServer server({{reply(versionFile(version))}});
        // Each round has a new server with a port of its own, so the port is set again before the
        // same instance runs once more.
        check.sitePort = server.port();
        check.CallCheckForUpdate();
        // Counting after the call is enough because outcomes arrive from the event loop, which
        // runs only in runUntil.
        const qsizetype before = outcomes.size();
        ASSERT_TRUE(testsupport::runUntil([&] { return outcomes.size() > before; }));
    }
    EXPECT_EQ(outcomes, (QList<int>{Available, 0}));

    // An instance released while its check runs reports nothing.
    Script silent;
    silent.answer = false;
    ReplyServer server(silent);
    {
        VersionCheckClass gone;
        gone.onError = [&](int code) { outcomes << code; };
        gone.siteHost = Local;
        gone.sitePort = server.port();
        gone.siteTimeout = 100;
        gone.CallCheckForUpdate();
        // Waits for the request to arrive, so that the instance is destroyed in the middle of its
        // check and not before it has begun.
        testsupport::runUntil([&] { return !server.requests.isEmpty(); });
    }
    // Three times the time-out of 100 ms. A timer that outlived its instance would fire within
    // this wait and add a -1 to the list.
    testsupport::runUntil([] { return false; }, 300);
    EXPECT_EQ(outcomes, (QList<int>{Available, 0}));
}

} // namespace
