// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server/BoardRequest.h"
#include "server/GuardedTcpServer.h"
#include "server/HttpResponse.h"
#include "server/RateLimiter.h"
#include "server/StoreThread.h"
#include "server/UploadRequest.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

namespace server {

struct Settings {
    UploadRules rules;
    int rateLimitPerMinute = 120;       // per client address; 0 turns the limit off
    ConnectionLimits connections;       // its exempt list is filled from trustedProxies
    QList<QHostAddress> trustedProxies; // their X-Forwarded-For names the client
    int rowsPerPage = 50;
    int boardCacheMs = 1000; // how long a rendered board page may be served again; 0 = never
};

// Routes (online/Protocol.h): the home page, the score upload, the leaderboard, and a health check
// for load balancers. One event loop; the database is reached through the store's own thread, so a
// request waiting on it holds up no other. GET and HEAD; answers go out in the order of the
// requests on a connection, which closes after the answer when the client asks (Connection: close,
// HTTP/1.0).
class GameServer : public QAbstractHttpServer {
public:
    GameServer(StoreThread& store, Settings settings, QObject* parent = nullptr);
    using Reply = HttpResponse;

    // Port 0 picks a free one; the chosen port is returned (0 on failure).
    quint16 listenOn(const QHostAddress& address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    using Answer = std::function<void(Reply)>;
    void route(const QHttpServerRequest& request, const Answer& answer);
    void upload(const QByteArray& rawQuery, const Answer& answer);
    void board(const QByteArray& rawQuery, const Answer& answer);
    QString clientOf(const QHttpServerRequest& request) const;

    // An answer owed on a connection, in the order of its requests.
    struct Owed {
        bool ready = false;
        bool head = false;
        bool close = false;
        Reply reply;
        QString client;
        QByteArray method, path;
        QElapsedTimer clock;
    };
    void flush(QTcpSocket* socket);
    QHash<QTcpSocket*, std::deque<std::shared_ptr<Owed>>> owed_;

    struct CachedPage {
        QByteArray body;
        qint64 expiresMs = 0; // on the monotonic clock
    };
    // Rendered board pages by (page, level). An improved upload here clears it; uploads through other
    // instances show after at most boardCacheMs.
    QHash<QPair<int, int>, CachedPage> boardCache_;

    StoreThread& store_;
    Settings settings_;
    RateLimiter limiter_;
    QElapsedTimer monotonic_; // intervals (rate limit, page cache) never follow the wall clock's steps
};

// One line per request on standard output; `path` is percent-encoded, so it cannot break the line.
void logRequest(const QString& client, QByteArrayView method, QByteArrayView path, int status, qint64 bytes,
                qint64 micros);

} // namespace server
