#pragma once

#include "online/webview/PageCleaner.h"
#include "online/webview/PageWorker.h"
#include "online/webview/PanelDocument.h"

#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;

// The side panel's web view. Every page it is meant to show is the program's own (the help page)
// or the game server's, but those arrive over plain HTTP, so a page is treated as hostile: it is
// decoded, parsed by libxml2 and rebuilt from a short list of elements and attributes (PageCleaner)
// on a thread of its own, and the rich-text engine sees only that rebuild. A page beyond the
// cleaner's bounds gets a short page of the panel's own instead. GET over http and https, redirects
// within the site followed, a time-out, same-site links followed in the panel and other sites handed
// to the desktop's browser. No script ever runs, nothing is read from the disk, and images come only
// from the page's own site, fetched, checked and decoded by the view itself.
//
// Loading never blocks: Navigate() returns at once, and a newer navigation cancels the one in
// flight. While a page loads the pointer over the panel is busy, and after a moment a short
// "正在加载…" line replaces the old page.
class TWebBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // "about:blank", or an http/https address to GET exactly as given (percent-escapes are sent as
    // they stand, never encoded twice).
    void Navigate(const QString& url);
    // Shows html as the current document (the help page), with about:blank as its address.
    void WriteDocument(const QString& html);

    // The page shown: its final address after redirects, about:blank for a written document.
    QUrl url() const { return FUrl; }
    bool isLoading() const { return FReply != nullptr || FCleaning != 0; }

    // Where links to other sites go; the desktop's browser unless a test sets another.
    using ExternalOpener = std::function<void(const QUrl&)>;
    void setExternalOpener(ExternalOpener opener) { FOpenExternally = std::move(opener); }
    void setTimeoutMs(int ms) { FTimeoutMs = ms; }
    void setPageBounds(const online::PageBounds& bounds) { FBounds = bounds; }

    // The images of the page shown as they were decoded, by the cleaner's index.
    QImage pageImage(int index) const { return FImageHandler.image(index); }
    // Resources the rich-text engine asked the documents shown for (never loaded); for tests.
    int resourceRequests() const;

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
                          bool html, const QUrl& url, const online::PageBounds& bounds, const ViewArea& area);
    void imageDecodeRequested(quint64 generation, int index, const QByteArray& bytes);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void start(const QUrl& url);
    void cancel();
    void onReadyRead();
    void redirect(const QUrl& target);
    void onFinished();
    void onTimeout();
    void onPrepared(quint64 generation, const PreparedPage& page);
    void onImageDecoded(quint64 generation, int index, const QImage& image);
    void fail(int failure, const QString& detail = {});
    void showOwnPage(const QString& html, const QUrl& url, bool ok);
    void showPage(const online::CleanPage& page, const QUrl& url);
    void install(const PreparedPage& page, const QUrl& url);
    void endLoading(bool ok);
    void onAnchorClicked(const QUrl& link);
    void fetchImage(int index, const QUrl& url);
    QNetworkAccessManager* network();
    PageWorker* worker();

    QNetworkAccessManager* FNetwork = nullptr; // made at the first navigation, not at start-up
    QPointer<QNetworkReply> FReply;
    QByteArray FBody;
    QUrl FUrl{QStringLiteral("about:blank")}; // the page shown
    QUrl FLoadingUrl;                         // the page being fetched
    int FRedirects = 0;                       // followed for the navigation under way
    QTimer FDeadline;
    QTimer FLoadingHint;
    int FTimeoutMs;
    ExternalOpener FOpenExternally;
    online::PageBounds FBounds;
    quint64 FGeneration = 0; // of the page being loaded or shown; results of older ones are dropped
    quint64 FCleaning = 0;   // the generation being cleaned by the worker, 0 for none
    // The newest generation, for the worker to skip what no one waits for any more.
    std::shared_ptr<std::atomic<quint64>> FWanted = std::make_shared<std::atomic<quint64>>(0);
    QThread FWorkerThread;
    PageWorker* FWorker = nullptr;
    std::shared_ptr<PanelDocument> FDocument;
    PanelImages FImageHandler;
    QHash<int, QList<int>> FImagePositions;
    QList<QPointer<QNetworkReply>> FImageReplies;
    qint64 FImagePixels = 0; // decoded so far for the page shown
    int FFormerResourceRequests = 0;
};
