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
    if (generation != budgetGeneration_) {
        budgetGeneration_ = generation;
        budget_ = webview::pageDecodeBudget();
    }
    emit imageDecoded(generation, index, webview::decodeImage(bytes, budget_));
}

QImage decodeImage(const QByteArray& bytes) {
    PngBudget budget = pageDecodeBudget();
    return decodeImage(bytes, budget);
}

QImage decodeImage(const QByteArray& bytes, PngBudget& left) {
    // PNG alone, known by its signature before any decoder sees a byte: the panel's images are the
    // game server's, and the Windows build's Qt reads no other format the server could send. A
    // decoder's cost then follows from the bounds below and from checkedPng (its image data
    // inflated to no more than its size needs, nothing else inflated at all), never from a
    // structure such as a progressive JPEG's scans.
    if (bytes.size() > kMaxImageBytes) return {};
    const QByteArray png = checkedPng(bytes, kMaxImageSide, kMaxImagePixels, left);
    if (png.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(png);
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
