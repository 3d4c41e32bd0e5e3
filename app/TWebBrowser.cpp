#include "app/TWebBrowser.h"

#include <QCoreApplication>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <utility>

namespace {

// In-memory cache only, and a small one: the pages shown are a few kilobytes.
constexpr int kHttpCacheBytes = 2 * 1024 * 1024;

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WB"));
    // Until the engine runs, the control looks like a browser showing a blank page.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void TWebBrowser::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--renderer-process-limit=1 --in-process-gpu --disable-gpu --disable-gpu-compositing");
    }
}

void TWebBrowser::Navigate(const QString& url) {
    emit navigateRequested(url);
    apply(Pending::Url, url);
}

void TWebBrowser::WriteDocument(const QString& html) { apply(Pending::Document, html); }

void TWebBrowser::apply(Pending kind, const QString& text) {
    if (!FView) {
        FPending = kind;
        FPendingText = text;
        return;
    }
    if (kind == Pending::Url)
        FView->load(QUrl(text));
    else
        FView->setHtml(text, QUrl(QStringLiteral("about:blank")));
}

void TWebBrowser::createView() {
    if (FView)
        return;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(kHttpCacheBytes);
    FView = new QWebEngineView(profile, this);
    FView->setObjectName(QStringLiteral("WBView"));
    layout()->addWidget(FView);
    FView->show();
    const Pending kind = FPending;
    FPending = Pending::Nothing;
    if (kind != Pending::Nothing)
        apply(kind, std::exchange(FPendingText, QString()));
    emit viewCreated();
}
