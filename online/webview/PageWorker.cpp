/*
 * Does the view's slow work on the worker thread: clean decodes a page body and cleans it as HTML
 * or as plain text, and decodeImage bounds and decodes an image. Each answers by signal with the
 * generation it was given, and work for a generation older than the shared newest one is skipped
 * before it starts.
 */
#include "online/webview/PageWorker.h"

#include "online/webview/WebPage.h"

#include <QBuffer>
#include <QImageReader>

void PageWorker::clean(quint64 generation, const QByteArray& body, const QByteArray& contentType, bool html,
                       const QUrl& url, const online::PageBounds& bounds) {
    if (generation < FWanted->load()) return;
    const QString text = online::decodePage(body, contentType);
    emit cleaned(generation, html ? online::cleanPage(text, url, bounds) : online::cleanPlainText(text, bounds));
}

void PageWorker::decodeImage(quint64 generation, int index, const QByteArray& bytes) {
    if (generation < FWanted->load()) return;
    emit imageDecoded(generation, index, online::decodeImage(bytes));
}

namespace online {

QImage decodeImage(const QByteArray& bytes) {
    if (bytes.size() > kMaxImageBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp") return {};
    const QSize size = reader.size();
    // Sides are tested first, so 1025×10 fails despite few pixels; 1024×1024 passes at exactly
    // kMaxImagePixels.
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    QImage image;
    // A decode whose size differs from the header's is refused, so the bounds above hold for the
    // image returned.
    if (!reader.read(&image) || image.size() != size) return {};
    return image;
}

} // namespace online
