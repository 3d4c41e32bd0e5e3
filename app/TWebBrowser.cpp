#include "app/TWebBrowser.h"

#include "app/webengine/WebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

#if QT_CONFIG(opengl)
// Exported by Qt GUI without a public declaration; the engine reads the context it sets.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);
#endif

namespace {

QString& modulePathOverride() {
    static QString path;
    return path;
}

// The engine wants one OpenGL context that all others share. Asking Qt for it at start-up
// (Qt::AA_ShareOpenGLContexts) costs start-up time for a view made only later, so it is made
// just before the module loads: the engine checks for it the moment its libraries are loaded.
void ensureShareContext() {
#if QT_CONFIG(opengl)
    if (qt_gl_global_share_context()) return;
    // Kept even when the platform offers no OpenGL, as Qt itself does: the engine then draws in
    // software but still expects a context object to be there.
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
#endif
}

WebEngineModule* loadEngine() {
    ensureShareContext();
    QPluginLoader loader(TWebBrowser::modulePath());
    // The loader is never unloaded: views made by the module live as long as the program.
    auto* engine = qobject_cast<WebEngineModule*>(loader.instance());
    if (!engine)
        qWarning("The web view stays blank: %s: %s",
                 qPrintable(QDir::toNativeSeparators(TWebBrowser::modulePath())),
                 qPrintable(loader.errorString()));
    return engine;
}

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
    // Set here, while the program has no other threads that might read the environment.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--renderer-process-limit=1 --in-process-gpu --disable-gpu --disable-gpu-compositing");
    }
}

QString TWebBrowser::modulePath() {
    if (!modulePathOverride().isEmpty()) return modulePathOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sorvika_webengine"));
}

void TWebBrowser::setModulePath(const QString& path) {
    modulePathOverride() = path;
}

void TWebBrowser::Navigate(const QString& url) {
    emit navigateRequested(url);
    apply(Pending::Url, url);
}

void TWebBrowser::WriteDocument(const QString& html) {
    apply(Pending::Document, html);
}

void TWebBrowser::apply(Pending kind, const QString& text) {
    if (!FView) {
        FPending = kind;
        FPendingText = text;
        return;
    }
    if (kind == Pending::Url)
        FEngine->navigate(FView, QUrl(text));
    else
        FEngine->setHtml(FView, text, QUrl(QStringLiteral("about:blank")));
}

void TWebBrowser::createView() {
    if (FView || FUnavailable) return;
    FEngine = loadEngine();
    if (!FEngine) {
        FUnavailable = true; // one warning is enough; the placeholder stays as it is
        return;
    }
    FView = FEngine->createView(this);
    FView->setObjectName(QStringLiteral("WBView"));
    layout()->addWidget(FView);
    FView->show();
    const Pending kind = FPending;
    FPending = Pending::Nothing;
    if (kind != Pending::Nothing) apply(kind, std::exchange(FPendingText, QString()));
    emit viewCreated();
}
