#pragma once

#include "board/BoardGeometry.h"
#include "board/Glyphs.h"
#include "board/Surface.h"
#include "model/TSD.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>

namespace board {

struct Palette {
    QColor given{128, 128, 128};
    QColor entry{0, 0, 0};
    QColor conflict{255, 0, 0};
    QColor candidate{0, 0, 255};
    QColor scrollBar{QColor::fromRgb(kScrollBarRgb)};
    QColor windowText{0, 0, 0};
};

// Paints the board surface (537 x 557) and the picker picture (120 x 120). Everything that never
// changes (background, labels, lines, the picker picture, the digit glyphs) is rendered once here,
// so a full repaint is a frame copy plus small glyph blends. The big digits' glyphs wait for the
// first digit: the empty board at start-up needs none, and finding their font takes longer than
// the rest. The small candidates are bitmaps of their own (see drawCandidateGlyph).
class BoardPainter {
public:
    BoardPainter(QImage background, QImage streakMark, Palette palette = {});

    // Background, labels and lines over the whole surface (whatever it showed is gone), the picker
    // picture onto picker, then the streak marks.
    void DrawBoard(QImage& surface, QImage& picker, int32_t streak) const;
    // col, row 0..8; digit 0 changes nothing.
    void DrawDigit(QImage& surface, int col, int row, int digit, QColor colour) const;
    // col, row 0..8; digit 1..9.
    void DrawCandidate(QImage& surface, int col, int row, int digit, QColor colour) const;
    // Every open candidate of the cell, in the candidate colour.
    void DrawCandidates(QImage& surface, const TSD& grid, int col, int row) const;
    // The cells in three passes: values (or candidates of empty cells when shown), givens over them,
    // clashes over those. Expects the grid's Conflict marks to be current.
    void PaintCells(QImage& surface, const TSD& grid, bool showCandidates) const;
    // Streak + 1 marks from (400, 500) on, 24 apart; none for a negative streak.
    void DrawStreakMarks(QImage& surface, int32_t streak) const;
    // The picker picture over the surface with its top-left corner at (left, top), pixel for
    // pixel; the part off the surface is cut off.
    void DrawPicker(QImage& surface, int left, int top) const;

    const Palette& palette() const { return palette_; }
    const QImage& staticLayer() const { return staticLayer_; }
    const QImage& pickerPicture() const { return pickerPicture_; }

private:
    void digitAt(const PixelView& view, int col, int row, int digit, QRgb colour,
                 const DigitGlyphs::Tint* tint = nullptr) const;
    void candidateAt(const PixelView& view, int col, int row, int digit, QRgb colour) const;
    void candidatesAt(const PixelView& view, const TSD& grid, int col, int row) const;

    struct GlyphSet {
        explicit GlyphSet(const Palette& palette);
        DigitGlyphs digits;
        DigitGlyphs::Tint entryTint;
        DigitGlyphs::Tint givenTint;
        DigitGlyphs::Tint conflictTint;
    };
    const GlyphSet& glyphs() const;

    Palette palette_;
    QImage staticLayer_;
    QImage pickerPicture_;
    QImage streakMark_;
    mutable std::unique_ptr<const GlyphSet> glyphs_;
};

} // namespace board
