#pragma once

#include <QtPlugin>

#include <functional>

class QString;
class QUrl;
class QVariant;
class QWidget;

// What the program asks of the browser engine. The engine lives in a module loaded at run time so
// that the executable links none of it: loading its libraries and preparing OpenGL for it would
// otherwise delay the first window by a visible amount. The boundary stays small on purpose; the
// views it hands out are the engine's own widgets, so they also carry its loadFinished(bool)
// signal and url property.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;

    virtual QWidget* createView(QWidget* parent) = 0;
    // view: a widget made by createView(); anything else is ignored.
    virtual void navigate(QWidget* view, const QUrl& url) = 0;
    virtual void setHtml(QWidget* view, const QString& html, const QUrl& baseUrl) = 0;
    // done gets the script's result once the page has run it (tests read the page back this way).
    virtual void runJavaScript(QWidget* view, const QString& script,
                               const std::function<void(const QVariant&)>& done) = 0;
};

#define SorvikaWebEngineModule_iid "org.sorvika.WebEngineModule/1.0"
Q_DECLARE_INTERFACE(WebEngineModule, SorvikaWebEngineModule_iid)
