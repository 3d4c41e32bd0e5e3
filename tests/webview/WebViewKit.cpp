// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebViewKit.h"

#include "online/CheckValues.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include <cstring>

// Content-Length is taken from the body and Connection: close is always added. Each line of
// `headers` must end in CRLF, since it is pasted between the status line and Content-Length.
QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The charset goes into Content-Type only and the body is sent as given, so a page can declare one
// charset and carry another.
QByteArray htmlPage(const QByteArray& body, const QByteArray& charset) {
    return response("200 OK", "Content-Type: text/html; charset=" + charset + "\r\n", body);
}

// listen() without a port takes any free one, and site() reads back the port chosen.
Loopback::Loopback() {
    connect(&server_, &QTcpServer::newConnection, this, &Loopback::accept);
    server_.listen(QHostAddress::LocalHost);
}

// Takes the second space-separated field of each request line: "GET /a?b HTTP/1.1" gives "/a?b".
QStringList Loopback::paths() const {
    QStringList out;
    for (const QString& l : requestLines)
        out << l.section(' ', 1, 1);
    return out;
}

void Loopback::accept() {
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++open;
        // A connection that drops before "answered" is set counts as given up by its client.
        // deleteLater is used because the socket is still inside its own signal.
        connect(s, &QTcpSocket::disconnected, s, [this, s] {
            --open;
            if (!s->property("answered").toBool()) ++closedByClient;
            s->deleteLater();
        });
        // Bytes are gathered per socket until the blank line that ends the headers. Only the
        // request line is used afterwards, and any body is dropped with the buffer.
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            QByteArray& buf = buffers_[s];
            buf += s->readAll();
            if (!buf.contains("\r\n\r\n")) return;
            const QByteArray line = buf.left(buf.indexOf("\r\n"));
            buffers_.remove(s);
            requestLines << QString::fromLatin1(line);
            const QByteArray path = line.split(' ').value(1);
            // A path in both tables is streamed, because streams are checked first.
            if (streams.contains(path)) return stream(s, streams.value(path));
            // An unknown path gets an empty 404. A route whose bytes are exactly "hang" is never
            // answered and the socket stays unmarked, so a client that gives up counts in
            // closedByClient.
            const QByteArray answer =
                routes.value(line.split(' ').value(1), response("404 Not Found", {}, {}));
            if (answer == "hang") return;
            s->setProperty("answered", true);
            s->write(answer);
            s->disconnectFromHost();
        });
    }
}

// The head goes out once. The timer is the socket's child and dies with it, so the stream ends
// with the connection; with intervalMs 0 it fires whenever the event loop is free.
void Loopback::stream(QTcpSocket* socket, const Stream& stream) {
    socket->setProperty("answered", true);
    socket->write(stream.head);
    auto* timer = new QTimer(socket); // goes with the connection
    QObject::connect(timer, &QTimer::timeout, socket, [socket, piece = stream.piece] {
        // No more than a little ahead of the client: the server's memory stays flat.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
            socket->write(piece);
    });
    timer->start(stream.intervalMs);
}

namespace hostile {

// Opens `depth` tables and closes none: depth 3 gives "<table><tr><td>" three times, then "deep".
QByteArray nestedTables(int depth) {
    return QByteArray("<table><tr><td>").repeated(depth) + "deep";
}

// Each paragraph is "<p>", `charactersEach` copies of 数 and a newline; no <p> is ever closed.
QByteArray paragraphs(int count, int charactersEach) {
    return ("<p>" + QByteArray("数").repeated(charactersEach) + "\n").repeated(count);
}

// "数独 " is seven bytes in UTF-8 (two three-byte characters and a space), so the length is `bytes`
// rounded down to a multiple of 7.
QByteArray oneLine(qsizetype bytes) {
    return QByteArray("数独 ").repeated(bytes / 7);
}

// "数独<br>" is ten bytes, so 1000 bytes give 100 breaks after the one opening <p>.
QByteArray lineBreaks(qsizetype bytes) {
    return "<p>" + QByteArray("数独<br>").repeated(bytes / 10);
}

// Names count up in base 36 (a0 to a9, then aa), each without a value. The loop stops 16 bytes
// short, so the closing ">x</b>" keeps the page near `bytes`.
QByteArray attributes(qsizetype bytes) {
    QByteArray page = "<p><b";
    for (int i = 0; page.size() < bytes - 16; ++i)
        page += " a" + QByteArray::number(i, 36);
    return page + ">x</b>";
}

QByteArray elements(qsizetype bytes) {
    return QByteArray("<b>x</b>").repeated(bytes / 8);
}

// End tags fill what the start tags leave, four bytes each: 100 bytes with 4 open give 12 bytes of
// "<b>" and 22 "</i>".
QByteArray unmatchedEndTags(qsizetype bytes, int open) {
    const QByteArray start = QByteArray("<b>").repeated(open);
    return start + QByteArray("</i>").repeated((bytes - start.size()) / 4);
}

// One seed always yields the same bytes, so a failing page can be made again; any byte value from
// 0 to 255 may occur.
QByteArray damagedGbk(qsizetype bytes, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray page(bytes, Qt::Uninitialized);
    for (char& c : page)
        c = char(random.bounded(256));
    return page;
}

// The fifo and the PNG are named in every way a page can use: as a CSS @import, a CSS background,
// an inline style, img sources (absolute paths, file URLs, relative names, Qt resource paths, a
// data URL), table and cell backgrounds, and a linked style sheet.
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

const QByteArray kChunkedHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";

// There is neither Content-Length nor Connection, so the body ends only when the connection
// closes.
QByteArray setCookies(int count) {
    return "HTTP/1.1 200 OK\r\n" + QByteArray("Set-Cookie: a=b\r\n").repeated(count) + "\r\n<p>x</p>";
}

QByteArray reasonPhrase(qsizetype bytes) {
    return "HTTP/1.1 404 " + QByteArray(bytes, 'x') + "\r\nContent-Length: 0\r\n\r\n";
}

// Eleven copies of the ten-byte "<p>cut</p>" make 110 bytes against the 100000 declared.
QByteArray cutOff() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
           QByteArray("<p>cut</p>").repeated(11);
}

// Each image gets its own path through the query "?i", since streams are keyed by path with query.
// Each one sends "x" per tick and never reaches its declared length.
QByteArray slowImages(Loopback& site, int count, int intervalMs, int side) {
    QByteArray tags;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = "/slow.png?" + QByteArray::number(i);
        site.streams[path] = {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 500000\r\n\r\n", "x",
                              intervalMs};
        tags += "<img src=\"" + path + "\" width=\"" + QByteArray::number(side) + "\" height=\"" +
                QByteArray::number(side) + "\">";
    }
    return tags;
}

} // namespace hostile

// If the window does not become active, false comes back without any move. The pointer then goes
// from one pixel above onto the character's centre, so the view receives a real move.
bool hoverUntilToolTip(webview::TWebBrowser& view, int position) {
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view)) return false;
    QTextCursor c(view.document());
    c.setPosition(position);
    const QPoint over = view.viewport()->mapTo(&view, view.cursorRect(c).center());
    QTest::mouseMove(view.windowHandle(), over - QPoint(0, 1));
    QTest::mouseMove(view.windowHandle(), over);
    return QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000);
}

// Replaces any earlier view. External links are recorded instead of opened, and the result says
// whether the window was exposed in time.
bool PanelFixture::showView() {
    wb_ = std::make_unique<webview::TWebBrowser>();
    wb_->resize(209, 369); // the side panel's view
    wb_->setExternalOpener([this](const QUrl& url) { openedExternally_ << url; });
    wb_->setTimeoutMs(1500);
    wb_->show();
    return QTest::qWaitForWindowExposed(wb_.get());
}

// The spy exists before start(), so a loadFinished emitted inside start() is caught too. Success
// needs exactly one signal with a true argument; a second one counts as failure.
bool PanelFixture::load(const std::function<void()>& start) {
    QSignalSpy finished(wb_.get(), &webview::TWebBrowser::loadFinished);
    start();
    if (finished.isEmpty() && !finished.wait(15000)) return false;
    return finished.size() == 1 && finished.first().first().toBool();
}

bool PanelFixture::navigate(const QString& url) {
    return load([&] { wb_->Navigate(url); });
}

// Clicks just after the start of the first matching anchor fragment: position + 1 lies past its
// first character, and 2 px left of that cursor's centre falls inside it. True means a click was
// sent, not that anything loaded.
bool PanelFixture::clickLink(const QString& hrefPart) {
    for (QTextBlock b = wb_->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isAnchor() || !f.charFormat().anchorHref().contains(hrefPart)) continue;
            QTextCursor c(wb_->document());
            c.setPosition(f.position() + 1);
            wb_->ensureCursorVisible();
            const QRect r = wb_->cursorRect(c);
            QTest::mouseClick(wb_->viewport(), Qt::LeftButton, {}, r.center() - QPoint(2, 0));
            return true;
        }
    }
    return false;
}

// The document marks breaks inside a paragraph with QChar::LineSeparator; these become newlines,
// then every line is trimmed and blank ones are dropped.
QStringList shownLines(const webview::TWebBrowser& view) {
    QStringList lines;
    for (const QString& l : view.toPlainText().split(QChar::LineSeparator).join('\n').split('\n')) {
        if (!l.trimmed().isEmpty()) lines << l.trimmed();
    }
    return lines;
}

// NameLen holds a single byte and memcpy copies the whole name, so gbkName must fit both 255 bytes
// and NameBytes.
TProfile signedProfile(const QByteArray& gbkName, int32_t level, int32_t minTime, int32_t uid) {
    TProfile p;
    p.Level = level;
    p.MinTime = minTime;
    p.UID = uid;
    p.NameLen = static_cast<uint8_t>(gbkName.size());
    std::memcpy(p.NameBytes, gbkName.constData(), gbkName.size());
    p.Abc1 = online::checkValue1(level, minTime);
    p.Abc2 = online::checkValue2(minTime);
    return p;
}
