#include "ServerKit.h"

#include "game/Gbk.h"
#include "online/CheckValues.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QUrl>
#include <QVariant>

bool ServerProcess::start(const QString& db, const QStringList& extraArgs, QString* error,
                          const QStringList& launcher) {
    const QString bin = qEnvironmentVariable("SORVIKA_SERVER_BIN");
    const QStringList args = QStringList{"--listen", "127.0.0.1:0", "--db", db} + extraArgs;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    if (launcher.isEmpty())
        process_.start(bin, args);
    else
        process_.start(launcher.first(), launcher.mid(1) + QStringList{bin} + args);
    if (!process_.waitForStarted(5000)) {
        *error = "cannot start " + bin + ": " + process_.errorString();
        return false;
    }
    static const QRegularExpression listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(200);
        output_ += process_.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(output_));
        if (m.hasMatch()) {
            port_ = quint16(m.captured(1).toUInt());
            return true;
        }
    }
    process_.waitForFinished(1000);
    *error = "server did not come up: " +
             QString::fromUtf8(output_ + process_.readAllStandardOutput() + process_.readAllStandardError());
    return false;
}

QByteArray ServerProcess::waitForOutput(QByteArrayView text, int ms) {
    QDeadlineTimer deadline(ms);
    output_ += process_.readAllStandardOutput();
    while (!output_.contains(text) && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(100);
        output_ += process_.readAllStandardOutput();
    }
    return output_;
}

void ServerProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ServerProcess::killHard() {
    process_.kill();
    process_.waitForFinished(5000);
}

bool Farm::start(const QString& folder, int instances, const QString& db, const QStringList& serverArgs,
                 QString* error, bool* unavailable) {
    *unavailable = false;
    script_.setProcessChannelMode(QProcess::SeparateChannels);
    script_.start(QStringLiteral(SORVIKA_FARM_SCRIPT),
                  QStringList{folder, QString::number(instances), db} + serverArgs);
    QByteArray output;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        script_.waitForReadyRead(200);
        output += script_.readAllStandardOutput();
        while (output.contains('\n')) {
            const qsizetype end = output.indexOf('\n');
            const QString line = QString::fromUtf8(output.left(end));
            output.remove(0, end + 1);
            const QStringList words = line.split(u' ');
            if (line.startsWith("farm: instance ") && words.size() >= 5) {
                instances_.append(
                    {quint16(words[2].toUInt()), words[3].toLongLong(), words.mid(4).join(u' ')});
            } else if (line.startsWith("farm: ready ")) {
                port_ = quint16(QUrl(words.value(2)).port());
                return port_ != 0;
            } else if (line.startsWith("farm: unavailable: ")) {
                *unavailable = true;
                *error = line.mid(19);
                return false;
            }
        }
        if (script_.state() == QProcess::NotRunning) break;
    }
    *error = "the farm did not come up: " + QString::fromUtf8(output + script_.readAllStandardError());
    return false;
}

void Farm::stop() {
    if (script_.state() == QProcess::NotRunning) return;
    script_.terminate();
    if (!script_.waitForFinished(20000)) {
        script_.kill();
        script_.waitForFinished(5000);
    }
}

std::unique_ptr<QTcpSocket> connectFrom(const QString& source, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!source.isEmpty() && !socket->bind(QHostAddress(source))) return nullptr;
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket->waitForConnected(5000)) return nullptr;
    return socket;
}

HttpReply readReply(QTcpSocket& socket, int ms) {
    HttpReply reply;
    QByteArray data;
    QDeadlineTimer deadline(ms);
    qsizetype headerEnd = -1;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        if (headerEnd >= 0 && length >= 0 && data.size() >= headerEnd + 4 + length) break;
        if (!socket.waitForReadyRead(200)) {
            if (socket.state() != QAbstractSocket::ConnectedState) break;
            continue;
        }
        data += socket.readAll();
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            static const QRegularExpression contentLength(R"((?i)\r\ncontent-length:\s*(\d+))");
            const auto m = contentLength.match(QString::fromLatin1(data.left(headerEnd)));
            length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        }
    }
    if (headerEnd < 0) return reply;
    reply.headers = data.left(headerEnd);
    reply.status = reply.headers.mid(9, 3).toInt();
    reply.body = QString::fromUtf8(data.mid(headerEnd + 4, length));
    return reply;
}

namespace {

HttpReply get(const QString& source, quint16 port, const QByteArray& target, const QByteArray& extraRequest) {
    const auto socket = connectFrom(source, port);
    if (!socket) return {};
    socket->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraRequest + "\r\n");
    return readReply(*socket);
}

} // namespace

HttpReply httpGet(quint16 port, const QByteArray& target, const QByteArray& extraRequest) {
    return get({}, port, target, extraRequest);
}

HttpReply httpGetFrom(const QString& source, quint16 port, const QByteArray& target) {
    return get(source, port, target, {});
}

QByteArray encodeName(const QByteArray& gbkBytes) {
    return gbkBytes.toPercentEncoding();
}

QByteArray gbk(const QString& text) {
    const std::optional<QByteArray> bytes = game::toGbk(text);
    if (!bytes) qFatal("a test name has no GBK form: %s", qUtf8Printable(text));
    return *bytes;
}

QByteArray uploadTarget(const QByteArray& gbkName, int uid, int level, int minTime) {
    return "/revdata.php?nam=" + encodeName(gbkName) + "&UID=" + QByteArray::number(uid) +
           "&level=" + QByteArray::number(level) + "&mintime=" + QByteArray::number(minTime) +
           "&abc1=" + QByteArray::number(online::checkValue1(level, minTime)) +
           "&abc2=" + QByteArray::number(online::checkValue2(minTime)) +
           "&abc3=" + QByteArray::number((uid * 7919) % 10000);
}

bool TestDb::open(const QString& dbLocation, QString* error) {
    location = dbLocation;
    if (location.startsWith("sqlite:")) {
        connection = QSqlDatabase::addDatabase("QSQLITE", "test");
        connection.setDatabaseName(location.mid(7));
        connection.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    } else {
        const QUrl url(location);
        connection = QSqlDatabase::addDatabase("QPSQL", "test");
        connection.setHostName(url.host());
        connection.setPort(url.port(5432));
        connection.setUserName(url.userName());
        connection.setPassword(url.password());
        connection.setDatabaseName(url.path().mid(1));
    }
    if (!connection.open()) {
        *error = connection.lastError().text();
        return false;
    }
    return true;
}

int TestDb::playerCount() {
    QSqlQuery q(connection);
    if (!q.exec("SELECT COUNT(*) FROM players") || !q.next()) return -1;
    return q.value(0).toInt();
}

void TestDb::clear() {
    QSqlQuery q(connection);
    q.exec("DELETE FROM players");
}
