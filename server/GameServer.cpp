#include "server/GameServer.h"

#include "online/Protocol.h"
#include "server/GuardedTcpServer.h"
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

QHttpServerResponder::StatusCode statusCode(int status) {
    return static_cast<QHttpServerResponder::StatusCode>(status);
}

} // namespace

void logRequest(const QString& client, QByteArrayView method, QByteArrayView path, int status, qint64 bytes,
                qint64 micros) {
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + ' ' +
                            client.toLatin1() + ' ' + method.toByteArray() + ' ' +
                            path.first(std::min<qsizetype>(path.size(), 200)).toByteArray() + ' ' +
                            QByteArray::number(status) + ' ' + QByteArray::number(bytes) + "B " +
                            QByteArray::number(micros / 1000.0, 'f', 2) + "ms\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

GameServer::GameServer(ScoreStore& store, Settings settings, QObject* parent)
    : QAbstractHttpServer(parent), store_(store), settings_(std::move(settings)),
      limiter_(settings_.rateLimitPerMinute) {}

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
    QElapsedTimer timer;
    timer.start();
    GuardedTcpServer::requestComplete(socket);
    const QString client = clientOf(request);

    Reply reply;
    if (!limiter_.allow(client, QDateTime::currentMSecsSinceEpoch())) {
        reply = {429, pages::status(429, "请求过于频繁", "请稍等一分钟再试。")};
    } else if (request.method() != QHttpServerRequest::Method::Get) {
        reply = {405, pages::status(405, "不支持的请求方法", "本服务器只接受 GET 请求。")};
    } else {
        reply = route(request);
    }

    auto responder = makeResponder(request, socket);
    if (reply.status == 429)
        responder.write(
            reply.body,
            {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}, {"Retry-After", "60"}},
            statusCode(reply.status));
    else if (reply.status == 405)
        responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Allow", "GET"}},
                        statusCode(reply.status));
    else
        responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}},
                        statusCode(reply.status));
    logRequest(client, methodName(request.method()), request.url().path(QUrl::FullyEncoded).toLatin1(),
               reply.status, reply.body.size(), timer.nsecsElapsed() / 1000);
    return true;
}

void GameServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Not reached: handleRequest answers every request.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

GameServer::Reply GameServer::route(const QHttpServerRequest& request) {
    const QUrl url = request.url();
    const QString path = url.path(QUrl::FullyEncoded);
    const QByteArray rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    using namespace online::protocol;
    if (path == QLatin1String(kUploadPath)) return upload(rawQuery);
    if (path == QLatin1String(kBoardPath)) return board(rawQuery);
    if (path == QLatin1String(kHomePath) || path == QLatin1String("/index.html")) return {200, pages::home()};
    if (path == QLatin1String(kHealthPath)) return {200, "ok\n", "text/plain; charset=utf-8"};
    return {404, pages::status(404, "页面不存在", "没有这个页面。")};
}

GameServer::Reply GameServer::upload(const QByteArray& rawQuery) {
    auto parsed = parseUpload(rawQuery, settings_.rules);
    if (const auto* error = std::get_if<FieldError>(&parsed)) return {400, pages::badRequest(*error)};
    const Upload& up = std::get<Upload>(parsed);
    const auto outcome = store_.submit(up);
    if (!outcome) {
        logRequest(QStringLiteral("-"), "-",
                   "(database: " + store_.lastError().toUtf8().toPercentEncoding(" :,()") + ")", 503, 0, 0);
        return {503, pages::status(503, "服务暂时不可用", "成绩没有保存，请稍后再试。")};
    }
    if (outcome->improved) boardCache_.clear();
    return {200, pages::uploadResult(up, *outcome)};
}

GameServer::Reply GameServer::board(const QByteArray& rawQuery) {
    using online::protocol::kLevelKey, online::protocol::kLevels, online::protocol::kPageKey,
        online::protocol::kPages;
    int pageNumber = 1;
    int level = 0;
    bool seenPage = false, seenLevel = false;
    const auto query = parseQuery(rawQuery);
    if (const auto* error = std::get_if<FieldError>(&query)) return {400, pages::badRequest(*error)};
    for (const auto& [key, value] : std::get<QList<QueryItem>>(query)) {
        const bool isPage = key == kPageKey;
        if (isPage || key == kLevelKey) {
            bool& seen = isPage ? seenPage : seenLevel;
            if (seen) return {400, pages::badRequest({key, QString::fromUtf8("参数重复")})};
            seen = true;
            const auto n = parseDecimal(value);
            if (isPage && (!n || !kPages.contains(*n)))
                return {
                    400,
                    pages::badRequest(
                        {key, QString::fromUtf8("页码应为%1到%2的整数").arg(kPages.min).arg(kPages.max)})};
            if (!isPage && (!n || !kLevels.contains(*n)))
                return {
                    400,
                    pages::badRequest(
                        {key, QString::fromUtf8("等级应为%1到%2的整数").arg(kLevels.min).arg(kLevels.max)})};
            (isPage ? pageNumber : level) = *n;
        }
        // Other parameters (a browser's cache breaker, say) change nothing on a read-only page.
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto cached = boardCache_.constFind({pageNumber, level});
    if (cached != boardCache_.cend() && cached->expiresMs > now) return {200, cached->body};
    const auto page = store_.page(pageNumber, level, settings_.rowsPerPage);
    if (!page) {
        logRequest(QStringLiteral("-"), "-",
                   "(database: " + store_.lastError().toUtf8().toPercentEncoding(" :,()") + ")", 503, 0, 0);
        return {503, pages::status(503, "服务暂时不可用", "请稍后再试。")};
    }
    QByteArray body = pages::board(*page, pageNumber, level);
    if (settings_.boardCacheMs > 0) {
        if (boardCache_.size() >= 512)
            boardCache_.clear(); // deep pages are rarely read twice: keep the cache small, not clever
        boardCache_.insert({pageNumber, level}, {body, now + settings_.boardCacheMs});
    }
    return {200, body};
}

} // namespace server
