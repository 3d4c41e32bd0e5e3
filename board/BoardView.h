// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/BoardPainter.h"
#include "game/Play.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <memory>

namespace board {

// The board on the screen: it paints the play session's state whenever Qt asks it to (there is no
// picture of the board kept between paints; the window's backing store holds the pixels), at the
// screen's resolution, and reports every mouse press located as cells and picks. Whether a press
// opens the picker is the session's decision; where the open picker stands is the view's alone:
// at pickerCornerFor (board/HitTest.h) of the press the session opened it for.
class BoardView : public QWidget {
    Q_OBJECT
public:
    BoardView(const game::Play& play, QWidget* parent = nullptr);
    ~BoardView() override;

    // The pictures it paints with, as the hidden image controls hold them. Until they are given,
    // the board is white.
    void setPictures(const QImage& background, const QImage& picker, const QImage& streakMark,
                     const Palette& palette);

    // The top-left corner of the open picker on the board; may lie partly off it.
    QPoint pickerCorner() const { return pickerCorner_; }
    // The board as it is painted now at 100 %, for tests and screenshots.
    QImage toImage() const;

signals:
    // Every press of a mouse button, the second press of a double click included. The session
    // hears of it before the signal returns (a direct connection, as between widgets of one thread).
    void pressed(const game::BoardPress& press);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    Scene scene() const;

    const game::Play& play_;
    std::unique_ptr<BoardPainter> painter_;
    QPoint pickerCorner_;
};

} // namespace board
