#include "board/BoardView.h"

#include "board/HitTest.h"

#include <QMouseEvent>
#include <QPainter>

namespace board {

BoardView::BoardView(const game::Play& play, QWidget* parent) : QWidget(parent), FPlay(play) {
    resize(kSurfaceWidth, kSurfaceHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BoardView::~BoardView() = default;

void BoardView::setPictures(const QImage& background, const QImage& picker, const QImage& streakMark,
                            const Palette& palette) {
    FPainter = std::make_unique<BoardPainter>(background, picker, streakMark, palette);
    update();
}

Scene BoardView::scene() const {
    const game::Picker picker = FPlay.picker();
    return {&FPlay.grid(), FPlay.candidatesShown(), picker.open, FPickerCorner, FPlay.profile().Streak};
}

QImage BoardView::toImage() const {
    if (FPainter) return FPainter->render(scene());
    QImage white(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

void BoardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (FPainter)
        FPainter->paint(p, scene());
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
        press.candidate = candidateDigitAt(at.x() - kBoardLeft - press.col * kCellSize,
                                           at.y() - kBoardTop - press.row * kCellSize);
    }
    if (FPlay.picker().open)
        press.pickerDigit = pickerDigitAt(at.x(), at.y(), FPickerCorner.x(), FPickerCorner.y());
    else
        // Only a press while the picker is closed can open it; should this one, it stands here.
        FPickerCorner = at - QPoint(kCellSize, kCellSize);
    emit pressed(press);
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
}

} // namespace board
