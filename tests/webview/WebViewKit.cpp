#include "WebViewKit.h"

#include "ServerKit.h"

#include <QRandomGenerator>
#include <QTcpSocket>

QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray htmlPage(const QByteArray& body, const QByteArray& charset) {
    return response("200 OK", "Content-Type: text/html; charset=" + charset + "\r\n", body);
}

Loopback::Loopback() {
    connect(&server_, &QTcpServer::newConnection, this, &Loopback::accept);
    server_.listen(QHostAddress::LocalHost);
}

QStringList Loopback::paths() const {
    QStringList out;
    for (const QString& l : requestLines)
        out << l.section(' ', 1, 1);
    return out;
}

void Loopback::accept() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, [this, s] {
            if (!s->property("answered").toBool()) ++closedByClient;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            QByteArray& buf = buffers_[s];
            buf += s->readAll();
            if (!buf.contains("\r\n\r\n")) return;
            const QByteArray line = buf.left(buf.indexOf("\r\n"));
            buffers_.remove(s);
            requestLines << QString::fromLatin1(line);
            const QByteArray answer =
                routes.value(line.split(' ').value(1), response("404 Not Found", {}, {}));
            if (answer == "hang") return;
            s->setProperty("answered", true);
            s->write(answer);
            s->disconnectFromHost();
        });
    }
}

void startServerWithPlayers(ServerProcess& server, const QString& folder, int players, const QString& name) {
    if (qEnvironmentVariableIsEmpty("SORVIKA_SERVER_BIN")) qputenv("SORVIKA_SERVER_BIN", SORVIKA_SERVER_BIN);
    QString error;
    if (!server.start("sqlite:" + folder + "/scores.sqlite", {"--rate-limit", "0"}, &error))
        qFatal("%s", qPrintable(error));
    for (int i = 0; i < players; ++i) {
        const QByteArray gbkName = gbk(name.arg(i, 2, 10, QLatin1Char('0')));
        if (httpGet(server.port(), uploadTarget(gbkName, 1000 + i, 1 + i % 5, 60 + 7 * i)).status != 200)
            qFatal("upload %d refused", i);
    }
}

namespace hostile {

QByteArray nestedTables(int depth) {
    return QByteArray("<table><tr><td>").repeated(depth) + "deep";
}

QByteArray paragraphs(int count, int charactersEach) {
    return ("<p>" + QByteArray("数").repeated(charactersEach) + "\n").repeated(count);
}

QByteArray oneLine(qsizetype bytes) {
    return QByteArray("数独 ").repeated(bytes / 7);
}

QByteArray lineBreaks(qsizetype bytes) {
    return "<p>" + QByteArray("数独<br>").repeated(bytes / 10);
}

QByteArray attributes(qsizetype bytes) {
    QByteArray page = "<p><b";
    for (int i = 0; page.size() < bytes - 16; ++i)
        page += " a" + QByteArray::number(i, 36);
    return page + ">x</b>";
}

QByteArray elements(qsizetype bytes) {
    return QByteArray("<b>x</b>").repeated(bytes / 8);
}

QByteArray unmatchedEndTags(qsizetype bytes, int open) {
    const QByteArray start = QByteArray("<b>").repeated(open);
    return start + QByteArray("</i>").repeated((bytes - start.size()) / 4);
}

QByteArray damagedGbk(qsizetype bytes, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray page(bytes, Qt::Uninitialized);
    for (char& c : page)
        c = char(random.bounded(256));
    return page;
}

QByteArray localResources(const QString& fifo, const QString& pngOnDisk) {
    const QByteArray png = pngOnDisk.toUtf8();
    QByteArray page = "<style>@import url(file://" + fifo.toUtf8() + ");p{background-image:url(file://" +
                      png + ")}</style><p style=\"background-image:url(" + png + ")\">";
    for (const QByteArray& src : QList<QByteArray>{
             "file:///dev/zero", "file://" + fifo.toUtf8(), fifo.toUtf8(), "/etc/passwd",
             "file:///etc/passwd", "file://" + png, png, QByteArray("data"), QByteArray("../data"),
             QByteArray("qrc:/images/background.png"), QByteArray(":/images/background.png"),
             QByteArray("data:image/"
                        "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
                        "iZk9HQAAAABJRU5ErkJggg==")})
        page += "<img src=\"" + src + "\" width=\"4\" height=\"4\">";
    return page + "<table background=\"" + png + "\"><tr><td background=\"" + fifo.toUtf8() +
           "\">shown</td></tr></table><link rel=stylesheet href=\"file://" + fifo.toUtf8() + "\">";
}

} // namespace hostile
