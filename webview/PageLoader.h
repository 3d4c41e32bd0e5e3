// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/HttpGet.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace webview {

// Fetches the page of one navigation: GET over plain http, redirects within the site followed a few
// times at most, and the answer judged (a failure, a body that is no page, or a page to clean). It
// holds one request at a time; the view decides what is shown and when a navigation is given up.
class PageLoader : public QObject {
    Q_OBJECT
public:
    explicit PageLoader(int timeoutMs, QObject* parent = nullptr);

    // A new navigation: the redirect count starts again.
    void load(const QUrl& url);
    // Drops the request in flight, if any; nothing more is reported for it.
    void abort();

    // The page being fetched (after the redirects followed so far).
    QUrl url() const { return url_; }
    bool isFetching() const { return request_ != nullptr; }
    int timeoutMs() const { return timeoutMs_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

signals:
    // A request has gone out (the first one or one after a redirect).
    void started();
    // A redirect within the site is about to be followed; what was under way for the former address
    // is over.
    void redirecting();
    // A redirect led to another site; its body is never read.
    void leftSite(const QUrl& from, const QUrl& target);
    // The navigation failed; failure is a PageFailure.
    void failed(int failure, const QString& detail);
    // The server's page (of any status) is here, to be cleaned.
    void answered(const QByteArray& body, const QByteArray& contentType, bool html);

private:
    void fetch(const QUrl& url);
    void onHeaders();
    void redirect(const QUrl& target);
    void onFinished();

    QPointer<HttpGet> request_;
    QUrl url_;
    int redirects_ = 0; // followed for the navigation under way
    int timeoutMs_;
};

} // namespace webview
