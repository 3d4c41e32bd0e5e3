#include "server/GuardedTcpServer.h"

#include "server/Pages.h"

namespace server {
namespace {

class GuardedSocket : public QTcpSocket {
public:
    using QTcpSocket::QTcpSocket;
    qint64 requestBytes = 0;
    bool lineSeen = false;
    bool rejected = false;
};

} // namespace

GuardedTcpServer::GuardedTcpServer(qint64 maxRequestBytes, Rejected onRejected, QObject* parent)
    : QTcpServer(parent), maxRequestBytes_(maxRequestBytes), onRejected_(std::move(onRejected)) {}

void GuardedTcpServer::requestComplete(QTcpSocket* socket) {
    if (auto* s = dynamic_cast<GuardedSocket*>(socket)) {
        s->requestBytes = 0;
        s->lineSeen = false;
    }
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new GuardedSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP layer's own handler, so this runs first on every chunk.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { guard(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::guard(QTcpSocket* plain) {
    auto* socket = static_cast<GuardedSocket*>(plain);
    if (socket->rejected) {
        socket->readAll();
        return;
    }
    const qint64 available = socket->bytesAvailable();
    if (!socket->lineSeen)
        socket->lineSeen = socket->peek(std::min(available, maxRequestBytes_ + 1)).contains('\n');
    socket->requestBytes += available;
    if (socket->requestBytes <= maxRequestBytes_) return;

    socket->rejected = true;
    socket->readAll(); // the HTTP layer must not see any of it
    const int code = socket->lineSeen ? 413 : 414;
    const QByteArray body = socket->lineSeen
                                ? pages::status(413, "请求过大", "请求的大小超过了服务器的限制。")
                                : pages::status(414, "地址过长", "请求的地址超过了服务器的限制。");
    QByteArray head =
        socket->lineSeen ? "HTTP/1.1 413 Content Too Large\r\n" : "HTTP/1.1 414 URI Too Long\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    if (onRejected_) onRejected_(*socket, code);
    socket->disconnectFromHost();
}

} // namespace server
