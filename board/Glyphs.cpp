#include "board/Glyphs.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace board {

QFont boardFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont boardFontForCellHeight(int cellHeight) {
    // Every size tried loads a font engine, which costs about a millisecond. The cell height grows
    // with the em size in near proportion, so one measurement finds the neighbourhood and only the
    // sizes around it are tried; beyond them the cell is further off by at least a pixel a size.
    const int largest = 2 * cellHeight + 2;
    const QFontMetricsF reference(boardFont(100));
    const int guess = std::clamp(
        int(std::lround(100.0 * cellHeight / (reference.ascent() + reference.descent()))), 1, largest);
    int best = 1;
    int bestDistance = INT_MAX;
    for (int px = std::max(1, guess - 3); px <= std::min(largest, guess + 3); ++px) {
        const QFontMetrics fm(boardFont(px));
        const int distance = std::abs(fm.ascent() + fm.descent() - cellHeight);
        if (distance < bestDistance) {
            best = px;
            bestDistance = distance;
        }
    }
    return boardFont(best);
}

void drawTextAt(QImage& surface, int x, int y, const QString& text, const QFont& font, QColor colour) {
    QPainter p(&surface);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(x, y + QFontMetrics(font).ascent(), text);
}

GlyphImage renderGlyph(const QString& text, const QFont& font, QColor colour) {
    const QFontMetrics fm(font);
    const int pad = fm.height();
    QImage canvas(fm.horizontalAdvance(text) + 2 * pad, fm.height() + 2 * pad, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    // White on opaque black: every channel then holds the coverage the text would blend with.
    drawTextAt(canvas, pad, pad, text, font, Qt::white);

    int x0 = canvas.width(), y0 = canvas.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qGreen(line[x]) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return {};
    // The colour with the coverage as its alpha, premultiplied by Qt: over any background the
    // painter then writes colour x coverage + background x (1 - coverage), as the raster engine
    // blends text. (Coloured text drawn straight onto transparent pixels would not do: where the
    // platform has the engine correct text for gamma, that correction depends on the background.)
    QImage glyph(x1 - x0 + 1, y1 - y0 + 1, QImage::Format_ARGB32);
    const QRgb rgb = colour.rgb();
    for (int y = 0; y < glyph.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(canvas.constScanLine(y0 + y)) + x0;
        auto* to = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x)
            to[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qGreen(from[x]));
    }
    return {QPoint(x0 - pad, y0 - pad), glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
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
    QImage picture((count - 1) * pitch + kCandidateGlyphWidth, kCandidateGlyphHeight,
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QRgb ink = colour.rgb() | 0xff000000u;
    for (int k = 0; k < count; ++k) {
        const int digit = digit0 + k + 1;
        if (!(shown & (1u << k)) || digit < 1 || digit > 9) continue;
        for (int gy = 0; gy < kCandidateGlyphHeight; ++gy) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(gy)) + k * pitch;
            const char* bits = kCandidateBitmaps[digit - 1][gy];
            for (int gx = 0; gx < kCandidateGlyphWidth; ++gx)
                if (bits[gx] == '#') line[gx] = ink;
        }
    }
    return picture;
}

} // namespace board
