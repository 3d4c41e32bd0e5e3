#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace board {

// The face of all board text: the platform's default sans-serif face at the given em size.
QFont boardFont(int pixelSize);

// The board font whose character cell (ascent + descent) is closest to the given height.
QFont boardFontForCellHeight(int cellHeight);

// Writes text with its character cell's top-left corner at (x, y), without a background box.
void drawTextAt(QImage& surface, int x, int y, const QString& text, const QFont& font, QColor colour);

// Antialiased coverage (0..255) of one glyph, trimmed to its inked pixels; left/top are relative
// to the top-left corner of the character cell.
struct CoverageTile {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

// Direct access to a 32-bit surface's pixels, taken once for a run of blends.
struct PixelView {
    explicit PixelView(QImage& surface);
    uint32_t* bits = nullptr;
    qsizetype stride = 0; // in pixels
    int width = 0;
    int height = 0;
};

// Blends a colour through a coverage tile, the same way the raster engine blends text, cut off at
// the surface's edges.
void blendTile(const PixelView& surface, int x, int y, const CoverageTile& tile, QRgb colour);

// The digits 1..9 in one font, rendered once: writing a digit is then a small blend instead of a
// trip through the text layout and glyph cache.
class DigitGlyphs {
public:
    explicit DigitGlyphs(const QFont& font);
    const CoverageTile& operator[](int digit) const { return tiles_[static_cast<size_t>(digit)]; }

private:
    std::array<CoverageTile, 10> tiles_;
};

} // namespace board
