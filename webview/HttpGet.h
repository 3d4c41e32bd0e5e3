// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/HttpAnswerParser.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace webview {

// One GET over plain HTTP/1.1 on a connection of its own, for the side panel. The panel's pages
// and images come from a server that is treated as hostile: the answer is read by HttpAnswerParser,
// which bounds every part of it as it arrives, and the whole exchange runs under one deadline that
// no trickle of bytes resets. Nothing is decompressed (only "identity" is asked for) and the
// connection is never kept for another request: abort() closes it at once, so whatever one answer
// does, the next request goes out on a fresh connection. All of it runs on the caller's thread in
// steps of at most kReadChunk bytes, each a few microseconds of parsing.
class HttpGet : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReadChunk = 64 * 1024; // the socket's buffer, and the most one step parses

    using Failure = HttpFailure;

    // Starts at once. `maxBody` bounds the body, `deadlineMs` the whole exchange from now.
    HttpGet(const QUrl& url, qint64 maxBody, int deadlineMs, QObject* parent = nullptr);
    ~HttpGet() override;

    // Closes the connection; no signal comes after it.
    void abort();

    const QUrl& url() const { return url_; }
    int status() const { return answer_.status(); }
    const QByteArray& reasonPhrase() const { return answer_.reasonPhrase(); }
    // The first header of that name (case ignored); empty when there is none.
    QByteArray header(const QByteArray& name) const { return answer_.header(name); }
    const QByteArray& body() const { return answer_.body(); }
    Failure failure() const { return failure_; }
    // For Unreachable: what the socket said.
    QAbstractSocket::SocketError socketError() const { return socketError_; }
    QString socketErrorString() const { return socketErrorString_; }

    // The path and query as they go on the request line; "/" for an empty path.
    static QByteArray target(const QUrl& url);

signals:
    // The final answer's status line and headers are in (not for 1xx answers).
    void headersReceived();
    // The exchange is over, whole (failure() == None) or not. Emitted once, never after abort().
    void finished();

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    // Tells the owner of each step the parser makes, until it needs more bytes.
    void follow(HttpAnswerParser::Progress progress, bool closed);
    void finish(Failure failure);

    QUrl url_;
    QTcpSocket socket_;
    QTimer deadline_;
    HttpAnswerParser answer_;
    Failure failure_ = Failure::None;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    QString socketErrorString_;
    bool connected_ = false;
    bool ended_ = false;
};

} // namespace webview
