// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window's frame goes on a screen whose available area (without the desktop's panels) is
// `available`: at its laid-out place wherever the whole frame fits there; otherwise moved as little
// as needed to fit; a frame larger than the area has its top-left corner at the area's. All in the
// screen's device-independent pixels, as Qt gives them at any scale.
QPoint placeOnScreen(const QRect& available, const QSize& frame, QPoint laidOut);

// Keeps a top-level window's first place on the screen: when it first shows, it goes to
// placeOnScreen of the screen its laid-out place lies on (else its own screen). Where the desktop
// frames it only once it is shown (X11), it is placed once more when its frame is known.
void keepOnScreen(QWidget& window, QPoint laidOut);
