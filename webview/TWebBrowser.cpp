// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/TWebBrowser.h"

#include "webview/PageWorker.h"
#include "webview/WebPage.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QToolTip>

namespace webview {

namespace {

using webview::PageFailure;

const QUrl kBlank(QStringLiteral("about:blank"));
// A fast answer replaces the page at once; only a slow one is worth a "正在加载…" line in between.
constexpr int kLoadingHintDelayMs = 300;
// A browser's body margin around the text.
constexpr int kDocumentMargin = 8;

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

// A tooltip as the page's author wrote it: the rich-text engine behind QToolTip would take a title
// such as "<style>@import '/dev/zero'</style>" for markup and load what it names. Escaped and kept
// as it stands (blanks and line breaks included), it is only ever text.
QString plainToolTip(const QString& title) {
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + title.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent), timeoutMs_(kPageTimeoutMs) {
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
    showPage(CleanPage(), kBlank);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    openExternally_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    loadingHint_.setSingleShot(true);
    loadingHint_.setInterval(kLoadingHintDelayMs);
    connect(&loadingHint_, &QTimer::timeout, this, [this] {
        if (isLoading()) showOwnPage(loadingPage(loadingUrl_), url_, true);
    });
    connect(this, &QTextBrowser::anchorClicked, this, &TWebBrowser::onAnchorClicked);
}

TWebBrowser::~TWebBrowser() {
    cancel();
    if (workerThread_.isRunning()) {
        workerThread_.quit();
        workerThread_.wait();
    }
    delete worker_;
    setDocument(nullptr); // the view lets go of the page's document before it goes
}

PageWorker* TWebBrowser::worker() {
    if (worker_) return worker_;
    static const int registered = [] {
        qRegisterMetaType<PreparedPage>();
        qRegisterMetaType<ViewArea>();
        qRegisterMetaType<PageBounds>();
        return 0;
    }();
    (void)registered;
    worker_ = new PageWorker(wanted_, thread(), font(), kDocumentMargin);
    worker_->moveToThread(&workerThread_);
    connect(this, &TWebBrowser::prepareRequested, worker_, &PageWorker::prepare);
    connect(this, &TWebBrowser::imageDecodeRequested, worker_, &PageWorker::decodeImage);
    connect(worker_, &PageWorker::prepared, this, &TWebBrowser::onPrepared);
    connect(worker_, &PageWorker::imageDecoded, this, &TWebBrowser::onImageDecoded);
    workerThread_.setObjectName(QStringLiteral("side panel pages"));
    // Below the window's own thread where the system allows it, so that the window is served first.
    workerThread_.start(QThread::LowPriority);
    return worker_;
}

void TWebBrowser::Navigate(const QString& text) {
    emit navigateRequested(text);
    // Tolerant parsing keeps every %XX escape as it stands, so the request line carries exactly
    // the bytes the caller encoded.
    const QUrl url(text, QUrl::TolerantMode);
    cancel();
    if (url == kBlank) {
        showPage(CleanPage(), kBlank);
        emit loadFinished(true);
        return;
    }
    if (!panelFetches(url)) {
        loadingUrl_ = url;
        fail(int(PageFailure::Unsupported));
        return;
    }
    redirects_ = 0;
    start(url);
}

void TWebBrowser::WriteDocument(const QString& html) {
    cancel();
    // The program's own text is small: cleaned here, under the same rules as any page.
    CleanPage page = cleanPage(html, kBlank, bounds_);
    if (page.refused) page = cleanPage(errorPage(PageFailure::TooComplex, kBlank), kBlank);
    showPage(page, kBlank);
}

void TWebBrowser::start(const QUrl& url) {
    loadingUrl_ = url;
    request_ = new HttpGet(url, kMaxPageBytes, timeoutMs_, this);
    connect(request_, &HttpGet::headersReceived, this, &TWebBrowser::onHeaders);
    connect(request_, &HttpGet::finished, this, &TWebBrowser::onFinished);
    loadingHint_.start();
    viewport()->setCursor(Qt::BusyCursor);
}

void TWebBrowser::cancel() {
    wanted_->store(++generation_);
    cleaning_ = 0;
    loadingHint_.stop();
    abortImages(); // the page they were for is on its way out
    if (!request_) return;
    HttpGet* request = request_;
    request_ = nullptr;
    request->abort(); // the connection goes now, whatever the answer was doing
    request->deleteLater();
}

// The site is the one the player asked for. A redirect within it is followed (a few times at
// most); one that leaves it ends the navigation here, as a link to another site would, with a page
// that names where it went. Its body is never read.
void TWebBrowser::onHeaders() {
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
        return fail(int(PageFailure::Malformed));
    redirect(target);
}

void TWebBrowser::redirect(const QUrl& target) {
    const QUrl from = loadingUrl_;
    if (!sameSite(target, from) || target.host().isEmpty()) {
        cancel();
        showOwnPage(offSitePage(from, target), from, false);
        return;
    }
    if (++redirects_ > kMaxRedirects) return fail(int(PageFailure::TooManyRedirects));
    cancel();
    start(target);
}

void TWebBrowser::onFinished() {
    HttpGet* request = request_;
    request_ = nullptr;
    request->deleteLater();
    switch (request->failure()) {
    case HttpGet::Failure::None:
        break;
    case HttpGet::Failure::Unreachable:
        return fail(int(PageFailure::Unreachable), reasonText(*request));
    case HttpGet::Failure::TimedOut:
        return fail(int(PageFailure::TimedOut));
    case HttpGet::Failure::TooLarge:
        return fail(int(PageFailure::TooLarge));
    case HttpGet::Failure::Truncated:
        return fail(int(PageFailure::CutOff));
    case HttpGet::Failure::Malformed:
        return fail(int(PageFailure::Malformed));
    }
    const int status = request->status();
    if (request->body().isEmpty()) {
        return fail(int(PageFailure::NoPage),
                    QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(request->reasonPhrase())));
    }
    // Nothing but the bytes as they are was asked for; a server that packs them anyway sent no page.
    const QByteArray encoding = request->header("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return fail(int(PageFailure::NotAPage), QString::fromLatin1(encoding));
    // An error status with a body is the server's own error page, shown like any other.
    const QByteArray contentType = request->header("Content-Type");
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    const bool html = type.isEmpty() || type == "text/html" || type == "application/xhtml+xml";
    if (!html && !type.startsWith("text/")) return fail(int(PageFailure::NotAPage), QString::fromLatin1(type));
    // The page is decoded, cleaned and made a document off this thread.
    cleaning_ = generation_;
    worker();
    // The text area as it is with no scroll bar shown.
    const QRect area = contentsRect();
    emit prepareRequested(generation_, request->body(), contentType, html, loadingUrl_, bounds_,
                          {area.width(), area.height()});
}

void TWebBrowser::onPrepared(quint64 generation, const PreparedPage& prepared) {
    if (generation != cleaning_) return; // a page no one waits for any more
    cleaning_ = 0;
    if (prepared.page.refused || !prepared.document) return fail(int(PageFailure::TooComplex));
    loadingHint_.stop();
    install(prepared, loadingUrl_);
    endLoading(true);
}

void TWebBrowser::fail(int failure, const QString& detail) {
    const QUrl url = loadingUrl_;
    cancel();
    showOwnPage(errorPage(PageFailure(failure), url, detail, timeoutMs_), url, false);
}

void TWebBrowser::showOwnPage(const QString& html, const QUrl& url, bool loading) {
    CleanPage page = cleanPage(html, url, bounds_);
    // The panel's own pages cut what they quote to fit; should the bounds be set lower than that, the
    // shortest page there is still says that nothing is shown.
    if (page.refused) page = cleanPage(errorPage(PageFailure::TooComplex, QUrl()), QUrl(), {});
    showPage(page, url);
    if (!loading) endLoading(false);
}

void TWebBrowser::endLoading(bool ok) {
    viewport()->unsetCursor();
    emit loadFinished(ok);
}

void TWebBrowser::showPage(const CleanPage& page, const QUrl& url) {
    PreparedPage prepared;
    prepared.page = page;
    prepared.document.reset(makePanelDocument(page, font(), kDocumentMargin));
    if (!page.images.isEmpty()) prepared.imagePositions = imagePositions(*prepared.document);
    install(prepared, url);
}

void TWebBrowser::install(const PreparedPage& prepared, const QUrl& url) {
    abortImages();
    imageHandler_.clear();
    imagePixels_ = 0;
    url_ = url;
    const CleanPage& page = prepared.page;
    setVerticalScrollBarPolicy(page.hidesVerticalScrollBar       ? Qt::ScrollBarAlwaysOff
                               : prepared.needsVerticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
    // Text wraps at the panel's width; only something wider than the panel needs the bar.
    setHorizontalScrollBarPolicy(page.hidesHorizontalScrollBar ? Qt::ScrollBarAlwaysOff
                                                               : Qt::ScrollBarAsNeeded);
    PanelDocument* doc = prepared.document.get();
    doc->documentLayout()->registerHandler(QTextFormat::ImageObject, &imageHandler_);
    setDocument(doc);
    doc->setLayoutEnabled(true);
    if (document_) formerResourceRequests_ += document_->resourceRequests();
    document_ = prepared.document;
    imagePositions_ = prepared.imagePositions;
    pageImages_ = page.images;
    fetchImages();
}

int TWebBrowser::resourceRequests() const {
    return formerResourceRequests_ + (document_ ? document_->resourceRequests() : 0);
}

QVariant TWebBrowser::loadResource(int type, const QUrl& name) {
    // Never asked while a PanelDocument is shown; not null, so that nothing falls back to files.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return QByteArray("");
}

bool TWebBrowser::viewportEvent(QEvent* event) {
    // The engine would hand the title to QToolTip as it stands, where it is read as rich text.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString title = cursorForPosition(help->pos()).charFormat().toolTip();
        if (title.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), plainToolTip(title), viewport());
        }
        return true;
    }
    return QTextBrowser::viewportEvent(event);
}

void TWebBrowser::abortImages() {
    for (const auto& request : std::as_const(imageRequests_)) {
        if (!request) continue;
        request->abort();
        request->deleteLater();
    }
    imageRequests_.clear();
    pageImages_.clear();
    nextImage_ = 0;
}

// A few images at a time, each under the same deadline as a page: however slowly the server sends
// them, they hold a few connections for a few seconds, and the next navigation drops them all.
void TWebBrowser::fetchImages() {
    while (imageRequests_.size() < kMaxImagesInFlight && nextImage_ < pageImages_.size()) {
        const int index = nextImage_++;
        auto* request = new HttpGet(pageImages_[index], kMaxImageBytes, timeoutMs_, this);
        imageRequests_ << request;
        const quint64 generation = generation_;
        connect(request, &HttpGet::finished, this,
                [this, request, index, generation] { onImageFetched(request, index, generation); });
    }
}

void TWebBrowser::onImageFetched(HttpGet* request, int index, quint64 generation) {
    request->deleteLater();
    imageRequests_.removeAll(request);
    if (generation != generation_) return;
    // An image comes from the page's own site as it is, never by way of a redirect.
    if (request->failure() != HttpGet::Failure::None || request->status() != 200) {
        emit imageLoaded(index);
    } else {
        worker();
        emit imageDecodeRequested(generation, index, request->body());
    }
    fetchImages();
}

void TWebBrowser::onImageDecoded(quint64 generation, int index, const QImage& image) {
    if (generation != generation_) return;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (!image.isNull() && imagePixels_ + pixels <= kMaxPagePixels) {
        imagePixels_ += pixels;
        imageHandler_.insert(index, image);
        // Only the lines that hold the image are laid out again.
        for (int position : imagePositions_.value(index))
            document_->markContentsDirty(position, 1);
        viewport()->update();
    }
    emit imageLoaded(index);
}

void TWebBrowser::onAnchorClicked(const QUrl& link) {
    const QUrl target = url_.resolved(link);
    switch (linkAction(url_, target)) {
    case LinkAction::Navigate:
        Navigate(target.toString(QUrl::FullyEncoded));
        break;
    case LinkAction::ScrollToAnchor:
        scrollToAnchor(target.fragment());
        break;
    case LinkAction::OpenExternally:
        openExternally_(target);
        break;
    case LinkAction::Ignore:
        break;
    }
}

} // namespace webview
