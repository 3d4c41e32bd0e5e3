/*
 * Declares the Qt plugin that carries WebEngineModule: Q_PLUGIN_METADATA and Q_INTERFACES tie it
 * to the interface's IID, so a run-time loader can find the plugin and cast its instance to
 * WebEngineModule.
 */
#pragma once

#include "app/webengine/WebEngineModule.h"

#include <QObject>

class WebEnginePlugin : public QObject, public WebEngineModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SorvikaWebEngineModule_iid)
    Q_INTERFACES(WebEngineModule)
public:
    QWidget* createView(QWidget* parent) override;
    void navigate(QWidget* view, const QUrl& url) override;
    void setHtml(QWidget* view, const QString& html, const QUrl& baseUrl) override;
    void runJavaScript(QWidget* view, const QString& script,
                       const std::function<void(const QVariant&)>& done) override;
};
