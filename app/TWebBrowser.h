#pragma once

#include <QString>
#include <QWidget>

class WebEngineModule;

// The side panel's web view. Starting the browser engine blocks for a noticeable time and starts
// helper processes, so the control begins as a cheap blank placeholder and the engine view is
// created later by createView() (the window calls it right after the board's first paint). What is
// asked of it before then is kept and shown as soon as the view exists; as each navigation or
// document replaces the one before, only the last is kept.
//
// The engine itself is a module loaded by createView() from the program's folder; without it the
// placeholder simply stays blank.
class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);

    // A GET request for url in the view itself, replacing what it shows; returns at once.
    void Navigate(const QString& url);
    // Shows html as the current document (the help page), with about:blank as its base.
    void WriteDocument(const QString& html);

    void createView();                      // idempotent; also after the module failed to load
    QWidget* view() const { return FView; } // the engine's own view, once created

    // Before the QApplication exists: unless QTWEBENGINE_CHROMIUM_FLAGS is already set, asks the
    // engine for one renderer process, no separate GPU process and software compositing; a side
    // panel showing small pages needs no more.
    static void prepareApplication();

    // The module as given to QPluginLoader: the program's folder and the module's base name, the
    // platform's prefix and suffix left for the loader to add. setModulePath("") restores it.
    static QString modulePath();
    static void setModulePath(const QString& path);

signals:
    void viewCreated();
    // Every navigation asked for, whether or not the view exists yet.
    void navigateRequested(const QString& url);

private:
    enum class Pending { Nothing, Url, Document };
    void apply(Pending kind, const QString& text);

    WebEngineModule* FEngine = nullptr;
    QWidget* FView = nullptr;
    bool FUnavailable = false;
    Pending FPending = Pending::Nothing;
    QString FPendingText;
};
