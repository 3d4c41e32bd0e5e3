// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PageWorker.h"

#include "webview/WebPage.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>

namespace webview {

void PageWorker::prepare(quint64 generation, const QByteArray& body, const QByteArray& contentType, bool html,
                         const QUrl& url, const PageBounds& bounds, const ViewArea& area) {
    if (generation < wanted_->load()) return;
    const QString text = decodePage(body, contentType);
    PreparedPage ready;
    ready.page = html ? cleanPage(text, url, bounds) : cleanPlainText(text, bounds);
    if (!ready.page.refused && generation >= wanted_->load()) {
        PanelDocument* doc = makePanelDocument(ready.page, font_, margin_);
        if (!ready.page.images.isEmpty()) ready.imagePositions = imagePositions(*doc);
        if (!ready.page.hidesVerticalScrollBar && area.width > 0) {
            // A layout here, off the view's thread, only to measure; the view lays it out anew.
            doc->documentLayout()->registerHandler(QTextFormat::ImageObject, &noImages_);
            doc->setLayoutEnabled(true);
            doc->setTextWidth(area.width);
            ready.needsVerticalScrollBar = doc->size().height() > area.height;
            doc->setLayoutEnabled(false);
        }
        doc->moveToThread(viewThread_);
        // Should the view be gone before it takes the document, the last owner deletes it.
        ready.document.reset(doc, [](PanelDocument* d) { d->deleteLater(); });
        ready.page.html.clear();
    }
    emit prepared(generation, ready);
}

void PageWorker::decodeImage(quint64 generation, int index, const QByteArray& bytes) {
    if (generation < wanted_->load()) return;
    emit imageDecoded(generation, index, webview::decodeImage(bytes));
}

QImage decodeImage(const QByteArray& bytes) {
    // PNG alone, known by its signature before any decoder sees a byte: the panel's images are the
    // game server's, and the Windows build's Qt reads no other format the server could send. A
    // decoder's cost then follows from the bounds below (zlib over at most a megabyte, into at most
    // a million pixels), never from a structure such as a progressive JPEG's scans.
    static const QByteArray kPngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    if (bytes.size() > kMaxImageBytes || !bytes.startsWith(kPngSignature)) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    QImage image;
    if (!reader.read(&image) || image.size() != size) return {};
    return image;
}

} // namespace webview
