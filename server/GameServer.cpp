// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/GameServer.h"

#include "online/Protocol.h"
#include "server/GuardedTcpServer.h"
#include "server/LogWriter.h"
#include "server/Pages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>

#include <cstdio>

namespace server {
namespace {

// Any method not listed is logged as "OTHER".
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

} // namespace

// The line reads: UTC time with milliseconds, client, method, the path cut to its first 200 bytes,
// status, the byte count with "B", and the time in milliseconds to two places, so 1534 micros
// gives "1.53ms".
void logRequest(const QString& client, QByteArrayView method, QByteArrayView path, int status, qint64 bytes,
                qint64 micros) {
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + ' ' +
                            client.toLatin1() + ' ' + method.toByteArray() + ' ' +
                            path.first(std::min<qsizetype>(path.size(), 200)).toByteArray() + ' ' +
                            QByteArray::number(status) + ' ' + QByteArray::number(bytes) + "B " +
                            QByteArray::number(micros / 1000.0, 'f', 2) + "ms\n";
    writeLogLine(line);
}

// settings_ is declared before limiter_, so the limiter reads the already moved settings. The
// monotonic clock starts here, so rate limits and cache expiry count from construction.
GameServer::GameServer(StoreThread& store, Settings settings, QObject* parent)
    : QAbstractHttpServer(parent), store_(store), settings_(std::move(settings)),
      limiter_(settings_.rateLimitPerMinute) {
    monotonic_.start();
}

// Refused or timed-out connections are logged with method "-"; a 503 note carries the count, e.g.
// "(3 connections refused at the per-address cap)". On a failed listen the TCP server is deleted
// and 0 returned; bind() hands a listening one to the HTTP layer.
quint16 GameServer::listenOn(const QHostAddress& address, quint16 port) {
    ConnectionLimits limits = settings_.connections;
    // A balancer carries many players over its connections: only the total cap counts them.
    limits.exempt = settings_.trustedProxies;
    auto* tcp = new GuardedTcpServer(
        limits,
        [](const QString& client, int status, const QString& what, int count) {
            const QByteArray note = status == 503 ? "(" + QByteArray::number(count) +
                                                        " connections refused at the " + what.toLatin1() + ")"
                                                  : "(" + what.toLatin1() + ")";
            logRequest(client, "-", note, status, 0, 0);
        },
        this);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

QString GameServer::clientOf(const QHttpServerRequest& request) const {
    const QHostAddress peer = request.remoteAddress();
    if (!settings_.trustedProxies.contains(peer)) return peer.toString();
    // The proxy appends the address it saw; anything further left the client could have forged.
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("X-Forwarded-For", Qt::CaseInsensitive) == 0) {
            const QHostAddress client(QString::fromLatin1(value.split(',').last().trimmed()));
            if (!client.isNull()) return client.toString();
        }
    }
    return peer.toString();
}

bool GameServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Resets the guard's per-request state and stops its timer before the answer, which may wait
    // on the database.
    GuardedTcpServer::requestComplete(socket);
    // A request read behind one whose answer closes the connection is not answered.
    if (socket->state() != QAbstractSocket::ConnectedState) return true;
    auto owed = std::make_shared<Owed>();
    owed->clock.start();
    owed->client = clientOf(request);
    owed->method = methodName(request.method());
    owed->path = request.url().path(QUrl::FullyEncoded).toLatin1();
    owed->head = request.method() == QHttpServerRequest::Method::Head;
    // The connection closes after this answer on HTTP/1.0 or when any Connection token is "close",
    // as in "keep-alive, Close".
    owed->close = GuardedTcpServer::isHttp10(socket);
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("Connection", Qt::CaseInsensitive) != 0) continue;
        for (const QByteArray& token : value.split(','))
            owed->close |= token.trimmed().compare("close", Qt::CaseInsensitive) == 0;
    }
    // The destroyed hook is connected only when the socket has no queue yet, so each socket gets
    // one hook, which drops its queue.
    if (!owed_.contains(socket))
        connect(socket, &QObject::destroyed, this, [this, socket] { owed_.remove(socket); });
    owed_[socket].push_back(owed);

    const QPointer<GameServer> self(this);
    const QPointer<QTcpSocket> connection(socket);
    // A weak pointer keeps the answer from holding the record alive once flush has cleared the
    // queue or the socket is gone; a late answer then does nothing.
    const std::weak_ptr<Owed> slot = owed;
    const Answer answer = [self, connection, slot](Reply reply) {
        const std::shared_ptr<Owed> o = slot.lock();
        if (!self || !connection || !o) return; // the client has gone
        o->reply = std::move(reply);
        o->ready = true;
        self->flush(connection);
    };
    const auto method = request.method();
    // The rate limit is checked first, so a refused client gets 429 whatever its method.
    if (!limiter_.allow(owed->client, monotonic_.elapsed()))
        answer({429,
                pages::status(429, "请求过于频繁", "请稍等一分钟再试。"),
                "text/html; charset=utf-8",
                {{"Retry-After", "60"}}});
    else if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head)
        answer({405,
                pages::status(405, "不支持的请求方法", "本服务器只接受 GET 和 HEAD 请求。"),
                "text/html; charset=utf-8",
                {{"Allow", "GET, HEAD"}}});
    else
        route(request, answer);
    return true;
}

// Answers go out strictly in request order: the loop stops at the first one not ready. If a board
// page waits on the database and a health check behind it is ready, the health check waits. A
// closing answer drops everything queued after it.
void GameServer::flush(QTcpSocket* socket) {
    const auto it = owed_.find(socket);
    if (it == owed_.end()) return;
    std::deque<std::shared_ptr<Owed>>& queue = *it;
    while (!queue.empty() && queue.front()->ready) {
        const std::shared_ptr<Owed> o = queue.front();
        queue.pop_front();
        socket->write(serialize(o->reply, o->head, o->close));
        logRequest(o->client, o->method, o->path, o->reply.status, o->head ? 0 : o->reply.body.size(),
                   o->clock.nsecsElapsed() / 1000);
        if (o->close) {
            queue.clear();
            GuardedTcpServer::closeAfterWriting(socket);
            return;
        }
    }
    // Only with nothing left owed does the idle timer start again.
    if (queue.empty()) GuardedTcpServer::answered(socket);
}

void GameServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Not reached: handleRequest answers every request.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

namespace {

// Database failures answer 503 with Retry-After of 5 seconds.
GameServer::Reply unavailable(const char* text) {
    return {
        503, pages::status(503, "服务暂时不可用", text), "text/html; charset=utf-8", {{"Retry-After", "5"}}};
}

// The error is percent-encoded except for space, colon, comma and parentheses, so it cannot split
// the log line.
void logDatabase(const QString& error) {
    logRequest(QStringLiteral("-"), "-", "(database: " + error.toUtf8().toPercentEncoding(" :,()") + ")", 503,
               0, 0);
}

} // namespace

// Paths are compared in their fully encoded form; the home page is also served at /index.html.
void GameServer::route(const QHttpServerRequest& request, const Answer& answer) {
    const QUrl url = request.url();
    const QString path = url.path(QUrl::FullyEncoded);
    const QByteArray rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    using namespace online::protocol;
    if (path == QLatin1String(kUploadPath)) return upload(rawQuery, answer);
    if (path == QLatin1String(kBoardPath)) return board(rawQuery, answer);
    if (path == QLatin1String(kHomePath) || path == QLatin1String("/index.html"))
        return answer({200, pages::home()});
    if (path == QLatin1String(kHealthPath)) {
        // The state the store last saw, never a wait on the database.
        if (store_.answering()) return answer({200, "ok\n", "text/plain; charset=utf-8"});
        return answer({503, "database not answering\n", "text/plain; charset=utf-8", {{"Retry-After", "5"}}});
    }
    answer({404, pages::status(404, "页面不存在", "没有这个页面。")});
}

// A parse failure answers 400 at once. The store's callback may run after the server is gone:
// `self` is checked only for clearing the cache, while answer checks for itself. An improved score
// clears every cached page.
void GameServer::upload(const QByteArray& rawQuery, const Answer& answer) {
    auto parsed = parseUpload(rawQuery, settings_.rules);
    if (const auto* error = std::get_if<FieldError>(&parsed)) return answer({400, pages::badRequest(*error)});
    const Upload up = std::get<Upload>(parsed);
    const QPointer<GameServer> self(this);
    store_.submit(up, [self, answer, up](std::optional<UploadOutcome> outcome, const QString& error) {
        if (!outcome) {
            logDatabase(error);
            return answer(unavailable("成绩没有保存，请稍后再试。"));
        }
        if (outcome->improved && self) self->boardCache_.clear();
        answer({200, pages::uploadResult(up, *outcome)});
    });
}

// A cached page is served only while its expiry is later than now on the monotonic clock; a hit
// never reaches the store.
void GameServer::board(const QByteArray& rawQuery, const Answer& answer) {
    const auto request = parseBoardRequest(rawQuery);
    if (const auto* error = std::get_if<FieldError>(&request)) return answer({400, pages::badBoardRequest(*error)});
    const int pageNumber = std::get<BoardRequest>(request).page;
    const int level = std::get<BoardRequest>(request).level;
    const auto cached = boardCache_.constFind({pageNumber, level});
    if (cached != boardCache_.cend() && cached->expiresMs > monotonic_.elapsed())
        return answer({200, cached->body});
    const QPointer<GameServer> self(this);
    store_.page(
        pageNumber, level, settings_.rowsPerPage,
        [self, answer, pageNumber, level](std::optional<BoardPage> page, const QString& error) {
            if (!page) {
                logDatabase(error);
                return answer(unavailable("请稍后再试。"));
            }
            QByteArray body = pages::board(*page, pageNumber, level);
            // With boardCacheMs 0 nothing is stored. At 512 entries the whole cache is dropped.
            // Stored at 5000 ms with boardCacheMs 1000, a page expires at 6000 and is served while
            // the clock reads less.
            if (self && self->settings_.boardCacheMs > 0) {
                auto& cache = self->boardCache_;
                if (cache.size() >= 512)
                    cache.clear(); // deep pages are rarely read twice: keep the cache small, not clever
                cache.insert({pageNumber, level},
                             {body, self->monotonic_.elapsed() + self->settings_.boardCacheMs});
            }
            answer({200, body});
        });
}

} // namespace server
