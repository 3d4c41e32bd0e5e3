#pragma once

#include "board/BoardGeometry.h"
#include "board/Glyphs.h"
#include "model/TSD.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>

class QPainter;

namespace board {

struct Palette {
    QColor given{128, 128, 128};
    QColor entry{0, 0, 0};
    QColor conflict{255, 0, 0};
    QColor candidate{0, 0, 255};
    QColor scrollBar{QColor::fromRgb(kScrollBarRgb)};
    QColor windowText{0, 0, 0};
};

// Everything the board shows at one moment.
struct Scene {
    const TSD* grid = nullptr; // no digits at all when null
    bool candidates = false;   // the small candidates of empty cells
    bool pickerOpen = false;
    QPoint pickerCorner; // top-left corner of the open picker; may lie partly off the board
    int32_t streak = -1; // streak + 1 marks; none when negative
};

// The number picker's picture, 120 x 120: a black frame, grey dividers and the digits 1..9.
QImage makePickerPicture(const Palette& palette = {});

// Paints the board (537 x 557) with a QPainter, from a scene. What never changes (background,
// labels and lines) is made once into one frame, so a full repaint is that frame's copy plus small
// pictures of glyphs, each drawn by the painter. The big digits' pictures wait for the first digit:
// the empty board at start-up needs none, and finding their font takes longer than the rest.
class BoardPainter {
public:
    // The pictures the hidden image controls hold: background (any format; it is read once, into the
    // frame, and not kept), the picker picture and the streak mark (kept as they are, shared).
    BoardPainter(const QImage& background, QImage picker, QImage streakMark, Palette palette = {});
    ~BoardPainter();

    // The whole board: frame and streak marks, the cells, then the open picker over them.
    void paint(QPainter& p, const Scene& scene) const;
    // The same onto a new 537 x 557 picture.
    QImage render(const Scene& scene) const;

    // Background, labels and lines over the whole board (whatever it showed is gone), then the
    // streak marks.
    void DrawBoard(QPainter& p, int32_t streak) const;
    // col, row 0..8; digit 0 changes nothing.
    void DrawDigit(QPainter& p, int col, int row, int digit, QColor colour) const;
    // col, row 0..8; digit 1..9.
    void DrawCandidate(QPainter& p, int col, int row, int digit, QColor colour) const;
    // Every open candidate of the cell, in the candidate colour.
    void DrawCandidates(QPainter& p, const TSD& grid, int col, int row) const;
    // The cells in three passes: values (or candidates of empty cells when shown), givens over them,
    // clashes over those. Expects the grid's Conflict marks to be current.
    void PaintCells(QPainter& p, const TSD& grid, bool showCandidates) const;
    // Streak + 1 marks from (400, 500) on, 24 apart; none for a negative streak.
    void DrawStreakMarks(QPainter& p, int32_t streak) const;
    // The picker picture with its top-left corner at corner, pixel for pixel; the part off the
    // board is cut off.
    void DrawPicker(QPainter& p, QPoint corner) const;

private:
    struct DigitGlyphs;
    struct CandidateRows;
    const DigitGlyphs& digits() const;
    const CandidateRows& candidateRows() const;
    void digitAt(QPainter& p, int col, int row, const GlyphImage& glyph) const;
    void candidatesAt(QPainter& p, const TCell& cell, int col, int row) const;

    Palette palette_;
    QImage staticLayer_;
    QImage picker_;
    QImage streakMark_;
    mutable std::unique_ptr<const DigitGlyphs> digits_;
    mutable std::unique_ptr<const CandidateRows> candidateRows_;
};

} // namespace board
