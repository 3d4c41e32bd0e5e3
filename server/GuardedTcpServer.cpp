// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/GuardedTcpServer.h"

#include "server/HttpResponse.h"
#include "server/Pages.h"

namespace server {
namespace {

// How long a closing connection may take to hand over what is still to be written (a client that
// reads nothing would keep it for good) before it is cut.
constexpr int kClosingGraceMs = 2000;
constexpr int kRefusedReportMs = 10'000;

} // namespace

class GuardedTcpServer::Socket : public QTcpSocket {
public:
    enum class Phase { Idle, Receiving, Closing };

    Socket(std::shared_ptr<Counts> counts, int idleTimeoutMs, QObject* parent)
        : QTcpSocket(parent), idleTimeoutMs(idleTimeoutMs), counts_(std::move(counts)) {
        timer.setSingleShot(true);
        // A time-out ends no sooner than it says (a coarse timer may fire 5 % early).
        timer.setTimerType(Qt::PreciseTimer);
    }
    ~Socket() override {
        if (!counted_) return;
        --counts_->total;
        if (perAddress_) {
            auto it = counts_->perAddress.find(peer_);
            if (--*it == 0) counts_->perAddress.erase(it);
        }
    }
    void count(const QHostAddress& peer, bool perAddress) {
        counted_ = true;
        peer_ = peer;
        perAddress_ = perAddress;
        ++counts_->total;
        if (perAddress) ++counts_->perAddress[peer];
    }

    const int idleTimeoutMs;
    QTimer timer;
    Phase phase = Phase::Idle;
    qint64 requestBytes = 0;
    bool lineSeen = false;
    bool http10 = false;

private:
    std::shared_ptr<Counts> counts_;
    QHostAddress peer_;
    bool counted_ = false, perAddress_ = false;
};

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, Note note, QObject* parent)
    : QTcpServer(parent), limits_(std::move(limits)), note_(std::move(note)) {
    refusedReport_.setSingleShot(true);
    refusedReport_.setInterval(kRefusedReportMs);
    connect(&refusedReport_, &QTimer::timeout, this, [this] {
        for (auto it = refused_.cbegin(); it != refused_.cend(); ++it)
            if (note_) note_(it.key().first.toString(), 503, it.key().second, it.value());
        refused_.clear();
    });
}

void GuardedTcpServer::requestComplete(QTcpSocket* plain) {
    auto* socket = dynamic_cast<Socket*>(plain);
    if (!socket || socket->phase == Socket::Phase::Closing) return;
    socket->requestBytes = 0;
    socket->lineSeen = false;
    socket->phase = Socket::Phase::Idle;
    // An answer may wait on the database: the idle clock starts once it is written.
    socket->timer.stop();
}

void GuardedTcpServer::answered(QTcpSocket* plain) {
    auto* socket = dynamic_cast<Socket*>(plain);
    if (!socket || socket->phase != Socket::Phase::Idle) return;
    socket->timer.start(socket->idleTimeoutMs);
}

bool GuardedTcpServer::isHttp10(QTcpSocket* plain) {
    auto* socket = dynamic_cast<Socket*>(plain);
    return socket && socket->http10;
}

void GuardedTcpServer::closeAfterWriting(QTcpSocket* plain) {
    auto* socket = dynamic_cast<Socket*>(plain);
    if (!socket) {
        plain->disconnectFromHost();
        return;
    }
    if (socket->phase == Socket::Phase::Closing) return;
    socket->phase = Socket::Phase::Closing;
    socket->timer.start(kClosingGraceMs);
    socket->disconnectFromHost();
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new Socket(counts_, limits_.idleTimeoutMs, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const bool perAddress = limits_.maxPerAddress > 0 && !limits_.exempt.contains(peer);
    if (counts_->total >= limits_.maxTotal) {
        socket->abort();
        delete socket;
        refuse(peer, QStringLiteral("total cap"));
        return;
    }
    if (perAddress && counts_->perAddress.value(peer) >= limits_.maxPerAddress) {
        socket->abort();
        delete socket;
        refuse(peer, QStringLiteral("per-address cap"));
        return;
    }
    socket->count(peer, perAddress);
    connect(&socket->timer, &QTimer::timeout, this, [this, socket] { expire(socket); });
    socket->timer.start(socket->idleTimeoutMs);
    // Connected before the HTTP layer's own handler, so this runs first on every chunk.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { guard(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::refuse(const QHostAddress& peer, const QString& why) {
    ++refused_[{peer, why}];
    if (!refusedReport_.isActive()) refusedReport_.start();
}

void GuardedTcpServer::guard(Socket* socket) {
    if (socket->phase == Socket::Phase::Closing) {
        socket->readAll(); // the HTTP layer must not see any of it
        return;
    }
    const qint64 available = socket->bytesAvailable();
    if (available <= 0) return;
    if (socket->phase == Socket::Phase::Idle) {
        // The clock runs from the first byte and is not wound back by more of them, so a client
        // that trickles a byte at a time cannot keep its place longer than one that sends nothing.
        socket->phase = Socket::Phase::Receiving;
        socket->timer.start(limits_.requestTimeoutMs);
    }
    if (!socket->lineSeen) {
        const QByteArray head = socket->peek(std::min(available, limits_.maxRequestBytes + 1));
        const qsizetype end = head.indexOf('\n');
        socket->lineSeen = end >= 0;
        // Once a client speaks HTTP/1.0 its connection ends after the answer; a 1.1 request
        // pipelined behind it in the same bytes is not looked at.
        if (end >= 0 && head.first(end).trimmed().endsWith(" HTTP/1.0")) socket->http10 = true;
    }
    socket->requestBytes += available;
    if (socket->requestBytes <= limits_.maxRequestBytes) return;

    socket->phase = Socket::Phase::Closing;
    socket->readAll();
    const int code = socket->lineSeen ? 413 : 414;
    const QByteArray body = socket->lineSeen
                                ? pages::status(413, "请求过大", "请求的大小超过了服务器的限制。")
                                : pages::status(414, "地址过长", "请求的地址超过了服务器的限制。");
    socket->write(serialize({code, body}, false, true));
    if (note_) note_(socket->peerAddress().toString(), code, QStringLiteral("oversized request"), 1);
    socket->timer.start(kClosingGraceMs);
    socket->disconnectFromHost();
}

void GuardedTcpServer::expire(Socket* socket) {
    switch (socket->phase) {
    case Socket::Phase::Closing:
        socket->abort();
        return;
    case Socket::Phase::Receiving: {
        socket->readAll();
        socket->write(serialize({408, pages::status(408, "请求超时", "请求没有在规定的时间内完整到达。")},
                                false, true));
        if (note_) note_(socket->peerAddress().toString(), 408, QStringLiteral("request timed out"), 1);
        break;
    }
    case Socket::Phase::Idle:
        break;
    }
    socket->phase = Socket::Phase::Closing;
    socket->timer.start(kClosingGraceMs);
    socket->disconnectFromHost();
}

} // namespace server
