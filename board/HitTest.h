// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

#include <optional>
#include <utility>

namespace board {

// (col, row) of the cell under a board-surface point, nothing when the point is off the board.
std::optional<std::pair<int, int>> boardCellAt(int X, int Y);

// The top-left corner of the picker that a press at `press` opens (kPickerGrip up and left of it);
// it may lie off the board.
QPoint pickerCornerFor(QPoint press);

// Digit 1..9 under a point of the open picker whose top-left corner is (pickerLeft, pickerTop);
// 0 when the point lies outside its 120 x 120 square.
int pickerDigitAt(int X, int Y, int pickerLeft, int pickerTop);

// Candidate digit under a point (dx, dy) inside a cell, both 0..49. The pixels left of and above the
// first candidate count for it; the cell's bottom pixel row counts for the bottom candidate row,
// so the result is always 1..9.
int candidateDigitAt(int dx, int dy);

} // namespace board
