// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>

namespace board {

// Board surface and the cells on it.
inline constexpr int kSurfaceWidth = 537;
inline constexpr int kSurfaceHeight = 557;
inline constexpr int kBoardLeft = 40;
inline constexpr int kBoardTop = 40;
inline constexpr int kCellSize = 50;
inline constexpr int kBoardSpan = 9 * kCellSize; // cells cover kBoardLeft <= x < kBoardLeft + kBoardSpan

// Big digits: offset inside the cell and the height of the whole character cell.
inline constexpr int kDigitDX = 14;
inline constexpr int kDigitDY = 1;
inline constexpr int kDigitHeight = 48;

// Small candidate digits: 3 x 3 pattern inside a cell.
inline constexpr int kCandidateHeight = 9; // the character cell of the candidates' bitmap glyphs
inline constexpr int kCandidateDX = 8;
inline constexpr int kCandidateDY = 4;
inline constexpr int kCandidatePitch = 15;

// Labels: 16 pt at 96 dpi.
inline constexpr int kLabelPixelSize = 21;
inline constexpr int kColumnLabelDX = 20;  // right of the column's left edge
inline constexpr int kColumnLabelDY = -21; // above the board
inline constexpr int kRowLabelDX = -18;    // left of the board
inline constexpr int kRowLabelDY = 15;     // below the row's top edge

// Number picker: 3 x 3 cells, digits 24 pt at 96 dpi.
inline constexpr int kPickerSize = 120;
inline constexpr int kPickerCell = 40;
inline constexpr int kPickerPixelSize = 32;
inline constexpr int kPickerDigitDX = 10;
inline constexpr int kPickerDigitDY = 2;
// The press that opens the picker lies this far right of and below its corner: 50 pixels into it,
// that is 10 into its middle cell, the digit 5 (the layout measures it out with FCellSize).
inline constexpr int kPickerGrip = 50;

// Streak marks under the board.
inline constexpr int kStreakLeft = 400;
inline constexpr int kStreakTop = 500;
inline constexpr int kStreakPitch = 24;
inline constexpr int kStreakMarkSize = 14;

// Qt has no palette role for scroll bars; this is the classic desktop scroll-bar grey.
inline constexpr QRgb kScrollBarRgb = 0xffc8c8c8; // RGB(200, 200, 200)

} // namespace board
