#pragma once

#include <QColor>
#include <QImage>

namespace board {

// One line, 1 pixel wide, from (x1, y1) up to but not including (x2, y2); pixels off the surface are
// cut off. Only the surface's pixels change: there is no pen state to disturb.
void DrawLine(QImage& surface, int x1, int y1, int x2, int y2, QColor colour);

// Makes sure the surface has 32-bit pixels that the routines here can write directly.
void ensure32Bit(QImage& surface);

// Copies all of src (a 32-bit image) onto dst with its top-left corner at (x, y), pixel for pixel,
// cut off at dst's edges.
void copyPixels(QImage& dst, int x, int y, const QImage& src);

} // namespace board
