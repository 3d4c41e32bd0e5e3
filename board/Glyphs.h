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
    // The same pixels listed by kind, so that a tile well inside the surface blends without
    // testing every pixel: fully covered ones are plain stores, the edge ones blends.
    struct Ink {
        uint16_t x;
        uint16_t y;
        uint32_t coverage;
    };
    std::vector<Ink> solid;
    std::vector<Ink> partial;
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
// tinted, when given, holds the tile's partial pixels with the colour already multiplied in
// (see DigitGlyphs::tint), which halves the work of a blend.
void blendTile(const PixelView& surface, int x, int y, const CoverageTile& tile, QRgb colour,
               const std::vector<uint32_t>* tinted = nullptr);

// The small candidate digits as a bitmap font draws them at their 9-pixel character height: 5 x 7
// pixels of one bit each, no smoothing, so that every inked pixel is the colour itself and each
// digit reads as itself at 1:1 (a smoothed outline font at this size blurs a 6 into a 0).
inline constexpr int kCandidateGlyphWidth = 5;
inline constexpr int kCandidateGlyphHeight = 7;
inline constexpr int kCandidateGlyphTop = 1; // rows between the character cell's top and the ink

// Writes candidate digit 1..9 with its character cell's top-left corner at (x, y), cut off at the
// surface's edges.
void drawCandidateGlyph(const PixelView& surface, int x, int y, int digit, QRgb colour);

// The digits 1..9 in one font, rendered once: writing a digit is then a small blend instead of a
// trip through the text layout and glyph cache.
class DigitGlyphs {
public:
    explicit DigitGlyphs(const QFont& font);
    const CoverageTile& operator[](int digit) const { return tiles_[static_cast<size_t>(digit)]; }

    using Tint = std::array<std::vector<uint32_t>, 10>;
    // The partial pixels of every digit premultiplied by one colour, for the colours used most.
    Tint tint(QRgb colour) const;

private:
    std::array<CoverageTile, 10> tiles_;
};

} // namespace board
