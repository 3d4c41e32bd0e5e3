// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

namespace board {

// One line, 1 layout pixel wide, from (x1, y1) up to but not including (x2, y2), in the surface's
// layout pixels: at a device pixel ratio it covers the device pixels of those layout pixels. The
// board draws only horizontal and vertical lines; a slanted one draws nothing. Pixels off the
// surface are cut off. Only the surface's pixels change: there is no pen state to disturb. A
// surface that is not 32-bit is made so first.
void DrawLine(QImage& surface, int x1, int y1, int x2, int y2, QColor colour);

} // namespace board
