// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace server {

// What one connection may cost the server: bytes, time and a share of the open files.
struct ConnectionLimits {
    qint64 maxRequestBytes = 16 * 1024; // request line, headers and body together
    int requestTimeoutMs = 10'000;      // from the first byte of a request to its last
    int idleTimeoutMs = 15'000;         // a connection with no request under way
    int maxPerAddress = 32;             // open connections from one peer address; 0: no cap
    int maxTotal = 1000;                // open connections in all
    QList<QHostAddress> exempt;         // peers only the total counts (our own load balancers)
};

// The HTTP layer keeps a whole request in memory before it hands it over and waits for it as long
// as the client likes, so this listener watches each connection from the outside: it answers a
// request that grows past the byte bound itself (414 while the request line is still open, 413
// after), answers 408 to a request that has not fully arrived in time, closes connections that stay
// idle, and closes at once a new connection beyond the per-address or total cap.
class GuardedTcpServer : public QTcpServer {
public:
    // A connection the server gave up on (`status` 408, 413 or 414), or a summary of connections
    // refused at the caps (`status` 503, `count` of them, `what` the cap).
    using Note = std::function<void(const QString& client, int status, const QString& what, int count)>;

    GuardedTcpServer(ConnectionLimits limits, Note note, QObject* parent = nullptr);

    // Called when a request has been parsed: the next bytes begin a new request. The connection
    // is not idle until answered() says every answer on it has been written.
    static void requestComplete(QTcpSocket* socket);
    static void answered(QTcpSocket* socket);
    // Whether the client asked to close after the answer in the only way that is not a header
    // (an HTTP/1.0 request line, whose connections end after one answer).
    static bool isHttp10(QTcpSocket* socket);
    // Ends the connection once what has been written is sent (or after a short grace).
    static void closeAfterWriting(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Counts {
        int total = 0;
        QHash<QHostAddress, int> perAddress;
    };
    class Socket;

    void guard(Socket* socket);
    void expire(Socket* socket);
    void refuse(const QHostAddress& peer, const QString& why);

    ConnectionLimits limits_;
    Note note_;
    // Shared with the sockets, which give their place back when they go, even after this server.
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
    // Refusals are summed per address and cap and logged once per window, not once per connection.
    QHash<QPair<QHostAddress, QString>, int> refused_;
    QTimer refusedReport_;
};

} // namespace server
