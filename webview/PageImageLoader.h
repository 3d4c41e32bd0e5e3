// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/HttpGet.h"
#include "webview/PanelDocument.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace webview {

// The images of the page shown: fetched from the page's own site a few at a time, handed to the
// worker to be checked and decoded, and drawn in the document as they arrive, within one budget of
// pixels for the whole page.
class PageImageLoader : public QObject {
    Q_OBJECT
public:
    // Sends fetched bytes off to be decoded; the answer comes back through onDecoded().
    using Decoder = std::function<void(quint64 generation, int index, const QByteArray& bytes)>;
    static constexpr int kMaxInFlight = 4;

    PageImageLoader(int timeoutMs, Decoder decode);

    // Where the document's layout finds the pictures.
    PanelImages* handler() { return &images_; }
    QImage image(int index) const { return images_.image(index); }
    int inFlight() const { return int(requests_.size()); }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // Forgets the page's images: fetches stop and nothing under way is shown any more.
    void clear();
    // Stops the fetches; the pictures already shown stay.
    void abort();
    // Starts on the images of a page just shown; generation tells its results from older ones.
    void load(PanelDocument* document, const QList<QUrl>& images, const QHash<int, QList<int>>& positions,
              quint64 generation);
    void onDecoded(quint64 generation, int index, const QImage& image);

signals:
    // An image of the page shown has been fetched and decoded (or refused: null).
    void imageLoaded(int index);
    // A picture has been put in the document; the view is to be painted again.
    void imageShown();

private:
    void fetch();
    void onFetched(HttpGet* request, int index, quint64 generation);

    int timeoutMs_;
    Decoder decode_;
    PanelImages images_;
    PanelDocument* document_ = nullptr;
    QHash<int, QList<int>> positions_;
    QList<QUrl> urls_;                 // of the page shown, by index
    int next_ = 0;                     // the next of them to fetch
    QList<QPointer<HttpGet>> requests_; // in flight
    qint64 pixels_ = 0;                // decoded so far for the page shown
    quint64 generation_ = 0;           // of the page shown, 0 once its fetches are stopped
};

} // namespace webview
