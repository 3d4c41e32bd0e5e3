#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// One axis: the laid-out start where the extent fits, else the least move that fits it, else
// the area's start.
int placeOnAxis(int start, int extent, int areaStart, int areaExtent) {
    const int end = std::min(start, areaStart + areaExtent - extent);
    return std::max(end, areaStart);
}

} // namespace

QPoint placeOnScreen(const QRect& available, const QSize& frame, QPoint laidOut) {
    return {placeOnAxis(laidOut.x(), frame.width(), available.x(), available.width()),
            placeOnAxis(laidOut.y(), frame.height(), available.y(), available.height())};
}

void placeWindow(QWidget& window, QPoint laidOut) {
    QScreen* screen = QGuiApplication::screenAt(laidOut);
    if (!screen) screen = window.screen();
    if (!screen) return;
    window.move(placeOnScreen(screen->availableGeometry(), window.frameGeometry().size(), laidOut));
}
