#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace server {

// The HTTP layer keeps a whole request in memory before it hands it over, so this listener counts
// the bytes of each request as they arrive and answers a request that grows past the bound itself
// (414 while the request line is still open, 413 after), then closes the connection.
class GuardedTcpServer : public QTcpServer {
public:
    using Rejected = std::function<void(const QTcpSocket& socket, int status)>;

    GuardedTcpServer(qint64 maxRequestBytes, Rejected onRejected, QObject* parent = nullptr);

    // Called when a request has been parsed: the next bytes begin a new request.
    static void requestComplete(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void guard(QTcpSocket* socket);

    qint64 maxRequestBytes_;
    Rejected onRejected_;
};

} // namespace server
