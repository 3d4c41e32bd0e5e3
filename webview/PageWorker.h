// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "webview/PageCleaner.h"
#include "webview/PanelDocument.h"
#include "webview/PngCheck.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <memory>

namespace webview {

// A page made ready for the view: cleaned, and its document built (not laid out), handed over to
// the view's thread.
struct PreparedPage {
    CleanPage page;                          // its html is left out: the document holds it
    std::shared_ptr<PanelDocument> document; // null when the page was refused
    QHash<int, QList<int>> imagePositions;
    // Taller than the view: the vertical scroll bar is there before the view lays the page out,
    // which then does so once, not a second time when the bar appears.
    bool needsVerticalScrollBar = false;
};

// The view's text area without scroll bars, for the worker to tell whether a page needs one.
struct ViewArea {
    int width = 0;
    int height = 0;
};

// The view's work that grows with what the server sent: decoding a page, cleaning it, decoding an
// image. It runs on a thread of its own, so that however long a page of up to 1 MB takes, the
// window goes on answering; a request for an older page than the newest one asked for is skipped.
class PageWorker : public QObject {
    Q_OBJECT
public:
    // `wanted`: the newest page generation the view waits for, shared with it; `viewThread`: where
    // the documents go.
    PageWorker(std::shared_ptr<std::atomic<quint64>> wanted, QThread* viewThread, const QFont& font,
               int margin)
        : wanted_(std::move(wanted)), viewThread_(viewThread), font_(font), margin_(margin) {}

    void prepare(quint64 generation, const QByteArray& body, const QByteArray& contentType, bool html,
                 const QUrl& url, const PageBounds& bounds, const ViewArea& area);
    void decodeImage(quint64 generation, int index, const QByteArray& bytes);

signals:
    void prepared(quint64 generation, const PreparedPage& page);
    void imageDecoded(quint64 generation, int index, const QImage& image);

private:
    std::shared_ptr<std::atomic<quint64>> wanted_;
    QThread* viewThread_;
    QFont font_;
    int margin_;
    PanelImages noImages_; // sizes images for the measuring layout, as the view does before they come
    quint64 budgetGeneration_ = 0; // the page whose images spend budget_
    PngBudget budget_{}; // filled when the first page's images come
};

// An image of a page as the panel accepts it: PNG, no side above kMaxImageSide and no more than
// kMaxImagePixels, checked from its header before a pixel is decoded; null for anything else (a
// JPEG or GIF is refused by its first bytes).
constexpr int kMaxImageSide = 1024;
constexpr qint64 kMaxImagePixels = 1024 * 1024;
constexpr qint64 kMaxImageBytes = 1024 * 1024;
// What the decoder may spend on the images of one page together (checkedPng): the pixels of four
// of the largest, and the data they inflate to at 16 bits for each of four channels (with each
// row's filter byte, interlace passes counted).
constexpr qint64 kMaxPagePixels = 4 * kMaxImagePixels;
constexpr qint64 kMaxPageInflatedBytes = 8 * kMaxPagePixels + 8 * kMaxImageSide;
inline PngBudget pageDecodeBudget() { return {kMaxPagePixels, kMaxPageInflatedBytes}; }
// Only what checkedPng keeps of it reaches the decoder; `left` is the page's budget.
QImage decodeImage(const QByteArray& bytes, PngBudget& left);
// One image on its own, with a page's whole budget.
QImage decodeImage(const QByteArray& bytes);

} // namespace webview

Q_DECLARE_METATYPE(webview::PreparedPage)
Q_DECLARE_METATYPE(webview::ViewArea)
Q_DECLARE_METATYPE(webview::PageBounds)
