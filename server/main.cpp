// sorvika-server: the game's score upload and leaderboard over HTTP.
#include "server/GameServer.h"
#include "server/ScoreStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>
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
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Score upload and leaderboard server of the Sorvika Sudoku game."));
    cli.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (port 0: any free port)."),
                                    QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("sqlite:PATH or postgresql://user:pass@host:port/dbname."),
                                QStringLiteral("DATABASE"), defaultDb);
    const QCommandLineOption sqliteSync(
        QStringLiteral("sqlite-sync"),
        QStringLiteral("normal: a commit survives a crash of the server; full: also of the machine, "
                       "at one disk flush per upload."),
        QStringLiteral("normal|full"), QStringLiteral("normal"));
    const QCommandLineOption minTime(QStringLiteral("min-time"),
                                     QStringLiteral("Fastest believable best time in seconds."),
                                     QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption rateLimit(
        QStringLiteral("rate-limit"),
        QStringLiteral("Requests a minute allowed per client address (0: no limit)."), QStringLiteral("N"),
        QStringLiteral("120"));
    const QCommandLineOption maxRequest(QStringLiteral("max-request-bytes"),
                                        QStringLiteral("Largest request accepted, in bytes."),
                                        QStringLiteral("N"), QStringLiteral("16384"));
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("Address of a load balancer whose X-Forwarded-For names the client (repeatable)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption boardCache(
        QStringLiteral("board-cache-ms"),
        QStringLiteral(
            "How long a leaderboard page may be served again before it is rebuilt (0: always rebuild)."),
        QStringLiteral("MS"), QStringLiteral("1000"));
    cli.addOptions({listen, db, sqliteSync, minTime, rateLimit, maxRequest, trustedProxy, boardCache});
    cli.process(app);

    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(cli.value(listen), &address, &port))
        return fail(QStringLiteral("--listen wants ADDRESS:PORT, such as 127.0.0.1:8080"));
    QString error;
    auto location = server::DbLocation::parse(cli.value(db), &error);
    if (!location) return fail(error);
    const QString sync = cli.value(sqliteSync);
    if (sync != QLatin1String("normal") && sync != QLatin1String("full"))
        return fail(QStringLiteral("--sqlite-sync wants normal or full"));
    location->sqliteFullSync = sync == QLatin1String("full");

    server::Settings settings;
    bool okTime = false, okRate = false, okSize = false, okCache = false;
    settings.boardCacheMs = cli.value(boardCache).toInt(&okCache);
    settings.rules.minPlausibleTime = cli.value(minTime).toInt(&okTime);
    settings.rateLimitPerMinute = cli.value(rateLimit).toInt(&okRate);
    settings.maxRequestBytes = cli.value(maxRequest).toLongLong(&okSize);
    if (!okTime || settings.rules.minPlausibleTime < 0 || !okRate || settings.rateLimitPerMinute < 0 ||
        !okSize || settings.maxRequestBytes < 1024 || !okCache || settings.boardCacheMs < 0)
        return fail(QStringLiteral("--min-time, --rate-limit, --max-request-bytes (at least 1024) and "
                                   "--board-cache-ms want whole numbers"));
    for (const QString& proxy : cli.values(trustedProxy)) {
        const QHostAddress a(proxy);
        if (a.isNull()) return fail(QStringLiteral("--trusted-proxy wants an IP address"));
        settings.trustedProxies << a;
    }

    server::ScoreStore store(*location);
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
    std::fflush(stdout);

    // Signal handlers may only set a flag; the loop notices it within a tenth of a second.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [] {
        if (stopRequested) QCoreApplication::quit();
    });
    stopWatch.start(100);

    const int rc = app.exec();
    http.reset(); // stop accepting before the database closes
    std::printf("sorvika-server: stopped\n");
    return rc;
}
