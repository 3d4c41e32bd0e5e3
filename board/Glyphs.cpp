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

namespace {

// Qt's premultiplied byte multiply, so that tiles blend exactly as the raster engine's text does.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

CoverageTile renderTile(const QString& text, const QFont& font) {
    const QFontMetrics fm(font);
    const int pad = fm.height();
    QImage canvas(fm.horizontalAdvance(text) + 2 * pad, fm.height() + 2 * pad, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    // White on opaque black: every channel then holds the coverage the glyph would blend with.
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
    CoverageTile tile;
    if (x1 < 0) return tile;
    tile.left = x0 - pad;
    tile.top = y0 - pad;
    tile.width = x1 - x0 + 1;
    tile.height = y1 - y0 + 1;
    tile.coverage.reserve(static_cast<size_t>(tile.width * tile.height));
    for (int y = y0; y <= y1; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = x0; x <= x1; ++x)
            tile.coverage.push_back(static_cast<uint8_t>(qGreen(line[x])));
    }
    for (int y = 0; y < tile.height; ++y) {
        for (int x = 0; x < tile.width; ++x) {
            const uint32_t a = tile.coverage[static_cast<size_t>(y * tile.width + x)];
            const CoverageTile::Ink ink{static_cast<uint16_t>(x), static_cast<uint16_t>(y), a};
            if (a == 255)
                tile.solid.push_back(ink);
            else if (a != 0)
                tile.partial.push_back(ink);
        }
    }
    return tile;
}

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

void drawCandidateGlyph(const PixelView& surface, int x, int y, int digit, QRgb colour) {
    if (digit < 1 || digit > 9 || !surface.bits) return;
    const uint32_t c = colour | 0xff000000u;
    for (int gy = 0; gy < kCandidateGlyphHeight; ++gy) {
        const int sy = y + kCandidateGlyphTop + gy;
        if (sy < 0 || sy >= surface.height) continue;
        uint32_t* line = surface.bits + sy * surface.stride;
        const char* bits = kCandidateBitmaps[digit - 1][gy];
        for (int gx = 0; gx < kCandidateGlyphWidth; ++gx) {
            const int sx = x + gx;
            if (bits[gx] == '#' && sx >= 0 && sx < surface.width) line[sx] = c;
        }
    }
}

PixelView::PixelView(QImage& surface) {
    if (surface.depth() != 32 || surface.isNull()) return;
    bits = reinterpret_cast<uint32_t*>(surface.bits());
    stride = surface.bytesPerLine() / 4;
    width = surface.width();
    height = surface.height();
}

void blendTile(const PixelView& surface, int x, int y, const CoverageTile& tile, QRgb colour,
               const std::vector<uint32_t>* tinted) {
    const int ox = x + tile.left;
    const int oy = y + tile.top;
    const int fromX = std::max(0, -ox);
    const int fromY = std::max(0, -oy);
    const int toX = std::min(tile.width, surface.width - ox);
    const int toY = std::min(tile.height, surface.height - oy);
    if (fromX >= toX || fromY >= toY) return;
    const uint32_t c = colour | 0xff000000u;
    if (fromX == 0 && fromY == 0 && toX == tile.width && toY == tile.height) {
        uint32_t* origin = surface.bits + oy * surface.stride + ox;
        for (const CoverageTile::Ink& ink : tile.solid)
            origin[ink.y * surface.stride + ink.x] = c;
        if (tinted && tinted->size() == tile.partial.size()) {
            const uint32_t* src = tinted->data();
            for (const CoverageTile::Ink& ink : tile.partial) {
                uint32_t& dst = origin[ink.y * surface.stride + ink.x];
                dst = *src++ + byteMul(dst, 255 - ink.coverage);
            }
        } else {
            for (const CoverageTile::Ink& ink : tile.partial) {
                uint32_t& dst = origin[ink.y * surface.stride + ink.x];
                dst = byteMul(c, ink.coverage) + byteMul(dst, 255 - ink.coverage);
            }
        }
        return;
    }
    for (int ty = fromY; ty < toY; ++ty) {
        const uint8_t* cov = tile.coverage.data() + static_cast<size_t>(ty * tile.width);
        uint32_t* dst = surface.bits + (oy + ty) * surface.stride + ox;
        for (int tx = fromX; tx < toX; ++tx) {
            const uint32_t a = cov[tx];
            if (a == 255) {
                dst[tx] = c;
            } else if (a != 0) {
                const uint32_t s = byteMul(c, a);
                dst[tx] = s + byteMul(dst[tx], 255 - (s >> 24));
            }
        }
    }
}

DigitGlyphs::DigitGlyphs(const QFont& font) {
    for (int d = 1; d <= 9; ++d)
        tiles_[static_cast<size_t>(d)] = renderTile(QString::number(d), font);
}

DigitGlyphs::Tint DigitGlyphs::tint(QRgb colour) const {
    const uint32_t c = colour | 0xff000000u;
    Tint tinted;
    for (size_t d = 1; d <= 9; ++d) {
        tinted[d].reserve(tiles_[d].partial.size());
        for (const CoverageTile::Ink& ink : tiles_[d].partial)
            tinted[d].push_back(byteMul(c, ink.coverage));
    }
    return tinted;
}

} // namespace board
