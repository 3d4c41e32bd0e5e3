#pragma once

#include "online/webview/PageCleaner.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <memory>

// The view's work that grows with what the server sent: decoding a page, cleaning it, decoding an
// image. It runs on a thread of its own, so that however long a page of up to 1 MB takes, the
// window goes on answering; a request for an older page than the newest one asked for is skipped.
class PageWorker : public QObject {
    Q_OBJECT
public:
    // The newest page generation the view wants; shared with the view.
    explicit PageWorker(std::shared_ptr<std::atomic<quint64>> wanted) : FWanted(std::move(wanted)) {}

    void clean(quint64 generation, const QByteArray& body, const QByteArray& contentType, bool html,
               const QUrl& url, const online::PageBounds& bounds);
    void decodeImage(quint64 generation, int index, const QByteArray& bytes);

signals:
    void cleaned(quint64 generation, const online::CleanPage& page);
    void imageDecoded(quint64 generation, int index, const QImage& image);

private:
    std::shared_ptr<std::atomic<quint64>> FWanted;
};

namespace online {

// An image of a page as the panel accepts it: PNG, JPEG, GIF or BMP, no side above kMaxImageSide
// and no more than kMaxImagePixels, checked from its header before a pixel is decoded; null for
// anything else.
constexpr int kMaxImageSide = 1024;
constexpr qint64 kMaxImagePixels = 1024 * 1024;
constexpr qint64 kMaxImageBytes = 1024 * 1024;
QImage decodeImage(const QByteArray& bytes);

} // namespace online

Q_DECLARE_METATYPE(online::CleanPage)
Q_DECLARE_METATYPE(online::PageBounds)
