// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/PageCleaner.h"
#include "webview/PageImageLoader.h"
#include "webview/PageLoader.h"
#include "webview/PageWorker.h"
#include "webview/PanelDocument.h"
#include "webview/TitleToolTips.h"

#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

namespace webview {

// The side panel's web view. Every page it is meant to show is the program's own (the help page)
// or the game server's, but those arrive over plain HTTP, so a page is treated as hostile: it is
// decoded, parsed by libxml2 and rebuilt from a short list of elements and attributes (PageCleaner)
// on a thread of its own, and the rich-text engine sees only that rebuild. A page beyond the
// cleaner's bounds gets a short page of the panel's own instead. GET over plain http (HttpGet, each
// request bounded and on a connection of its own), redirects within the site followed, one deadline
// for each request, same-site links followed in the panel and other sites (https ones too) handed
// to the desktop's browser. No script ever runs, nothing is read from the disk, and images come only
// from the page's own site, fetched, checked and decoded by the view itself.
//
// Loading never blocks: Navigate() returns at once, and a newer navigation cancels the one in
// flight. While a page loads the pointer over the panel is busy, and after a moment a short
// "正在加载…" line replaces the old page.
//
// The view composes the jobs: PageLoader fetches a navigation's page, the worker cleans it and makes
// it a document, PageImageLoader brings in its images and TitleToolTips shows its titles.
class TWebBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // "about:blank", or an http address to GET exactly as given (percent-escapes are sent as
    // they stand, never encoded twice).
    void Navigate(const QString& url);
    // Shows html as the current document (the help page), with about:blank as its address.
    void WriteDocument(const QString& html);

    // The page shown: its final address after redirects, about:blank for a written document.
    QUrl url() const { return url_; }
    bool isLoading() const { return loader_.isFetching() || cleaning_ != 0; }

    // Where links to other sites go; the desktop's browser unless a test sets another.
    using ExternalOpener = std::function<void(const QUrl&)>;
    void setExternalOpener(ExternalOpener opener) { openExternally_ = std::move(opener); }
    void setTimeoutMs(int ms) {
        loader_.setTimeoutMs(ms);
        images_.setTimeoutMs(ms);
    }
    void setPageBounds(const PageBounds& bounds) { bounds_ = bounds; }

    // The images of the page shown as they were decoded, by the cleaner's index.
    QImage pageImage(int index) const { return images_.image(index); }
    // Resources the rich-text engine asked the documents shown for (never loaded); for tests.
    int resourceRequests() const;
    // Image requests open at this moment; at most kMaxImagesInFlight.
    int imagesInFlight() const { return images_.inFlight(); }
    static constexpr int kMaxImagesInFlight = PageImageLoader::kMaxInFlight;

signals:
    // Every navigation asked for, before anything is fetched.
    void navigateRequested(const QString& url);
    // A navigation has ended: true when the server's page (of any status) is shown, false when the
    // panel shows its own page instead. Not emitted for a navigation that a newer one cancelled.
    void loadFinished(bool ok);
    // An image of the page shown has been fetched and decoded (or refused: null).
    void imageLoaded(int index);

    // To the worker thread.
    void prepareRequested(quint64 generation, const QByteArray& body, const QByteArray& contentType,
                          bool html, const QUrl& url, const PageBounds& bounds, const ViewArea& area);
    void imageDecodeRequested(quint64 generation, int index, const QByteArray& bytes);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    bool viewportEvent(QEvent* event) override;

private:
    void start();
    void cancel();
    void onAnswered(const QByteArray& body, const QByteArray& contentType, bool html);
    void onPrepared(quint64 generation, const PreparedPage& page);
    void fail(int failure, const QString& detail = {});
    void showOwnPage(const QString& html, const QUrl& url, bool ok);
    void showPage(const CleanPage& page, const QUrl& url);
    void install(const PreparedPage& page, const QUrl& url);
    void endLoading(bool ok);
    void onAnchorClicked(const QUrl& link);
    PageWorker* worker();

    QUrl url_{QStringLiteral("about:blank")}; // the page shown
    QTimer loadingHint_;
    ExternalOpener openExternally_;
    PageBounds bounds_;
    quint64 generation_ = 0; // of the page being loaded or shown; results of older ones are dropped
    quint64 cleaning_ = 0;   // the generation being cleaned by the worker, 0 for none
    // The newest generation, for the worker to skip what no one waits for any more.
    std::shared_ptr<std::atomic<quint64>> wanted_ = std::make_shared<std::atomic<quint64>>(0);
    QThread workerThread_;
    PageWorker* worker_ = nullptr;
    std::shared_ptr<PanelDocument> document_;
    PageLoader loader_;
    PageImageLoader images_;
    TitleToolTips toolTips_;
    int formerResourceRequests_ = 0;
};

} // namespace webview
