// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/TWebBrowser.h"

#include "webview/PageWorker.h"
#include "webview/WebPage.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHelpEvent>

namespace webview {

namespace {

const QUrl kBlank(QStringLiteral("about:blank"));
// A fast answer replaces the page at once; only a slow one is worth a "正在加载…" line in between.
constexpr int kLoadingHintDelayMs = 300;
// A browser's body margin around the text.
constexpr int kDocumentMargin = 8;

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent)
    : QTextBrowser(parent),
      loader_(kPageTimeoutMs),
      images_(kPageTimeoutMs,
              [this](quint64 generation, int index, const QByteArray& bytes) {
                  worker();
                  emit imageDecodeRequested(generation, index, bytes);
              }),
      toolTips_(*this) {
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
        if (isLoading()) showOwnPage(loadingPage(loader_.url()), url_, true);
    });
    connect(&loader_, &PageLoader::started, this, &TWebBrowser::start);
    // The former address's request goes with the rest of what was under way for it.
    connect(&loader_, &PageLoader::redirecting, this, &TWebBrowser::cancel);
    connect(&loader_, &PageLoader::leftSite, this, [this](const QUrl& from, const QUrl& target) {
        cancel();
        showOwnPage(offSitePage(from, target), from, false);
    });
    connect(&loader_, &PageLoader::failed, this, &TWebBrowser::fail);
    connect(&loader_, &PageLoader::answered, this, &TWebBrowser::onAnswered);
    connect(&images_, &PageImageLoader::imageLoaded, this, &TWebBrowser::imageLoaded);
    connect(&images_, &PageImageLoader::imageShown, this, [this] { viewport()->update(); });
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
    connect(worker_, &PageWorker::imageDecoded, &images_, &PageImageLoader::onDecoded);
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
        showOwnPage(errorPage(PageFailure::Unsupported, url, {}, loader_.timeoutMs()), url, false);
        return;
    }
    loader_.load(url);
}

void TWebBrowser::WriteDocument(const QString& html) {
    cancel();
    // The program's own text is small: cleaned here, under the same rules as any page.
    CleanPage page = cleanPage(html, kBlank, bounds_);
    if (page.refused) page = cleanPage(errorPage(PageFailure::TooComplex, kBlank), kBlank);
    showPage(page, kBlank);
}

void TWebBrowser::start() {
    loadingHint_.start();
    viewport()->setCursor(Qt::BusyCursor);
}

void TWebBrowser::cancel() {
    wanted_->store(++generation_);
    cleaning_ = 0;
    loadingHint_.stop();
    images_.abort(); // the page they were for is on its way out
    loader_.abort();
}

void TWebBrowser::onAnswered(const QByteArray& body, const QByteArray& contentType, bool html) {
    // The page is decoded, cleaned and made a document off this thread.
    cleaning_ = generation_;
    worker();
    // The text area as it is with no scroll bar shown.
    const QRect area = contentsRect();
    emit prepareRequested(generation_, body, contentType, html, loader_.url(), bounds_,
                          {area.width(), area.height()});
}

void TWebBrowser::onPrepared(quint64 generation, const PreparedPage& prepared) {
    if (generation != cleaning_) return; // a page no one waits for any more
    cleaning_ = 0;
    if (prepared.page.refused || !prepared.document) return fail(int(PageFailure::TooComplex));
    loadingHint_.stop();
    install(prepared, loader_.url());
    endLoading(true);
}

void TWebBrowser::fail(int failure, const QString& detail) {
    const QUrl url = loader_.url();
    cancel();
    showOwnPage(errorPage(PageFailure(failure), url, detail, loader_.timeoutMs()), url, false);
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
    images_.clear();
    url_ = url;
    const CleanPage& page = prepared.page;
    setVerticalScrollBarPolicy(page.hidesVerticalScrollBar       ? Qt::ScrollBarAlwaysOff
                               : prepared.needsVerticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
    // Text wraps at the panel's width; only something wider than the panel needs the bar.
    setHorizontalScrollBarPolicy(page.hidesHorizontalScrollBar ? Qt::ScrollBarAlwaysOff
                                                               : Qt::ScrollBarAsNeeded);
    PanelDocument* doc = prepared.document.get();
    doc->documentLayout()->registerHandler(QTextFormat::ImageObject, images_.handler());
    setDocument(doc);
    doc->setLayoutEnabled(true);
    if (document_) formerResourceRequests_ += document_->resourceRequests();
    document_ = prepared.document;
    images_.load(doc, page.images, prepared.imagePositions, generation_);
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
    if (event->type() == QEvent::ToolTip) {
        toolTips_.show(static_cast<QHelpEvent*>(event));
        return true;
    }
    return QTextBrowser::viewportEvent(event);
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
