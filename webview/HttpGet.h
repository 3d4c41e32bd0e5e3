// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace webview {

// One GET over plain HTTP/1.1 on a connection of its own, for the side panel. The panel's pages
// and images come from a server that is treated as hostile, so every part of the answer is bounded
// here, as it arrives: the status line and each header line, the headers' count and total size,
// the interim (1xx) answers, the body, and the whole exchange under one deadline that no trickle
// of bytes resets. Nothing is decompressed (only "identity" is asked for) and the connection is
// never kept for another request: abort() closes it at once, so whatever one answer does, the
// next request goes out on a fresh connection. All of it runs on the caller's thread in steps of
// at most kReadChunk bytes, each a few microseconds of parsing.
class HttpGet : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReadChunk = 64 * 1024; // the socket's buffer, and the most one step parses
    // The status line, a header line (a Location of tens of kilobytes is still an answer to show),
    // a chunk's size line.
    static constexpr int kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxHeaders = 100;
    static constexpr int kMaxHeaderBytes = 64 * 1024; // of one answer's header block
    static constexpr int kMaxInterimAnswers = 4;       // 100 Continue and the like before the answer

    enum class Failure {
        None,
        Unreachable,   // refused, host unknown, closed before an answer, network down
        TimedOut,      // no complete answer before the deadline
        TooLarge,      // the body (said or sent) beyond the bound
        Truncated,     // the connection closed before the body it announced was whole
        Malformed,     // not HTTP/1.x, or beyond a bound of the headers
    };

    // Starts at once. `maxBody` bounds the body, `deadlineMs` the whole exchange from now.
    HttpGet(const QUrl& url, qint64 maxBody, int deadlineMs, QObject* parent = nullptr);
    ~HttpGet() override;

    // Closes the connection; no signal comes after it.
    void abort();

    const QUrl& url() const { return url_; }
    int status() const { return status_; }
    const QByteArray& reasonPhrase() const { return reason_; }
    // The first header of that name (case ignored); empty when there is none.
    QByteArray header(const QByteArray& name) const;
    const QByteArray& body() const { return body_; }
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
    enum class State { Connecting, StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    // Parses what is buffered; false once the exchange has ended.
    bool parse();
    bool parseBuffered();
    // Takes one line ending in LF (CR dropped) from the buffer; false when none is whole yet.
    bool takeLine(QByteArray& line);
    bool headersDone();
    bool appendBody(QByteArrayView bytes);
    void finish(Failure failure);

    QUrl url_;
    qint64 maxBody_;
    QTcpSocket socket_;
    QTimer deadline_;
    QByteArray buffer_;  // read, not parsed yet from taken_ on
    qsizetype taken_ = 0;
    qsizetype scanned_ = 0; // no line ends before this, from taken_ on
    State state_ = State::Connecting;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    int headerBytes_ = 0;
    int interimAnswers_ = 0;
    qint64 contentLength_ = -1; // -1: until the connection closes
    qint64 chunkLeft_ = 0;
    QByteArray body_;
    Failure failure_ = Failure::None;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    QString socketErrorString_;
    bool ended_ = false;
};

} // namespace webview
