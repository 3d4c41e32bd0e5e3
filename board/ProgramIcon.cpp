// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/ProgramIcon.h"

#include <QColor>
#include <QPainter>

namespace {

// W white, L light gold, D dark gold; rows from the top, squares from the left.
constexpr const char* kSquares[5] = {"WWWLL", "WDLLW", "DDDWW", "LLLLW", "WWWLL"};
const QColor kLine(130, 95, 70);

QColor squareColour(char c) {
    switch (c) {
    case 'L':
        return QColor(230, 210, 140);
    case 'D':
        return QColor(215, 185, 110);
    default:
        return QColor(255, 255, 255);
    }
}

// 6 lines and 5 squares across; `margin` = (size - 6 * line - 5 * square) / 2 must come out whole.
// Lines about a fifth of a square, as in the About box's picture, where whole pixels allow it.
struct IconGeometry {
    int size, line, square;
};
constexpr IconGeometry kDesktopSizes[] = {{16, 1, 2},  {32, 1, 4},   {48, 1, 8},
                                          {64, 2, 10}, {128, 4, 20}, {256, 8, 40}};

} // namespace

QImage makeProgramIcon() {
    constexpr int kSize = 31;
    constexpr int kPitch = 6; // a 5-pixel square plus its 1-pixel line
    QImage img(kSize, kSize, QImage::Format_RGB888);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool onLine = x % kPitch == 0 || y % kPitch == 0;
            img.setPixelColor(x, y, onLine ? kLine : squareColour(kSquares[y / kPitch][x / kPitch]));
        }
    }
    return img;
}

QImage makeDesktopIcon(int size) {
    for (const IconGeometry& g : kDesktopSizes) {
        if (g.size != size) continue;
        const int grid = 6 * g.line + 5 * g.square;
        const int margin = (size - grid) / 2;
        const int pitch = g.line + g.square;
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.fillRect(margin, margin, grid, grid, kLine);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                p.fillRect(margin + g.line + c * pitch, margin + g.line + r * pitch, g.square, g.square,
                           squareColour(kSquares[r][c]));
        return img;
    }
    return {};
}
