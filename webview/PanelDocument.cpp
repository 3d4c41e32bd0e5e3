// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PanelDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

namespace webview {

PanelDocument::PanelDocument(QObject* parent) : QTextDocument(parent) {}

QVariant PanelDocument::loadResource(int type, const QUrl& name) {
    Q_UNUSED(type)
    Q_UNUSED(name)
    ++resourceRequests_;
    // Not null: a null answer is where QTextDocument goes on to read files, qrc: and data: itself.
    return QByteArray("");
}

QSizeF PanelImages::intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) {
    Q_UNUSED(doc)
    Q_UNUSED(position)
    const QTextImageFormat f = format.toImageFormat();
    const QImage image = images_.value(imageIndex(f.name()));
    const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
    QSizeF size(hasWidth ? f.width() : 0, hasHeight ? f.height() : 0);
    // As a browser sizes an image: a side the page leaves out follows the picture's own shape.
    if (!image.isNull()) {
        const QSizeF natural = image.size();
        if (!hasWidth && !hasHeight) {
            size = natural;
        } else if (!hasWidth) {
            size.setWidth(size.height() * natural.width() / natural.height());
        } else if (!hasHeight) {
            size.setHeight(size.width() * natural.height() / natural.width());
        }
    }
    return size.boundedTo(QSizeF(kMaxSide, kMaxSide));
}

void PanelImages::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                             const QTextFormat& format) {
    Q_UNUSED(doc)
    Q_UNUSED(position)
    const QImage image = images_.value(imageIndex(format.toImageFormat().name()));
    if (!image.isNull()) painter->drawImage(rect, image);
}

namespace {

// A browser's "normal" line height is the face's ascent plus descent, rounded once; Qt rounds each
// up and adds the leading, a pixel or two more a line. Pages that set no height of their own get
// the browser's, so the help page keeps the spacing it was written for. The document has no layout
// yet, so each change costs the block alone.
void useBrowserLineHeights(QTextDocument* document) {
    QHash<QString, int> heights; // by font
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().lineHeightType() != QTextBlockFormat::SingleHeight) continue;
        const QTextCharFormat text =
            block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        const QFont font = text.font();
        const QString key = font.key();
        auto it = heights.constFind(key);
        if (it == heights.cend()) {
            const QFontMetricsF metrics(font);
            it = heights.insert(key, qRound(metrics.ascent() + metrics.descent()));
        }
        QTextBlockFormat format;
        format.setLineHeight(*it, QTextBlockFormat::FixedHeight);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
}

} // namespace

PanelDocument* makePanelDocument(const CleanPage& page, const QFont& font, int margin) {
    auto* doc = new PanelDocument;
    // Laid out once, by the view at its width: not when the layout is made, nor at a guessed width.
    doc->setLayoutEnabled(false);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(margin);
    if (page.plainText) {
        doc->setPlainText(page.html);
    } else {
        doc->setHtml(page.html);
        useBrowserLineHeights(doc);
    }
    return doc;
}

QHash<int, QList<int>> imagePositions(const QTextDocument& doc) {
    QHash<int, QList<int>> positions;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const int index = imageIndex(format.toImageFormat().name());
            if (index >= 0) positions[index] << it.fragment().position();
        }
    }
    return positions;
}

} // namespace webview
