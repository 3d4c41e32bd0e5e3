#include "app/webengine/WebEnginePlugin.h"

#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// In-memory cache only, and a small one: the pages shown are a few kilobytes.
constexpr int kHttpCacheBytes = 2 * 1024 * 1024;

QWebEngineView* engineView(QWidget* view) {
    return qobject_cast<QWebEngineView*>(view);
}

} // namespace

QWidget* WebEnginePlugin::createView(QWidget* parent) {
    // The engine draws through Qt Quick's OpenGL path; this must be chosen before the first Quick
    // window exists, which the first view creates.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(kHttpCacheBytes);
    return new QWebEngineView(profile, parent);
}

void WebEnginePlugin::navigate(QWidget* view, const QUrl& url) {
    if (QWebEngineView* v = engineView(view)) v->load(url);
}

void WebEnginePlugin::setHtml(QWidget* view, const QString& html, const QUrl& baseUrl) {
    if (QWebEngineView* v = engineView(view)) v->setHtml(html, baseUrl);
}

void WebEnginePlugin::runJavaScript(QWidget* view, const QString& script,
                                    const std::function<void(const QVariant&)>& done) {
    if (QWebEngineView* v = engineView(view)) v->page()->runJavaScript(script, done);
}
