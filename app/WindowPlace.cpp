// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// One axis: the laid-out start where the extent fits, else the least move that fits it, else
// the area's start.
int placeOnAxis(int start, int extent, int areaStart, int areaExtent) {
    return std::max(std::min(start, areaStart + areaExtent - extent), areaStart);
}

void place(QWidget& window, QPoint laidOut) {
    QScreen* screen = QGuiApplication::screenAt(laidOut);
    if (!screen) screen = window.screen();
    if (!screen) return;
    const QPoint at = placeOnScreen(screen->availableGeometry(), window.frameGeometry().size(), laidOut);
    if (at != window.pos()) window.move(at);
}

// Places the window at its first show, and again at the first move once its frame is known; then
// leaves it to the player.
class Placer : public QObject {
public:
    Placer(QWidget& window, QPoint laidOut) : QObject(&window), window_(window), laidOut_(laidOut) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            place(window_, laidOut_);
            if (framed()) deleteLater();
        } else if (shown_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && framed()) {
            window_.removeEventFilter(this);
            place(window_, laidOut_);
            deleteLater();
        }
        return false;
    }

private:
    // The desktop's frame around the window, once known (while X11 window managers reparent a
    // window, Qt may report a frame smaller than the window for a moment).
    bool framed() const {
        const QSize frame = window_.frameGeometry().size(), inside = window_.size();
        return frame.width() >= inside.width() && frame.height() >= inside.height() && frame != inside;
    }

    QWidget& window_;
    QPoint laidOut_;
    bool shown_ = false;
};

} // namespace

QPoint placeOnScreen(const QRect& available, const QSize& frame, QPoint laidOut) {
    return {placeOnAxis(laidOut.x(), frame.width(), available.x(), available.width()),
            placeOnAxis(laidOut.y(), frame.height(), available.y(), available.height())};
}

void keepOnScreen(QWidget& window, QPoint laidOut) {
    new Placer(window, laidOut);
}
