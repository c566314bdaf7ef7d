#pragma once
// A real HTTP server on the loopback interface that scripts its replies, and checks that record
// their one outcome.
#include "update/VersionCheckClass.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace updatetest {

// What the server does once it has received a whole request (up to the empty line).
struct Script {
    QList<QByteArray> pieces; // written one by one, pieceDelayMs apart
    int pieceDelayMs = 10;
    bool closeAfter = false;  // the server closes the connection after the last piece
    bool answer = true;       // false: the server reads the request and never answers
};

class ReplyServer : public QObject {
    Q_OBJECT
public:
    explicit ReplyServer(Script script = {});
    ~ReplyServer() override;

    quint16 port() const { return server_.serverPort(); }
    QString hostAndPort() const;

    Script script;
    QList<QByteArray> requests; // each connection's bytes received, in order
    bool closed = false;        // the last connection's peer (the check) closed it

private:
    void accept();
    void writeNext(QTcpSocket* socket, int i);

    QTcpServer server_;
};

// An HTTP/1.1 reply with Content-Length.
QByteArray reply(const QByteArray& body, const QByteArray& status = "200 OK");
// A version file: one product, one localisation, the four fields.
QByteArray versionFile(const QByteArray& lastVersion, const QByteArray& url = "https://example.org/get",
                       const QByteArray& title = "Version 511", const QByteArray& text = "New words.",
                       const QByteArray& product = "esdictionary", const QByteArray& localisation = "english");

// A check that records its outcomes.
class RecordingCheck : public VersionCheckClass {
public:
    RecordingCheck();
    QList<int> outcomes; // UpdateAvailable is recorded as Available
    static constexpr int Available = 99999;

protected:
    void CallError(int code) override { outcomes << code; }
    void CallUpdateAvailable() override { outcomes << Available; }
};

// Runs a check against server (or with host and port given) with the time-out given, until its
// outcome arrives; then waits settleMs longer (by default a little more than the time-out) to
// see that no second one comes.
std::shared_ptr<RecordingCheck> runCheck(const QString& host, int port, int timeoutMs = 300,
                                         std::shared_ptr<RecordingCheck> check = {}, int settleMs = -1);

} // namespace updatetest

#include "platform/ScriptedDialogPresenter.h"
#include "shell/App.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace updatetest {

// An application object with a preferences store in a temporary folder, the update checker
// bound to it, alerts answered from a script and the browser replaced by a list.
class UpdateAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The total seconds of "LastUpdateCheck" (none: the key is missing).
    std::optional<double> lastCheck() const;
    void setLastCheck(double totalSeconds);
    // The alerts shown so far, as "message | informative".
    QStringList alerts() const;

    QTemporaryDir folder;
    platform::ScriptedDialogPresenter dialogs;
    std::unique_ptr<App> app;
    QList<QUrl> opened; // what the browser was asked to open
};

// Runs action once a modal window of class T is up (the one in front), from the event loop.
template <class T> void whenShown(std::function<void(T*)> action)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (T* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(w);
        }
    });
    poll->start();
}

} // namespace updatetest
