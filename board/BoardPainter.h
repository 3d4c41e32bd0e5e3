// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/BoardGeometry.h"
#include "board/Glyphs.h"
#include "model/TSD.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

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

// The number picker's picture, 120 x 120 layout pixels: a black frame, grey dividers and the digits
// 1..9, drawn at the given device pixel ratio (the picture carries it).
QImage makePickerPicture(const Palette& palette = {}, qreal dpr = 1);

// Paints the board (537 x 557 layout pixels) with a QPainter, from a scene, at the resolution of the
// painter's device: positions are the layout's, and every picture it draws (the frame of background,
// labels and lines, the glyphs, the picker) is made at the device's pixel ratio, so that 125 % to
// 200 % is as crisp as 100 %. What never changes is made once per resolution into one frame, so a
// full repaint is that frame's copy, the digits as text, and the candidates' bitmap rows at 100 %.
class BoardPainter {
public:
    // The pictures the hidden image controls hold, kept as they are, shared: background (any format),
    // the picker picture and the streak mark. At 100 % the picker and the mark are drawn pixel for
    // pixel; at other ratios the picker is drawn again at the device's resolution, and the two
    // pictures of the layout's pixels (background, mark) are smoothed up.
    BoardPainter(const QImage& background, QImage picker, QImage streakMark, Palette palette = {});
    ~BoardPainter();

    // The whole board: frame and streak marks, the cells, then the open picker over them.
    void paint(QPainter& p, const Scene& scene) const;
    // The same onto a new picture of 537 x 557 layout pixels at the given device pixel ratio.
    QImage render(const Scene& scene, qreal dpr = 1) const;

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
    struct Resolution;
    const Resolution& resolutionFor(const QPainter& p) const;
    void drawBoard(QPainter& p, const Resolution& r, int32_t streak) const;
    void streakMarks(QPainter& p, const Resolution& r, int32_t streak) const;
    void paintCells(QPainter& p, const Resolution& r, const TSD& grid, bool showCandidates) const;
    void digitAt(QPainter& p, int col, int row, int digit, QColor colour) const;
    void candidatesAt(QPainter& p, const Resolution& r, const TCell& cell, int col, int row) const;

    Palette palette_;
    QFont digitFont_;
    QFont candidateFont_; // at ratios other than 100 %, where the candidates are text too
    QImage background_;
    QImage picker_;
    QImage streakMark_;
    mutable std::vector<std::unique_ptr<const Resolution>> resolutions_;
};

} // namespace board
