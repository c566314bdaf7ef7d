#pragma once
// An asynchronous TCP client socket on the event loop (over QTcpSocket).
//
// Set Address (a host name or an IP address; an IPv6 address without brackets) and Port, then
// Connect: it returns at once, and the outcome arrives later as an event. The events are
// virtual handlers that a subclass overrides: Connected, DataAvailable (bytes wait to be read)
// and Error (LastErrorCode says which). Every event comes from the event loop, never from
// inside a call of this class, and none comes after Close.
//
// Error codes (LastErrorCode), from Qt's socket errors:
//   100  the network layer cannot be used (no sockets of the kind, out of resources)
//   101  opening the connection failed (refused, no route, no answer, no access, a proxy's
//        failure, anything else before the connection was made)
//   102  the peer has closed the connection (also when it reset it)
//   103  the host name was not found
//   104  the connection was dropped (any other failure once it was made)

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class TCPSocket : public QObject {
    Q_OBJECT
public:
    enum : int {
        NoError = 0,
        NetworkUnavailableError = 100,
        OpenError = 101,
        LostConnection = 102,
        NameResolutionError = 103,
        ConnectionDropped = 104,
    };

    explicit TCPSocket(QObject* parent = nullptr);
    ~TCPSocket() override;

    QString Address;
    int Port = 0;

    // Starts connecting to Address and Port (closing a connection that is open first).
    void Connect();
    // Queues bytes for sending.
    void Write(const QByteArray& bytes);
    // Takes every byte received and not read yet.
    QByteArray ReadAll();
    qint64 BytesAvailable() const;
    // Closes the connection at once; no event follows.
    void Close();
    bool IsConnected() const;
    int LastErrorCode() const { return lastError_; }

    // The code of a Qt socket error, before or after the connection was made.
    static int errorCode(QAbstractSocket::SocketError error, bool wasConnected);

protected:
    virtual void Connected() {}
    virtual void DataAvailable() {}
    virtual void Error() {}

private:
    // Posts an event to this socket's next event-loop pass, unless Close comes first.
    template <class F> void post(F event);

    QTcpSocket* socket_;
    int lastError_ = NoError;
    bool wasConnected_ = false;
    unsigned generation_ = 0; // each Close or Connect drops the events posted before it
};
