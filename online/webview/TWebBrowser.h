#pragma once

#include <QHash>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// The side panel's web view. Every page it shows is the program's own (the help page) or the game
// server's, so a rich-text view with its own fetching does: GET over http and https, redirects
// followed, a time-out, the page decoded by its charset, same-site links followed in the panel and
// other sites handed to the desktop's browser. No script ever runs, nothing is read from the disk,
// and images come only from the page's own site.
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
    bool isLoading() const { return FReply != nullptr; }

    // Where links to other sites go; the desktop's browser unless a test sets another.
    using ExternalOpener = std::function<void(const QUrl&)>;
    void setExternalOpener(ExternalOpener opener) { FOpenExternally = std::move(opener); }
    void setTimeoutMs(int ms) { FTimeoutMs = ms; }

signals:
    // Every navigation asked for, before anything is fetched.
    void navigateRequested(const QString& url);
    // A navigation has ended: true when the server's page (of any status) is shown, false when the
    // panel shows its own error page instead. Not emitted for a navigation that a newer one cancelled.
    void loadFinished(bool ok);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void start(const QUrl& url);
    void cancel();
    void onReadyRead();
    void onFinished();
    void onTimeout();
    void fail(int failure, const QString& detail = {});
    void showPage(const QString& text, bool plainText, const QUrl& url);
    void endLoading(bool ok);
    void onAnchorClicked(const QUrl& link);
    void fetchImage(const QUrl& url);
    QNetworkAccessManager* network();

    QNetworkAccessManager* FNetwork = nullptr; // made at the first navigation, not at start-up
    QPointer<QNetworkReply> FReply;
    QByteArray FBody;
    QUrl FUrl{QStringLiteral("about:blank")}; // the page shown
    QUrl FLoadingUrl;                         // the page being fetched
    QTimer FDeadline;
    QTimer FLoadingHint;
    int FTimeoutMs;
    ExternalOpener FOpenExternally;
    QHash<QUrl, QImage> FImages; // images of the page shown, by resolved address
    QHash<QUrl, QPointer<QNetworkReply>> FImageReplies;
};
