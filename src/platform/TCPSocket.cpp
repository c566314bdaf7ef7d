/*
 * Turns the signals of a QTcpSocket into handler calls made in a later event-loop pass. Each
 * signal posts its event with the current generation_, and Connect, Close and the destructor raise
 * that number, so events from an earlier connection are dropped on arrival. Reads and writes go
 * straight to the Qt socket.
 */
#include "TCPSocket.h"

#include <QTcpSocket>

namespace {

// Bytes held between two reads; a peer that sends faster waits for the reader.
const qint64 ReadBufferSize = 64 * 1024;

} // namespace

TCPSocket::TCPSocket(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    socket_->setReadBufferSize(ReadBufferSize);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        // Set at once, not in the posted event, so that an error arriving before Connected is
        // delivered still counts as after the connection.
        wasConnected_ = true;
        post([this] { Connected(); });
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        post([this] {
            // Several arrivals read at once leave nothing for the later events.
            if (socket_->bytesAvailable() > 0)
                DataAvailable();
        });
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        const int code = errorCode(e, wasConnected_);
        post([this, code] {
            // Stored on delivery, so LastErrorCode changes together with the Error event.
            lastError_ = code;
            Error();
        });
    });
}

TCPSocket::~TCPSocket()
{
    ++generation_;
    socket_->abort();
}

template <class F> void TCPSocket::post(F event)
{
    const unsigned generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, event] {
            if (generation == generation_)
                event();
        },
        Qt::QueuedConnection);
}

void TCPSocket::Connect()
{
    ++generation_;
    socket_->abort();
    lastError_ = NoError;
    wasConnected_ = false;
    socket_->connectToHost(Address, quint16(Port));
}

void TCPSocket::Write(const QByteArray& bytes)
{
    socket_->write(bytes);
}

QByteArray TCPSocket::ReadAll()
{
    return socket_->readAll();
}

qint64 TCPSocket::BytesAvailable() const
{
    return socket_->bytesAvailable();
}

void TCPSocket::Close()
{
    ++generation_;
    socket_->abort();
}

bool TCPSocket::IsConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// The default case depends on the moment: a timeout gives 101 before the connection was made and
// 104 after it.
int TCPSocket::errorCode(QAbstractSocket::SocketError error, bool wasConnected)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return NameResolutionError;
    case QAbstractSocket::RemoteHostClosedError:
        return LostConnection;
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::SocketResourceError:
        return NetworkUnavailableError;
    default:
        return wasConnected ? ConnectionDropped : OpenError;
    }
}
