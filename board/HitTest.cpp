// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/HitTest.h"

#include "board/BoardGeometry.h"

#include <algorithm>

namespace board {

std::optional<std::pair<int, int>> boardCellAt(int X, int Y) {
    if (X < kBoardLeft || X >= kBoardLeft + kBoardSpan || Y < kBoardTop || Y >= kBoardTop + kBoardSpan)
        return std::nullopt;
    return std::make_pair((X - kBoardLeft) / kCellSize, (Y - kBoardTop) / kCellSize);
}

QPoint pickerCornerFor(QPoint press) {
    return press - QPoint(kPickerGrip, kPickerGrip);
}

int pickerDigitAt(int X, int Y, int pickerLeft, int pickerTop) {
    // 64-bit so that a picker corner near the integer limits cannot overflow the comparison.
    const long long dx = static_cast<long long>(X) - pickerLeft;
    const long long dy = static_cast<long long>(Y) - pickerTop;
    if (dx < 0 || dx >= kPickerSize || dy < 0 || dy >= kPickerSize) return 0;
    return static_cast<int>(dx / kPickerCell + 3 * (dy / kPickerCell) + 1);
}

int candidateDigitAt(int dx, int dy) {
    // C++ division truncates toward zero, which is what lets the first few pixels count for the
    // first candidate. Row 3 (dy = 49) would name digits 10..12, which the grid cannot hold.
    const int col = std::clamp((dx - kCandidateDX) / kCandidatePitch, 0, 2);
    const int row = std::clamp((dy - kCandidateDY) / kCandidatePitch, 0, 2);
    return col + 3 * row + 1;
}

} // namespace board
