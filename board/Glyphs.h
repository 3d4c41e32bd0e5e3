#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

namespace board {

// The face of all board text: the platform's default sans-serif face at the given em size.
QFont boardFont(int pixelSize);

// The board font whose character cell (ascent + descent) is closest to the given height.
QFont boardFontForCellHeight(int cellHeight);

// Writes text with its character cell's top-left corner at (x, y), without a background box.
void drawTextAt(QImage& surface, int x, int y, const QString& text, const QFont& font, QColor colour);

// A text rendered once in one colour: its premultiplied pixels, trimmed to the ink, and where they
// stand relative to the top-left corner of the character cell. QPainter::drawImage blends such a
// picture as the raster engine blends the text's own coverage, so drawing it is drawing the text,
// without a trip through text layout and the glyph cache every time.
struct GlyphImage {
    QPoint offset;
    QImage image; // null when the text leaves no ink
};
GlyphImage renderGlyph(const QString& text, const QFont& font, QColor colour);

// The small candidate digits as a bitmap font draws them at their 9-pixel character height: 5 x 7
// pixels of one bit each, no smoothing, so that every inked pixel is the colour itself and each
// digit reads as itself at 1:1 (a smoothed outline font at this size blurs a 6 into a 0).
inline constexpr int kCandidateGlyphWidth = 5;
inline constexpr int kCandidateGlyphHeight = 7;
inline constexpr int kCandidateGlyphTop = 1; // rows between the character cell's top and the ink

// Candidates digit0 + 1 .. digit0 + count side by side at a pitch of `pitch` pixels, each drawn
// only when its bit (1 << k for the k-th) is set in `shown`: opaque ink, transparent elsewhere,
// so drawing the picture writes exactly the colour and leaves every other pixel alone. The
// picture's top-left corner is the first glyph's ink corner (see kCandidateGlyphTop).
QImage candidateGlyphs(int digit0, int count, unsigned shown, int pitch, QColor colour);

} // namespace board
