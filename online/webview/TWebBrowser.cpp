#include "online/webview/TWebBrowser.h"

#include "online/webview/WebPage.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using online::PageFailure;

const QUrl kBlank(QStringLiteral("about:blank"));
// Pages name their faces themselves ("FONT-FAMILY:宋体"); where a face is missing, the window's
// stand-ins take its place instead of fontconfig's Latin default. 宋体 sets Latin letters at half the
// width of a Chinese character; of the Noto faces the mono one does the same.
void installSongTiSubstitutes() {
    static const bool installed = [] {
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("SimSun"), QStringLiteral("Noto Sans Mono CJK SC")});
        return true;
    }();
    (void)installed;
}

// A fast answer replaces the page at once; only a slow one is worth a "正在加载…" line in between.
constexpr int kLoadingHintDelayMs = 300;

bool isWeb(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QNetworkRequest requestFor(const QUrl& url) {
    QNetworkRequest request(url);
    // Redirects as a browser follows them, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(online::kMaxRedirects);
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

// A browser's "normal" line height is the face's ascent plus descent, rounded once; Qt rounds
// each up and adds the leading, a pixel or two more a line. Pages that set no height of their own
// get the browser's, so the help page keeps the spacing it was written for.
void useBrowserLineHeights(QTextDocument* document) {
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().lineHeightType() != QTextBlockFormat::SingleHeight) continue;
        const QTextCharFormat text =
            block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        const QFontMetricsF metrics(text.font());
        QTextBlockFormat format;
        format.setLineHeight(qRound(metrics.ascent() + metrics.descent()), QTextBlockFormat::FixedHeight);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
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
    document()->setDocumentMargin(8);
    installSongTiSubstitutes();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FOpenExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &TWebBrowser::onTimeout);
    FLoadingHint.setSingleShot(true);
    FLoadingHint.setInterval(kLoadingHintDelayMs);
    connect(&FLoadingHint, &QTimer::timeout, this, [this] {
        if (isLoading()) setHtml(online::loadingPage(FLoadingUrl));
    });
    connect(this, &QTextBrowser::anchorClicked, this, &TWebBrowser::onAnchorClicked);
}

TWebBrowser::~TWebBrowser() {
    cancel();
}

QNetworkAccessManager* TWebBrowser::network() {
    if (!FNetwork) FNetwork = new QNetworkAccessManager(this);
    return FNetwork;
}

void TWebBrowser::Navigate(const QString& text) {
    emit navigateRequested(text);
    // Tolerant parsing keeps every %XX escape as it stands, so the request line carries exactly
    // the bytes the caller encoded.
    const QUrl url(text, QUrl::TolerantMode);
    cancel();
    if (url == kBlank) {
        showPage(QString(), false, kBlank);
        emit loadFinished(true);
        return;
    }
    if (!url.isValid() || !isWeb(url) || url.host().isEmpty()) {
        FLoadingUrl = url;
        fail(int(PageFailure::Unsupported));
        return;
    }
    start(url);
}

void TWebBrowser::WriteDocument(const QString& html) {
    cancel();
    showPage(html, false, kBlank);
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
    if (error == QNetworkReply::TooManyRedirectsError) return fail(int(PageFailure::TooManyRedirects));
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
    const QString text = online::decodePage(FBody, contentType);
    cancel();
    FBody.clear();
    showPage(text, !html, finalUrl);
    endLoading(true);
}

void TWebBrowser::fail(int failure, const QString& detail) {
    const QUrl url = FLoadingUrl;
    cancel();
    FBody.clear();
    showPage(online::errorPage(PageFailure(failure), url, detail), false, url);
    endLoading(false);
}

void TWebBrowser::endLoading(bool ok) {
    viewport()->unsetCursor();
    emit loadFinished(ok);
}

void TWebBrowser::showPage(const QString& text, bool plainText, const QUrl& url) {
    for (const auto& reply : std::as_const(FImageReplies)) {
        if (reply) reply->abort();
    }
    FImageReplies.clear();
    FImages.clear();
    FUrl = url;
    document()->setBaseUrl(url);
    const online::HiddenScrollBars hidden =
        plainText ? online::HiddenScrollBars{} : online::hiddenScrollBars(text);
    setVerticalScrollBarPolicy(hidden.vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Text wraps at the panel's width; only something wider than the panel needs the bar.
    setHorizontalScrollBarPolicy(hidden.horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (plainText) {
        setPlainText(text);
    } else {
        setHtml(text);
        useBrowserLineHeights(document());
    }
}

QVariant TWebBrowser::loadResource(int type, const QUrl& name) {
    // Nothing comes from the disk or from another site; style sheets of pages are their own.
    if (type != QTextDocument::ImageResource) return {};
    const QUrl url = FUrl.resolved(name);
    if (!isWeb(url) || !online::sameSite(url, FUrl)) return {};
    if (const auto it = FImages.constFind(url); it != FImages.cend()) return *it;
    if (!FImageReplies.contains(url)) fetchImage(url);
    return {};
}

void TWebBrowser::fetchImage(const QUrl& url) {
    QNetworkRequest request = requestFor(url);
    request.setTransferTimeout(FTimeoutMs);
    QNetworkReply* reply = network()->get(request);
    FImageReplies.insert(url, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > online::kMaxPageBytes || total > online::kMaxPageBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (FImageReplies.value(url) != reply) return; // the page it was for is gone
        FImageReplies.remove(url);
        QImage image;
        if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
        FImages.insert(url, image); // a broken image is not asked for again
        if (image.isNull()) return;
        // The layout asks for its images again and now finds this one.
        document()->markContentsDirty(0, document()->characterCount());
        viewport()->update();
    });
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
