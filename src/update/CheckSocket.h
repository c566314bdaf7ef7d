#pragma once
// The connection of one update check: connects, writes the GET request, collects the reply
// until it is complete, reads the version file out of it and reports the outcome to its check.
// Every wait is bounded by a TimerOut, started again at each step and at each arrival.
//
// The reply is complete when the bytes after its header block (which ends at the first LF CR
// pair, the middle of CR LF CR LF) are exactly as many as its "Content-Length: " says, at least
// one. The status line and the other header lines are not examined.

#include "platform/TCPSocket.h"

#include <QByteArray>
#include <memory>

class TimerOut;
class VersionCheckClass;

class CheckSocket : public TCPSocket {
    Q_OBJECT
public:
    // Starts connecting to the check's host and port.
    explicit CheckSocket(VersionCheckClass* owner);
    // Connects nowhere and starts no time-out: the reply comes only through Received.
    struct Unconnected {};
    CheckSocket(VersionCheckClass* owner, Unconnected);
    ~CheckSocket() override;

    bool ConnectSucceded = false;
    VersionCheckClass* owner;
    bool gotLen = false;
    TimerOut* tc = nullptr; // the time-out that runs, or none
    qint64 streamLen = 0;
    QByteArray DataBuffer; // the reply so far, as its bytes arrived

    // Takes bytes of the reply as they arrived: the bound on its size, its "Content-Length: ",
    // then the completeness test.
    void Received(const QByteArray& bytes);
    // The completeness test; a complete reply ends the check with its outcome.
    void CheckFinish();
    // Reads the version file out of reply into the check's answer fields; false (and nothing
    // changed) when an element is missing or out of place.
    bool ParseResult(const QByteArray& reply);

    // The end of the time-out t.
    void timedOut(TimerOut* t);
    // Ends the connection without an outcome (its check goes away or starts again).
    void abandon();

protected:
    void Error() override;
    void DataAvailable() override;
    void Connected() override;

private:
    // tc := a new time-out in single mode, or none; the one before is discarded.
    void startTimeOut();
    void clearTimeOut();
    // Closes the connection, discards the time-out and reports: UpdateAvailable when code is
    // None, else Error (code). The check may go away during the report.
    enum : int { None = -1000 };
    void end(int code);

    // While the check runs it holds itself through its connection, when it can.
    std::shared_ptr<VersionCheckClass> keepAlive_;
    bool ended_ = false;
    // Where the searches of the next arrival go on: everything before was searched already.
    qsizetype lengthTagAt_ = -1;  // the first "Content-Length: ", once found
    qsizetype lengthSearched_ = 0;
    qsizetype headerEndSearched_ = 0;
};
