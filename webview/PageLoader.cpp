// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PageLoader.h"

#include "webview/WebPage.h"

namespace webview {

namespace {

// What the socket says, in the player's language.
QString reasonText(const HttpGet& request) {
    switch (request.socketError()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到这台服务器");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("服务器关闭了连接");
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::UnknownSocketError:
        return QStringLiteral("网络不通");
    default:
        return request.socketErrorString();
    }
}

} // namespace

PageLoader::PageLoader(int timeoutMs, QObject* parent) : QObject(parent), timeoutMs_(timeoutMs) {}

void PageLoader::load(const QUrl& url) {
    redirects_ = 0;
    fetch(url);
}

void PageLoader::fetch(const QUrl& url) {
    url_ = url;
    request_ = new HttpGet(url, kMaxPageBytes, timeoutMs_, this);
    connect(request_, &HttpGet::headersReceived, this, &PageLoader::onHeaders);
    connect(request_, &HttpGet::finished, this, &PageLoader::onFinished);
    emit started();
}

void PageLoader::abort() {
    if (!request_) return;
    HttpGet* request = request_;
    request_ = nullptr;
    request->abort(); // the connection goes now, whatever the answer was doing
    request->deleteLater();
}

// The site is the one the player asked for. A redirect within it is followed (a few times at
// most); one that leaves it ends the navigation here, as a link to another site would, with a page
// that names where it went. Its body is never read.
void PageLoader::onHeaders() {
    const int status = request_->status();
    const QByteArray location = request_->header("Location");
    if (status < 300 || status >= 400 || location.isEmpty()) return;
    const QUrl relative = QUrl::fromEncoded(location, QUrl::TolerantMode);
    const QUrl target = request_->url().resolved(relative);
    // An address that does not parse, or a web address without a host, names no place to go:
    // the answer is not one the panel understands, whichever site it meant.
    const bool web = target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https");
    if (!relative.isValid() || !target.isValid() || target.toString().isEmpty() ||
        (web && target.host().isEmpty()))
        return emit failed(int(PageFailure::Malformed), {});
    redirect(target);
}

void PageLoader::redirect(const QUrl& target) {
    const QUrl from = url_;
    if (!sameSite(target, from) || target.host().isEmpty()) return emit leftSite(from, target);
    if (++redirects_ > kMaxRedirects) return emit failed(int(PageFailure::TooManyRedirects), {});
    emit redirecting();
    abort();
    fetch(target);
}

void PageLoader::onFinished() {
    HttpGet* request = request_;
    request_ = nullptr;
    request->deleteLater();
    switch (request->failure()) {
    case HttpGet::Failure::None:
        break;
    case HttpGet::Failure::Unreachable:
        return emit failed(int(PageFailure::Unreachable), reasonText(*request));
    case HttpGet::Failure::TimedOut:
        return emit failed(int(PageFailure::TimedOut), {});
    case HttpGet::Failure::TooLarge:
        return emit failed(int(PageFailure::TooLarge), {});
    case HttpGet::Failure::Truncated:
        return emit failed(int(PageFailure::CutOff), {});
    case HttpGet::Failure::Malformed:
        return emit failed(int(PageFailure::Malformed), {});
    }
    const int status = request->status();
    if (request->body().isEmpty()) {
        return emit failed(int(PageFailure::NoPage),
                           QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(request->reasonPhrase())));
    }
    // Nothing but the bytes as they are was asked for; a server that packs them anyway sent no page.
    const QByteArray encoding = request->header("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return emit failed(int(PageFailure::NotAPage), QString::fromLatin1(encoding));
    // An error status with a body is the server's own error page, shown like any other.
    const QByteArray contentType = request->header("Content-Type");
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    const bool html = type.isEmpty() || type == "text/html" || type == "application/xhtml+xml";
    if (!html && !type.startsWith("text/")) return emit failed(int(PageFailure::NotAPage), QString::fromLatin1(type));
    emit answered(request->body(), contentType, html);
}

} // namespace webview
