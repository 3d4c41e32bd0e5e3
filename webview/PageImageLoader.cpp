// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/PageImageLoader.h"

#include "webview/PageWorker.h"

namespace webview {

PageImageLoader::PageImageLoader(int timeoutMs, Decoder decode) : timeoutMs_(timeoutMs), decode_(std::move(decode)) {}

void PageImageLoader::clear() {
    abort();
    images_.clear();
    pixels_ = 0;
}

void PageImageLoader::abort() {
    for (const auto& request : std::as_const(requests_)) {
        if (!request) continue;
        request->abort();
        request->deleteLater();
    }
    requests_.clear();
    urls_.clear();
    next_ = 0;
    generation_ = 0;
}

void PageImageLoader::load(PanelDocument* document, const QList<QUrl>& images,
                           const QHash<int, QList<int>>& positions, quint64 generation) {
    document_ = document;
    positions_ = positions;
    urls_ = images;
    generation_ = generation;
    fetch();
}

// A few images at a time, each under the same deadline as a page: however slowly the server sends
// them, they hold a few connections for a few seconds, and the next navigation drops them all.
void PageImageLoader::fetch() {
    while (requests_.size() < kMaxInFlight && next_ < urls_.size()) {
        const int index = next_++;
        auto* request = new HttpGet(urls_[index], kMaxImageBytes, timeoutMs_, this);
        requests_ << request;
        const quint64 generation = generation_;
        connect(request, &HttpGet::finished, this,
                [this, request, index, generation] { onFetched(request, index, generation); });
    }
}

void PageImageLoader::onFetched(HttpGet* request, int index, quint64 generation) {
    request->deleteLater();
    requests_.removeAll(request);
    if (generation != generation_) return;
    // An image comes from the page's own site as it is, never by way of a redirect.
    if (request->failure() != HttpGet::Failure::None || request->status() != 200) {
        emit imageLoaded(index);
    } else {
        decode_(generation, index, request->body());
    }
    fetch();
}

void PageImageLoader::onDecoded(quint64 generation, int index, const QImage& image) {
    if (generation != generation_) return;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (!image.isNull() && pixels_ + pixels <= kMaxPagePixels) {
        pixels_ += pixels;
        images_.insert(index, image);
        // Only the lines that hold the image are laid out again.
        for (int position : positions_.value(index))
            document_->markContentsDirty(position, 1);
        emit imageShown();
    }
    emit imageLoaded(index);
}

} // namespace webview
