#include "online/webview/TWebBrowser.h"

#include "online/webview/PageWorker.h"
#include "online/webview/WebPage.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

using online::PageFailure;

const QUrl kBlank(QStringLiteral("about:blank"));
// A fast answer replaces the page at once; only a slow one is worth a "正在加载…" line in between.
constexpr int kLoadingHintDelayMs = 300;
// The images of one page together, decoded; each on its own is bounded by online::kMaxImagePixels.
constexpr qint64 kMaxPagePixels = 4 * online::kMaxImagePixels;
// A browser's body margin around the text.
constexpr int kDocumentMargin = 8;

bool isWeb(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QNetworkRequest requestFor(const QUrl& url) {
    QNetworkRequest request(url);
    // Redirects are the view's to follow (onFinished): within the site they are, elsewhere never.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Sorvika"));
    return request;
}

// What the network layer says, in the player's language.
QString reasonText(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到这台服务器");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器关闭了连接");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("网络不通");
    default:
        return {};
    }
}

bool isUnreachable(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError ||
           error == QNetworkReply::RemoteHostClosedError ||
           error == QNetworkReply::NetworkSessionFailedError ||
           error == QNetworkReply::TemporaryNetworkFailureError ||
           error == QNetworkReply::UnknownNetworkError;
}

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent), FTimeoutMs(online::kPageTimeoutMs) {
    setObjectName(QStringLiteral("WB"));
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A browser control's page: white, with the usual 8-pixel body margin around the text.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    // Pages name their faces themselves ("FONT-FAMILY:宋体"); the program puts its stand-ins in
    // their place where the desktop lacks them (app/Fonts.h), before any page is shown.
    // From the start the document is one of ours, which resolves nothing by itself.
    showPage(online::CleanPage(), kBlank);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FOpenExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &TWebBrowser::onTimeout);
    FLoadingHint.setSingleShot(true);
    FLoadingHint.setInterval(kLoadingHintDelayMs);
    connect(&FLoadingHint, &QTimer::timeout, this, [this] {
        if (isLoading()) showOwnPage(online::loadingPage(FLoadingUrl), FUrl, true);
    });
    connect(this, &QTextBrowser::anchorClicked, this, &TWebBrowser::onAnchorClicked);
}

TWebBrowser::~TWebBrowser() {
    cancel();
    if (FWorkerThread.isRunning()) {
        FWorkerThread.quit();
        FWorkerThread.wait();
    }
    delete FWorker;
    setDocument(nullptr); // the view lets go of the page's document before it goes
}

QNetworkAccessManager* TWebBrowser::network() {
    if (!FNetwork) FNetwork = new QNetworkAccessManager(this);
    return FNetwork;
}

PageWorker* TWebBrowser::worker() {
    if (FWorker) return FWorker;
    static const int registered = [] {
        qRegisterMetaType<PreparedPage>();
        qRegisterMetaType<ViewArea>();
        qRegisterMetaType<online::PageBounds>();
        return 0;
    }();
    (void)registered;
    FWorker = new PageWorker(FWanted, thread(), font(), kDocumentMargin);
    FWorker->moveToThread(&FWorkerThread);
    connect(this, &TWebBrowser::prepareRequested, FWorker, &PageWorker::prepare);
    connect(this, &TWebBrowser::imageDecodeRequested, FWorker, &PageWorker::decodeImage);
    connect(FWorker, &PageWorker::prepared, this, &TWebBrowser::onPrepared);
    connect(FWorker, &PageWorker::imageDecoded, this, &TWebBrowser::onImageDecoded);
    FWorkerThread.setObjectName(QStringLiteral("side panel pages"));
    // Below the window's own thread where the system allows it, so that the window is served first.
    FWorkerThread.start(QThread::LowPriority);
    return FWorker;
}

void TWebBrowser::Navigate(const QString& text) {
    emit navigateRequested(text);
    // Tolerant parsing keeps every %XX escape as it stands, so the request line carries exactly
    // the bytes the caller encoded.
    const QUrl url(text, QUrl::TolerantMode);
    cancel();
    if (url == kBlank) {
        showPage(online::CleanPage(), kBlank);
        emit loadFinished(true);
        return;
    }
    if (!url.isValid() || !isWeb(url) || url.host().isEmpty()) {
        FLoadingUrl = url;
        fail(int(PageFailure::Unsupported));
        return;
    }
    FRedirects = 0;
    start(url);
}

void TWebBrowser::WriteDocument(const QString& html) {
    cancel();
    // The program's own text is small: cleaned here, under the same rules as any page.
    online::CleanPage page = online::cleanPage(html, kBlank, FBounds);
    if (page.refused) page = online::cleanPage(online::errorPage(PageFailure::TooComplex, kBlank), kBlank);
    showPage(page, kBlank);
}

void TWebBrowser::start(const QUrl& url) {
    FLoadingUrl = url;
    FBody.clear();
    FReply = network()->get(requestFor(url));
    connect(FReply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > online::kMaxPageBytes) fail(int(PageFailure::TooLarge));
    });
    connect(FReply, &QNetworkReply::readyRead, this, &TWebBrowser::onReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &TWebBrowser::onFinished);
    FDeadline.start(FTimeoutMs);
    FLoadingHint.start();
    viewport()->setCursor(Qt::BusyCursor);
}

void TWebBrowser::cancel() {
    FWanted->store(++FGeneration);
    FCleaning = 0;
    FDeadline.stop();
    FLoadingHint.stop();
    if (!FReply) return;
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TWebBrowser::onReadyRead() {
    FBody += FReply->readAll();
    if (FBody.size() > online::kMaxPageBytes) fail(int(PageFailure::TooLarge));
}

// The site is the one the player asked for. A redirect within it is followed (a few times at
// most); one that leaves it ends the navigation here, as a link to another site would, with a page
// that names where it went.
void TWebBrowser::redirect(const QUrl& target) {
    const QUrl from = FLoadingUrl;
    if (!online::sameSite(target, from) || target.host().isEmpty()) {
        cancel();
        FBody.clear();
        showOwnPage(online::offSitePage(from, target), from, false);
        return;
    }
    if (++FRedirects > online::kMaxRedirects) return fail(int(PageFailure::TooManyRedirects));
    cancel();
    start(target);
}

void TWebBrowser::onTimeout() {
    if (isLoading()) fail(int(PageFailure::TimedOut));
}

void TWebBrowser::onFinished() {
    QNetworkReply* reply = FReply;
    FBody += reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl finalUrl = reply->url();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    if (FBody.size() > online::kMaxPageBytes) return fail(int(PageFailure::TooLarge));
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (location.isValid() && status >= 300 && status < 400)
        return redirect(finalUrl.resolved(location.toUrl()));
    if (status == 0) {
        // No HTTP answer at all: the failure is the network's.
        FLoadingUrl = finalUrl.isEmpty() ? FLoadingUrl : finalUrl;
        if (error == QNetworkReply::TimeoutError) return fail(int(PageFailure::TimedOut));
        const QString reason = reasonText(error);
        return fail(int(isUnreachable(error) ? PageFailure::Unreachable : PageFailure::Other),
                    reason.isEmpty() ? reply->errorString() : reason);
    }
    if (FBody.isEmpty()) {
        FLoadingUrl = finalUrl;
        return fail(int(PageFailure::NoPage),
                    QStringLiteral("HTTP %1 %2")
                        .arg(status)
                        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    }
    // An error status with a body is the server's own error page, shown like any other.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    const bool html = type.isEmpty() || type == "text/html" || type == "application/xhtml+xml";
    if (!html && !type.startsWith("text/")) {
        FLoadingUrl = finalUrl;
        return fail(int(PageFailure::NotAPage), QString::fromLatin1(type));
    }
    // The reply is done with; the page is decoded, cleaned and made a document off this thread.
    const QByteArray body = FBody;
    FBody.clear();
    FReply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    FDeadline.stop();
    FLoadingUrl = finalUrl;
    FCleaning = FGeneration;
    worker();
    // The text area as it is with no scroll bar shown.
    const QRect area = contentsRect();
    emit prepareRequested(FGeneration, body, contentType, html, finalUrl, FBounds,
                          {area.width(), area.height()});
}

void TWebBrowser::onPrepared(quint64 generation, const PreparedPage& prepared) {
    if (generation != FCleaning) return; // a page no one waits for any more
    FCleaning = 0;
    if (prepared.page.refused || !prepared.document) return fail(int(PageFailure::TooComplex));
    FLoadingHint.stop();
    install(prepared, FLoadingUrl);
    endLoading(true);
}

void TWebBrowser::fail(int failure, const QString& detail) {
    const QUrl url = FLoadingUrl;
    cancel();
    FBody.clear();
    showOwnPage(online::errorPage(PageFailure(failure), url, detail), url, false);
}

void TWebBrowser::showOwnPage(const QString& html, const QUrl& url, bool loading) {
    showPage(online::cleanPage(html, url, FBounds), url);
    if (!loading) endLoading(false);
}

void TWebBrowser::endLoading(bool ok) {
    viewport()->unsetCursor();
    emit loadFinished(ok);
}

void TWebBrowser::showPage(const online::CleanPage& page, const QUrl& url) {
    PreparedPage prepared;
    prepared.page = page;
    prepared.document.reset(makePanelDocument(page, font(), kDocumentMargin));
    if (!page.images.isEmpty()) prepared.imagePositions = imagePositions(*prepared.document);
    install(prepared, url);
}

void TWebBrowser::install(const PreparedPage& prepared, const QUrl& url) {
    for (const auto& reply : std::as_const(FImageReplies)) {
        if (reply) reply->abort();
    }
    FImageReplies.clear();
    FImageHandler.clear();
    FImagePixels = 0;
    FUrl = url;
    const online::CleanPage& page = prepared.page;
    setVerticalScrollBarPolicy(page.hidesVerticalScrollBar       ? Qt::ScrollBarAlwaysOff
                               : prepared.needsVerticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
    // Text wraps at the panel's width; only something wider than the panel needs the bar.
    setHorizontalScrollBarPolicy(page.hidesHorizontalScrollBar ? Qt::ScrollBarAlwaysOff
                                                               : Qt::ScrollBarAsNeeded);
    PanelDocument* doc = prepared.document.get();
    doc->documentLayout()->registerHandler(QTextFormat::ImageObject, &FImageHandler);
    setDocument(doc);
    doc->setLayoutEnabled(true);
    if (FDocument) FFormerResourceRequests += FDocument->resourceRequests();
    FDocument = prepared.document;
    FImagePositions = prepared.imagePositions;
    for (int i = 0; i < page.images.size(); ++i)
        fetchImage(i, page.images[i]);
}

int TWebBrowser::resourceRequests() const {
    return FFormerResourceRequests + (FDocument ? FDocument->resourceRequests() : 0);
}

QVariant TWebBrowser::loadResource(int type, const QUrl& name) {
    // Never asked while a PanelDocument is shown; not null, so that nothing falls back to files.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return QByteArray("");
}

void TWebBrowser::fetchImage(int index, const QUrl& url) {
    QNetworkRequest request(url);
    // An image comes from the page's own site, never by way of a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Sorvika"));
    request.setTransferTimeout(FTimeoutMs);
    QNetworkReply* reply = network()->get(request);
    FImageReplies << reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > online::kMaxImageBytes || total > online::kMaxImageBytes) reply->abort();
    });
    const quint64 generation = FGeneration;
    connect(reply, &QNetworkReply::finished, this, [this, reply, index, generation] {
        reply->deleteLater();
        FImageReplies.removeAll(reply);
        if (generation != FGeneration) return; // the page it was for is gone
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            emit imageLoaded(index);
            return;
        }
        worker();
        emit imageDecodeRequested(generation, index, reply->readAll());
    });
}

void TWebBrowser::onImageDecoded(quint64 generation, int index, const QImage& image) {
    if (generation != FGeneration) return;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (!image.isNull() && FImagePixels + pixels <= kMaxPagePixels) {
        FImagePixels += pixels;
        FImageHandler.insert(index, image);
        // Only the lines that hold the image are laid out again.
        for (int position : FImagePositions.value(index))
            FDocument->markContentsDirty(position, 1);
        viewport()->update();
    }
    emit imageLoaded(index);
}

void TWebBrowser::onAnchorClicked(const QUrl& link) {
    const QUrl target = FUrl.resolved(link);
    switch (online::linkAction(FUrl, target)) {
    case online::LinkAction::Navigate:
        Navigate(target.toString(QUrl::FullyEncoded));
        break;
    case online::LinkAction::ScrollToAnchor:
        scrollToAnchor(target.fragment());
        break;
    case online::LinkAction::OpenExternally:
        FOpenExternally(target);
        break;
    case online::LinkAction::Ignore:
        break;
    }
}
