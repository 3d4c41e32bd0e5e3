// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/PageCleaner.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace webview {

// What the panel shows: a rich-text document made from a cleaned page. The rich-text engine
// resolves no resource of it by itself: where it would read a file, a device or a data: address
// for a name the view did not answer, this document answers every name with nothing, and its images
// are drawn only from the pictures the view fetched and decoded (PanelImages).
class PanelDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit PanelDocument(QObject* parent = nullptr);

    // Every resource the engine asks for, for the curious (and the tests): it is never loaded.
    int resourceRequests() const { return resourceRequests_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int resourceRequests_ = 0;
};

// Draws the images of the page shown, by the names the cleaner gave them, in place of the engine's
// own image handler (which would read a name it cannot resolve as a file).
class PanelImages : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The largest side an image is shown at, whatever the page says.
    static constexpr int kMaxSide = 2048;

    void clear() { images_.clear(); }
    void insert(int index, const QImage& image) { images_.insert(index, image); }
    QImage image(int index) const { return images_.value(index); }

    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                    const QTextFormat& format) override;

private:
    QHash<int, QImage> images_;
};

// A document of the cleaned page, laid out by nothing yet: the page's HTML (or plain text) with
// browser line heights. `font` is the view's, `margin` the space around the text. Any thread may
// make one; the view lays it out in its own.
PanelDocument* makePanelDocument(const CleanPage& page, const QFont& font, int margin);

// Where each image stands in the document, by its index, so that its arrival lays out only its lines.
QHash<int, QList<int>> imagePositions(const QTextDocument& doc);

} // namespace webview
