// SPDX-License-Identifier: GPL-3.0-or-later
// sorvika-server: the game's score upload and leaderboard over HTTP.
#include "server/GameServer.h"
#include "server/LogWriter.h"
#include "server/OpenFiles.h"
#include "server/StoreThread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
extern "C" void onStopSignal(int) {
    stopRequested = 1;
}

bool parseListen(const QString& text, QHostAddress* address, quint16* port) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) return false;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535) return false;
    *address =
        host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    *port = quint16(p);
    return !address->isNull();
}

// Seconds, fractions allowed, as whole milliseconds; 0 when the text is not a time from 1 ms to a day.
int parseSeconds(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    return ok && seconds >= 0.001 && seconds <= 86400 ? int(seconds * 1000 + 0.5) : 0;
}

// Open files the server needs besides its connections: the listening socket, the database and its
// journal files, the standard streams and the event loop's own.
constexpr int kReservedFiles = 64;

int fail(const QString& message) {
    std::fprintf(stderr, "sorvika-server: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvika-server"));

    const QString defaultDb = QStringLiteral("sqlite:") +
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                              QStringLiteral("/scores.sqlite");
    const server::Settings defaults; // the defaults of the options below
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Score upload and leaderboard server of the Sorvika Sudoku game. Each request is "
                       "logged on standard output. More in the manual: man sorvika-server."));
    cli.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (port 0: any free port)."),
                                    QStringLiteral("ADDRESS:PORT"), QStringLiteral(SORVIKA_DEFAULT_LISTEN));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("sqlite:PATH or postgresql://user:pass@host:port/dbname."),
                                QStringLiteral("DATABASE"), defaultDb);
    const QCommandLineOption sqliteSync(
        QStringLiteral("sqlite-sync"),
        QStringLiteral("normal: a commit survives a crash of the server; full: also of the machine, "
                       "at one disk flush per upload."),
        QStringLiteral("normal|full"), QStringLiteral("normal"));
    const QCommandLineOption minTime(
        QStringLiteral("min-time"), QStringLiteral("Fastest believable best time in seconds."),
        QStringLiteral("SECONDS"), QString::number(defaults.rules.minPlausibleTime));
    const QCommandLineOption rateLimit(
        QStringLiteral("rate-limit"),
        QStringLiteral("Requests a minute allowed per client address (0: no limit)."), QStringLiteral("N"),
        QString::number(defaults.rateLimitPerMinute));
    const QCommandLineOption maxRequest(
        QStringLiteral("max-request-bytes"), QStringLiteral("Largest request accepted, in bytes."),
        QStringLiteral("N"), QString::number(defaults.connections.maxRequestBytes));
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("Address of a load balancer whose X-Forwarded-For names the client (repeatable)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption boardCache(
        QStringLiteral("board-cache-ms"),
        QStringLiteral(
            "How long a leaderboard page may be served again before it is rebuilt (0: always rebuild)."),
        QStringLiteral("MS"), QString::number(defaults.boardCacheMs));
    const QCommandLineOption requestTimeout(
        QStringLiteral("request-timeout"),
        QStringLiteral("Time for a request to arrive whole, from its first byte; a late one is answered 408 "
                       "and its connection closed."),
        QStringLiteral("SECONDS"), QString::number(defaults.connections.requestTimeoutMs / 1000.0));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral("How long a connection may stay open with no request under way before it is closed."),
        QStringLiteral("SECONDS"), QString::number(defaults.connections.idleTimeoutMs / 1000.0));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Open connections in all; a new one beyond them is closed at once. It must stay %1 "
                       "below the open-file limit, which the server raises to its hard limit when needed "
                       "(default: %2, or less when the limit is lower).")
            .arg(kReservedFiles)
            .arg(defaults.connections.maxTotal),
        QStringLiteral("N"));
    const QCommandLineOption maxPerAddress(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Open connections from one peer address; a new one beyond them is closed at once "
                       "(0: no cap; a --trusted-proxy is not capped)."),
        QStringLiteral("N"), QString::number(defaults.connections.maxPerAddress));
    QList<QCommandLineOption> options = {listen,         db,          sqliteSync,     minTime,
                                         rateLimit,      maxRequest,  trustedProxy,   boardCache,
                                         requestTimeout, idleTimeout, maxConnections, maxPerAddress};
    for (QCommandLineOption& option : options) {
        if (!option.defaultValues().isEmpty())
            option.setDescription(option.description() + QStringLiteral(" Default: ") +
                                  option.defaultValues().constFirst() + u'.');
    }
    cli.addOptions(options);
    cli.process(app);

    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(cli.value(listen), &address, &port))
        return fail(QStringLiteral("--listen wants ADDRESS:PORT, such as " SORVIKA_DEFAULT_LISTEN));
    QString error;
    auto location = server::DbLocation::parse(cli.value(db), &error);
    if (!location) return fail(error);
    const QString sync = cli.value(sqliteSync);
    if (sync != QLatin1String("normal") && sync != QLatin1String("full"))
        return fail(QStringLiteral("--sqlite-sync wants normal or full"));
    location->sqliteFullSync = sync == QLatin1String("full");

    server::Settings settings;
    server::ConnectionLimits& limits = settings.connections;
    bool okTime = false, okRate = false, okSize = false, okCache = false, okPer = false, okTotal = true;
    settings.boardCacheMs = cli.value(boardCache).toInt(&okCache);
    settings.rules.minPlausibleTime = cli.value(minTime).toInt(&okTime);
    settings.rateLimitPerMinute = cli.value(rateLimit).toInt(&okRate);
    limits.maxRequestBytes = cli.value(maxRequest).toLongLong(&okSize);
    limits.maxPerAddress = cli.value(maxPerAddress).toInt(&okPer);
    limits.maxTotal = defaults.connections.maxTotal;
    if (cli.isSet(maxConnections)) limits.maxTotal = cli.value(maxConnections).toInt(&okTotal);
    if (!okTime || settings.rules.minPlausibleTime < 0 || !okRate || settings.rateLimitPerMinute < 0 ||
        !okSize || limits.maxRequestBytes < 1024 || !okCache || settings.boardCacheMs < 0 || !okPer ||
        limits.maxPerAddress < 0 || !okTotal || limits.maxTotal < 1)
        return fail(QStringLiteral("--min-time, --rate-limit, --max-request-bytes (at least 1024), "
                                   "--board-cache-ms, --max-connections (at least 1) and "
                                   "--max-connections-per-address want whole numbers"));
    limits.requestTimeoutMs = parseSeconds(cli.value(requestTimeout));
    limits.idleTimeoutMs = parseSeconds(cli.value(idleTimeout));
    if (!limits.requestTimeoutMs || !limits.idleTimeoutMs)
        return fail(QStringLiteral("--request-timeout and --idle-timeout want seconds, from 0.001 to 86400"));
    for (const QString& proxy : cli.values(trustedProxy)) {
        const QHostAddress a(proxy);
        if (a.isNull()) return fail(QStringLiteral("--trusted-proxy wants an IP address"));
        settings.trustedProxies << a;
    }

    // Past the open-file limit the server could accept nobody, not even the database's files: the
    // connection cap keeps it below.
    const qint64 filesNeeded = qint64(limits.maxTotal) + kReservedFiles;
    const qint64 fileLimit = server::raiseOpenFileLimit(filesNeeded);
    if (fileLimit >= 0 && filesNeeded > fileLimit) {
        if (cli.isSet(maxConnections) || fileLimit <= kReservedFiles)
            return fail(QStringLiteral("--max-connections %1 needs %2 open files, but this process may open "
                                       "only %3 (raise it with ulimit -n or LimitNOFILE=)")
                            .arg(limits.maxTotal)
                            .arg(filesNeeded)
                            .arg(fileLimit));
        limits.maxTotal = int(fileLimit - kReservedFiles);
    }

    server::StoreThread store(*location);
    if (!store.open(&error))
        return fail(QStringLiteral("cannot open %1: %2").arg(location->display(), error));

    auto http = std::make_unique<server::GameServer>(store, settings);
    const quint16 bound = http->listenOn(address, port);
    if (!bound) return fail(QStringLiteral("cannot listen on %1").arg(cli.value(listen)));
    const QString shownHost = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? u'[' + address.toString() + u']'
                                  : address.toString();
    std::printf("sorvika-server: listening on http://%s:%u/ database %s\n", qPrintable(shownHost),
                unsigned(bound), qPrintable(location->display()));
    std::printf("sorvika-server: at most %d connections, %s per address; time-outs %.3g s for a request, "
                "%.3g s idle; open-file limit %s\n",
                limits.maxTotal,
                limits.maxPerAddress ? qPrintable(QString::number(limits.maxPerAddress)) : "no cap",
                limits.requestTimeoutMs / 1000.0, limits.idleTimeoutMs / 1000.0,
                fileLimit < 0 ? "none" : qPrintable(QString::number(fileLimit)));
    std::fflush(stdout);

    // Signal handlers may only set a flag; the loop notices it within a tenth of a second.
    // A log reader that went away must not end the server: its lines are lost, nothing else.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [] {
        if (stopRequested) QCoreApplication::quit();
    });
    stopWatch.start(100);

    const int rc = app.exec();
    http.reset(); // stop accepting before the database closes
    const bool stopped = store.stop(server::StoreThread::kDeadlineMs);
    // Through the log's own thread: standard output may be a pipe nobody reads any more.
    server::writeLogLine(
        stopped ? "sorvika-server: stopped\n"
                : "sorvika-server: stopped; the database did not answer, its connection was dropped\n");
    server::flushLog(1000);
    // A thread stuck on a stalled database cannot be ended, and nothing of it is owed to anyone.
    if (!stopped) std::_Exit(rc);
    return rc;
}
