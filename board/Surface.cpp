#include "board/Surface.h"

#include <algorithm>
#include <cstdlib>

namespace board {

namespace {

void ensure32Bit(QImage& surface) {
    const QImage::Format f = surface.format();
    if (!surface.isNull() && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        surface.convertTo(QImage::Format_RGB32);
}

} // namespace

void DrawLine(QImage& surface, int x1, int y1, int x2, int y2, QColor colour) {
    ensure32Bit(surface);
    if (surface.isNull()) return;
    const QRgb c = colour.rgb() | 0xff000000u;
    const int w = surface.width();
    const int h = surface.height();

    if (y1 == y2) {
        if (y1 < 0 || y1 >= h || x1 == x2) return;
        // Covers x1 and every pixel toward x2, x2 itself excluded.
        int from = x1 < x2 ? x1 : x2 + 1;
        int to = x1 < x2 ? x2 - 1 : x1;
        from = std::max(from, 0);
        to = std::min(to, w - 1);
        auto* line = reinterpret_cast<QRgb*>(surface.scanLine(y1));
        for (int x = from; x <= to; ++x)
            line[x] = c;
        return;
    }
    if (x1 == x2) {
        if (x1 < 0 || x1 >= w) return;
        int from = y1 < y2 ? y1 : y2 + 1;
        int to = y1 < y2 ? y2 - 1 : y1;
        from = std::max(from, 0);
        to = std::min(to, h - 1);
        for (int y = from; y <= to; ++y)
            reinterpret_cast<QRgb*>(surface.scanLine(y))[x1] = c;
        return;
    }

    // Slanted lines are never needed on the board; plain Bresenham keeps the routine complete.
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1;
    int y = y1;
    while (x != x2 || y != y2) {
        if (x >= 0 && x < w && y >= 0 && y < h) reinterpret_cast<QRgb*>(surface.scanLine(y))[x] = c;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace board
