// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/Surface.h"

#include <algorithm>
#include <cmath>

namespace board {

namespace {

void ensure32Bit(QImage& surface) {
    const QImage::Format f = surface.format();
    if (!surface.isNull() && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        surface.convertTo(QImage::Format_RGB32);
}

// The device pixels of layout pixels from..to (inclusive) along one axis.
std::pair<int, int> devicePixels(int from, int to, qreal dpr) {
    return {int(std::lround(from * dpr)), int(std::lround((to + 1) * dpr)) - 1};
}

} // namespace

void DrawLine(QImage& surface, int x1, int y1, int x2, int y2, QColor colour) {
    ensure32Bit(surface);
    if (surface.isNull() || (x1 != x2 && y1 != y2) || (x1 == x2 && y1 == y2)) return;
    // Covers the start point and every pixel toward the end point, the end point itself excluded.
    auto span = [](int a, int b) { return a < b ? std::make_pair(a, b - 1) : std::make_pair(b + 1, a); };
    const auto [xa, xb] = x1 == x2 ? std::make_pair(x1, x1) : span(x1, x2);
    const auto [ya, yb] = y1 == y2 ? std::make_pair(y1, y1) : span(y1, y2);
    const qreal dpr = surface.devicePixelRatio();
    auto [left, right] = devicePixels(xa, xb, dpr);
    auto [top, bottom] = devicePixels(ya, yb, dpr);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, surface.width() - 1);
    bottom = std::min(bottom, surface.height() - 1);
    const QRgb c = colour.rgb() | 0xff000000u;
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int x = left; x <= right; ++x)
            line[x] = c;
    }
}

} // namespace board
