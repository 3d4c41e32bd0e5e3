#pragma once

#include "server/GuardedTcpServer.h"
#include "server/RateLimiter.h"
#include "server/ScoreStore.h"
#include "server/UploadRequest.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QList>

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
// for load balancers. One event loop; each request is at most a few short SQL statements.
class GameServer : public QAbstractHttpServer {
public:
    GameServer(ScoreStore& store, Settings settings, QObject* parent = nullptr);

    // Port 0 picks a free one; the chosen port is returned (0 on failure).
    quint16 listenOn(const QHostAddress& address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
    };
    Reply route(const QHttpServerRequest& request);
    Reply upload(const QByteArray& rawQuery);
    Reply board(const QByteArray& rawQuery);
    QString clientOf(const QHttpServerRequest& request) const;

    struct CachedPage {
        QByteArray body;
        qint64 expiresMs = 0;
    };
    // Rendered board pages by (page, level). An improved upload here clears it; uploads through other
    // instances show after at most boardCacheMs.
    QHash<QPair<int, int>, CachedPage> boardCache_;

    ScoreStore& store_;
    Settings settings_;
    RateLimiter limiter_;
};

// One line per request on standard output; `path` is percent-encoded, so it cannot break the line.
void logRequest(const QString& client, QByteArrayView method, QByteArrayView path, int status, qint64 bytes,
                qint64 micros);

} // namespace server
