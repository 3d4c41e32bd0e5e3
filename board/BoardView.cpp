// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/BoardView.h"

#include "board/HitTest.h"

#include <QMouseEvent>
#include <QPainter>

namespace board {

// The view paints every pixel, either the frame or a white fill, so WA_OpaquePaintEvent spares Qt
// from clearing first. play_ is only referenced, so the session must outlive the view.
BoardView::BoardView(const game::Play& play, QWidget* parent) : QWidget(parent), play_(play) {
    resize(kSurfaceWidth, kSurfaceHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BoardView::~BoardView() = default;

void BoardView::setPictures(const QImage& background, const QImage& picker, const QImage& streakMark,
                            const Palette& palette) {
    // A new painter drops every cached Resolution; update() schedules the repaint.
    painter_ = std::make_unique<BoardPainter>(background, picker, streakMark, palette);
    update();
}

Scene BoardView::scene() const {
    // pickerCorner_ is included even when the picker is closed; the painter reads it only when
    // pickerOpen is set.
    return {&play_.grid(), play_.candidatesShown(), play_.picker().open, pickerCorner_,
            play_.profile().Streak};
}

QImage BoardView::toImage() const {
    // Rendered at ratio 1.
    if (painter_) return painter_->render(scene());
    QImage white(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

void BoardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (painter_)
        painter_->paint(p, scene());
    else
        p.fillRect(rect(), Qt::white);
}

void BoardView::mousePressEvent(QMouseEvent* e) {
    using Button = game::BoardPress::Button;
    const QPoint at = e->position().toPoint();
    game::BoardPress press;
    press.button = e->button() == Qt::LeftButton    ? Button::Left
                   : e->button() == Qt::RightButton ? Button::Right
                                                    : Button::Other;
    if (const auto cell = boardCellAt(at.x(), at.y())) {
        press.onBoard = true;
        press.col = cell->first;
        press.row = cell->second;
        // The press's offset inside its cell picks the candidate digit.
        press.candidate = candidateDigitAt(at.x() - kBoardLeft - press.col * kCellSize,
                                           at.y() - kBoardTop - press.row * kCellSize);
    }
    // Read before the signal, since the session may open or close the picker while handling it;
    // only a picker open before this press gets a pickerDigit.
    const bool wasOpen = play_.picker().open;
    if (wasOpen) press.pickerDigit = pickerDigitAt(at.x(), at.y(), pickerCorner_.x(), pickerCorner_.y());
    emit pressed(press);
    // Only a press that opened the picker moves it, to the corner worked out from that press.
    if (!wasOpen && play_.picker().open) pickerCorner_ = pickerCornerFor(at);
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Handled as a plain press, so the second click of a double click is not lost.
    mousePressEvent(e);
}

} // namespace board
