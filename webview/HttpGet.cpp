// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/HttpGet.h"

namespace webview {

namespace {

bool isDigits(QByteArrayView text) {
    if (text.isEmpty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace

HttpGet::HttpGet(const QUrl& url, qint64 maxBody, int deadlineMs, QObject* parent)
    : QObject(parent), url_(url), maxBody_(maxBody) {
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

QByteArray HttpGet::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

void HttpGet::onConnected() {
    const QByteArray request = "GET " + target(url_) + " HTTP/1.1\r\nHost: " +
                               url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
                               "\r\nUser-Agent: Sorvika\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    state_ = State::StatusLine;
    if (socket_.write(request) != request.size()) finish(Failure::Unreachable);
}

void HttpGet::onReadyRead() {
    if (ended_) return;
    // The socket holds at most kReadChunk; reading it leaves room for the next piece, so a fast
    // server is read in steps with the event loop's turns in between.
    buffer_ += socket_.readAll();
    parse();
}

void HttpGet::onDisconnected() {
    if (ended_) return;
    onReadyRead();
    if (ended_) return;
    switch (state_) {
    case State::Connecting:
    case State::StatusLine:
        // Nothing of an answer: the server hung up, as a closed port would.
        if (status_ == 0 && headerBytes_ == 0 && buffer_.isEmpty() && interimAnswers_ == 0) {
            socketError_ = QAbstractSocket::RemoteHostClosedError;
            return finish(Failure::Unreachable);
        }
        return finish(Failure::Truncated);
    case State::Body:
        // Without a length the answer ends where the connection does.
        return finish(contentLength_ < 0 ? Failure::None : Failure::Truncated);
    case State::Done:
        return finish(Failure::None);
    default:
        return finish(Failure::Truncated);
    }
}

void HttpGet::onSocketError(QAbstractSocket::SocketError error) {
    if (ended_) return;
    if (error == QAbstractSocket::RemoteHostClosedError) return onDisconnected();
    socketError_ = error;
    socketErrorString_ = socket_.errorString();
    // A connection that broke mid-answer cut the answer off.
    finish(state_ == State::Connecting || (state_ == State::StatusLine && status_ == 0) ? Failure::Unreachable
                                                                                         : Failure::Truncated);
}

bool HttpGet::takeLine(QByteArray& line) {
    // A line that arrives a byte at a time is looked through once, not once per byte.
    const qsizetype end = buffer_.indexOf('\n', std::max(taken_, scanned_));
    if (end < 0) {
        scanned_ = buffer_.size();
        if (buffer_.size() - taken_ > kMaxLineBytes) finish(Failure::Malformed);
        return false;
    }
    if (end - taken_ > kMaxLineBytes) {
        finish(Failure::Malformed);
        return false;
    }
    line = buffer_.sliced(taken_, end - taken_);
    if (line.endsWith('\r')) line.chop(1);
    taken_ = end + 1;
    return true;
}

bool HttpGet::parse() {
    const bool going = parseBuffered();
    // What was taken goes once per step, not once per line.
    const qsizetype taken = std::min(taken_, buffer_.size());
    buffer_.remove(0, taken);
    scanned_ = std::max<qsizetype>(0, scanned_ - taken);
    taken_ = 0;
    return going;
}

bool HttpGet::parseBuffered() {
    // Lines and body bytes are taken from a buffer of at most kReadChunk + kMaxLineBytes by moving
    // a mark, so a step costs what its bytes hold, never their square.
    QByteArray line;
    while (!ended_) {
        switch (state_) {
        case State::Connecting:
        case State::Done:
            taken_ = buffer_.size();
            return !ended_;
        case State::StatusLine: {
            if (!takeLine(line)) return !ended_;
            headerBytes_ += int(line.size()) + 2;
            if (headerBytes_ > kMaxHeaderBytes) return finish(Failure::Malformed), false;
            if (line.isEmpty()) continue; // blank lines before an answer are tolerated
            // "HTTP/1.1 200 OK"
            const QList<QByteArray> parts = line.split(' ');
            if (!line.startsWith("HTTP/1.") || parts.size() < 2 || parts[1].size() != 3 || !isDigits(parts[1]))
                return finish(Failure::Malformed), false;
            status_ = parts[1].toInt();
            reason_ = line.mid(parts[0].size() + 5);
            if (status_ < 100) return finish(Failure::Malformed), false;
            headers_.clear();
            state_ = State::Headers;
            break;
        }
        case State::Headers:
        case State::Trailers: {
            if (!takeLine(line)) return !ended_;
            headerBytes_ += int(line.size()) + 2;
            if (headerBytes_ > kMaxHeaderBytes) return finish(Failure::Malformed), false;
            if (line.isEmpty()) {
                if (state_ == State::Trailers) return finish(Failure::None), false;
                if (!headersDone()) return false;
                break;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || line.front() == ' ' || line.front() == '\t' || headers_.size() >= kMaxHeaders)
                return finish(Failure::Malformed), false;
            if (state_ == State::Headers) headers_.append({line.left(colon), line.mid(colon + 1).trimmed()});
            break;
        }
        case State::Body: {
            qsizetype take = buffer_.size() - taken_;
            if (take == 0) return true;
            if (contentLength_ >= 0) take = std::min<qint64>(take, contentLength_ - body_.size());
            if (!appendBody(QByteArrayView(buffer_).sliced(taken_, take))) return false;
            taken_ += take;
            if (contentLength_ >= 0 && body_.size() == contentLength_) return finish(Failure::None), false;
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(line)) return !ended_;
            const qsizetype extensions = line.indexOf(';'); // ignored
            const QByteArray size = (extensions < 0 ? line : line.left(extensions)).trimmed();
            bool ok = false;
            const qint64 n = size.size() <= 8 ? size.toLongLong(&ok, 16) : -1;
            if (!ok || n < 0) return finish(Failure::Malformed), false;
            if (body_.size() + n > maxBody_) return finish(Failure::TooLarge), false;
            chunkLeft_ = n;
            state_ = n == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            if (buffer_.size() == taken_) return true;
            const qsizetype take = std::min<qint64>(buffer_.size() - taken_, chunkLeft_);
            if (!appendBody(QByteArrayView(buffer_).sliced(taken_, take))) return false;
            taken_ += take;
            chunkLeft_ -= take;
            if (chunkLeft_ == 0) state_ = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            if (!takeLine(line)) return !ended_;
            if (!line.isEmpty()) return finish(Failure::Malformed), false;
            state_ = State::ChunkSize;
            break;
        }
    }
    return false;
}

bool HttpGet::headersDone() {
    if (status_ < 200) {
        // An interim answer (100 Continue, 103 Early Hints): the real one follows, a few at most.
        if (status_ == 101 || ++interimAnswers_ > kMaxInterimAnswers) return finish(Failure::Malformed), false;
        state_ = State::StatusLine;
        return true;
    }
    const QByteArray transfer = header("Transfer-Encoding").trimmed().toLower();
    bool chunked = false;
    if (!transfer.isEmpty()) {
        // Only chunked is understood; anything layered on it was never asked for.
        if (transfer != "chunked") return finish(Failure::Malformed), false;
        chunked = true;
    }
    for (const auto& [key, value] : headers_) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) != 0 || chunked) continue;
        const QByteArray v = value.trimmed();
        if (!isDigits(v) || v.size() > 15 || (contentLength_ >= 0 && contentLength_ != v.toLongLong()))
            return finish(Failure::Malformed), false;
        contentLength_ = v.toLongLong();
    }
    state_ = chunked ? State::ChunkSize : State::Body;
    emit headersReceived();
    if (ended_) return false;
    if (contentLength_ > maxBody_) return finish(Failure::TooLarge), false;
    if (status_ == 204 || status_ == 304 || contentLength_ == 0) return finish(Failure::None), false;
    return true;
}

bool HttpGet::appendBody(QByteArrayView bytes) {
    if (body_.size() + bytes.size() > maxBody_) return finish(Failure::TooLarge), false;
    body_.append(bytes);
    return true;
}

void HttpGet::finish(Failure failure) {
    if (ended_) return;
    failure_ = failure;
    state_ = State::Done;
    abort();
    emit finished();
}

} // namespace webview
