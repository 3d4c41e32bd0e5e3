// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// The About box's picture: a 31 x 31, 24-bit image of 5 x 5 gold and white squares of 5 x 5 pixels,
// framed and separated by 1-pixel brown lines at every sixth row and column.
QImage makeProgramIcon();

// The same squares for the desktop's icon theme, at 16, 32, 48, 64, 128 or 256 pixels (a null
// image for any other size): redrawn for each size on whole pixels, so that none is a blurred copy
// of another, centred on a transparent margin.
QImage makeDesktopIcon(int size);
