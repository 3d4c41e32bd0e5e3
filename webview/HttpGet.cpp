// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/HttpGet.h"

namespace webview {

HttpGet::HttpGet(const QUrl& url, qint64 maxBody, int deadlineMs, QObject* parent)
    : QObject(parent), url_(url), answer_(maxBody) {
    socket_.setReadBufferSize(kReadChunk);
    connect(&socket_, &QTcpSocket::connected, this, &HttpGet::onConnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &HttpGet::onReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &HttpGet::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &HttpGet::onSocketError);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(Failure::TimedOut); });
    deadline_.start(deadlineMs);
    // Connecting starts from the event loop: a refusal that the system reports at once (as Wine
    // does for a closed port) would otherwise end the request before its owner has connected to
    // finished(), and the view would wait for it for ever.
    QMetaObject::invokeMethod(
        this, [this] {
            if (!ended_) socket_.connectToHost(url_.host(), quint16(url_.port(80)));
        },
        Qt::QueuedConnection);
}

HttpGet::~HttpGet() {
    abort();
}

void HttpGet::abort() {
    ended_ = true;
    deadline_.stop();
    socket_.disconnect(this);
    socket_.abort();
}

QByteArray HttpGet::target(const QUrl& url) {
    QByteArray path = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!path.startsWith('/')) path.prepend('/');
    return path;
}

void HttpGet::onConnected() {
    const QByteArray request = "GET " + target(url_) + " HTTP/1.1\r\nHost: " +
                               url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
                               "\r\nUser-Agent: Sorvika\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    connected_ = true;
    if (socket_.write(request) != request.size()) finish(Failure::Unreachable);
}

void HttpGet::onReadyRead() {
    if (ended_) return;
    // The socket holds at most kReadChunk; reading it leaves room for the next piece, so a fast
    // server is read in steps with the event loop's turns in between.
    follow(answer_.feed(socket_.readAll()), false);
}

void HttpGet::onDisconnected() {
    if (ended_) return;
    onReadyRead();
    if (ended_) return;
    follow(answer_.close(), true);
}

void HttpGet::follow(HttpAnswerParser::Progress progress, bool closed) {
    using Progress = HttpAnswerParser::Progress;
    while (progress == Progress::HeadDone) {
        emit headersReceived();
        if (ended_) return;
        progress = closed ? answer_.close() : answer_.feed({});
    }
    if (progress == Progress::Done) return finish(Failure::None);
    if (progress != Progress::Failed) return;
    // The server hung up before a byte of an answer, as a closed port would.
    if (answer_.failure() == Failure::Unreachable) socketError_ = QAbstractSocket::RemoteHostClosedError;
    finish(answer_.failure());
}

void HttpGet::onSocketError(QAbstractSocket::SocketError error) {
    if (ended_) return;
    if (error == QAbstractSocket::RemoteHostClosedError) return onDisconnected();
    socketError_ = error;
    socketErrorString_ = socket_.errorString();
    // A connection that broke mid-answer cut the answer off.
    finish(!connected_ || answer_.status() == 0 ? Failure::Unreachable : Failure::Truncated);
}

void HttpGet::finish(Failure failure) {
    if (ended_) return;
    failure_ = failure;
    abort();
    emit finished();
}

} // namespace webview
