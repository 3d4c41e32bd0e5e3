#pragma once

#include <QImage>

// The About box's picture: a 31 x 31, 24-bit image of 5 x 5 gold and white squares of 5 x 5 pixels,
// framed and separated by 1-pixel brown lines at every sixth row and column.
QImage makeProgramIcon();
