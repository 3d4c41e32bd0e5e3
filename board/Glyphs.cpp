// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/Glyphs.h"

#include "board/Faces.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace board {

QFont boardFont(int pixelSize) {
    // The shipped faces must reach the font database before the family name is used.
    loadShippedFaces();
    QFont font(kSongFace);
    font.setPixelSize(pixelSize);
    return font;
}

int cellAscent(int em) {
    // 7/8 of the em, rounded to nearest: em 48 gives 42, em 21 gives 18 (from 18.375), em 9 gives
    // 8.
    return (7 * em + 4) / 8;
}

QPoint toDevice(QPoint layout, qreal dpr) {
    // Rounds half away from zero, so one layout point always lands on the same device pixel.
    return {int(std::lround(layout.x() * dpr)), int(std::lround(layout.y() * dpr))};
}

void drawTextAt(QPainter& p, int x, int y, const QString& text, const QFont& font, QColor colour) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1;
    const QPoint corner = toDevice({x, y}, dpr);
    // Corner and baseline are rounded in device pixels and then divided back, so the painter's own
    // dpr scaling puts both on whole device pixels.
    const int baseline = corner.y() + int(std::lround(cellAscent(font.pixelSize()) * dpr));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(corner.x() / dpr, baseline / dpr), text);
}

void drawTextAt(QImage& surface, int x, int y, const QString& text, const QFont& font, QColor colour) {
    // A painter on the picture uses the picture's own device pixel ratio.
    QPainter p(&surface);
    drawTextAt(p, x, y, text, font, colour);
}

namespace {

// Drawn by hand on a 5 x 7 grid, as a small bitmap font draws its digits; the 6 and the 9 keep
// their tails apart from their loops so that neither reads as a 0.
constexpr const char* kCandidateBitmaps[9][kCandidateGlyphHeight] = {
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
};

} // namespace

QImage candidateGlyphs(int digit0, int count, unsigned shown, int pitch, QColor colour) {
    // Width example: three glyphs at pitch 15 give 2 * 15 + 5 = 35 pixels; one glyph gives 5.
    QImage picture((count - 1) * pitch + kCandidateGlyphWidth, kCandidateGlyphHeight,
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The ink is forced opaque, so the raw value is also a valid premultiplied pixel.
    const QRgb ink = colour.rgb() | 0xff000000u;
    for (int k = 0; k < count; ++k) {
        const int digit = digit0 + k + 1;
        // An unset bit, or a digit outside 1..9, leaves its slot transparent.
        if (!(shown & (1u << k)) || digit < 1 || digit > 9) continue;
        for (int gy = 0; gy < kCandidateGlyphHeight; ++gy) {
            // Each glyph starts k pitches into the scan line.
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(gy)) + k * pitch;
            const char* bits = kCandidateBitmaps[digit - 1][gy];
            for (int gx = 0; gx < kCandidateGlyphWidth; ++gx)
                if (bits[gx] == '#') line[gx] = ink;
        }
    }
    return picture;
}

} // namespace board
