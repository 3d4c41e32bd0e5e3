// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Controls.h"

#include <QPainter>

#include <utility>

TImage::TImage(QWidget* parent, QSize size, QImage picture) : QWidget(parent) {
    // A null picture means none was given: a white RGB32 one of the requested size stands in for
    // it.
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
    }
    setPicture(std::move(picture));
    // setPicture resizes the widget to the picture, so the picture covers it and Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::setPicture(QImage picture) {
    picture_ = std::move(picture);
    // The control takes the picture's size on each change; update() schedules the repaint.
    resize(picture_.size());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

TPanel::TPanel(QWidget* parent, QColor colour, Bevel outer, Bevel inner)
    : QFrame(parent), colour_(colour), outer_(outer), inner_(inner) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    QRect r = rect();
    // Each bevel draws a one-pixel frame on r and then shrinks r by a pixel, so the inner bevel
    // lands just inside the outer one; None draws nothing and leaves r unchanged, so with an outer
    // None the inner bevel takes the outermost ring.
    auto bevel = [&](Bevel b) {
        if (b == Bevel::None) return;
        // Raised is light at the top and left and shadowed at the bottom and right; Lowered swaps
        // the two colours.
        const QColor topLeft = b == Bevel::Raised ? light : shadow;
        const QColor bottomRight = b == Bevel::Raised ? shadow : light;
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    };
    bevel(outer_);
    bevel(inner_);
}

TStatusBar::TStatusBar(QWidget* parent, const std::array<int, kPanels>& widths)
    : QWidget(parent), widths_(widths) {
    for (int i = 0; i < kPanels; ++i) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setIndent(2);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i] = label;
    }
    layoutPanels();
}

QString TStatusBar::panelText(int index) const {
    return panels_[index]->text();
}

void TStatusBar::setPanelText(int index, const QString& text) {
    panels_[index]->setText(text);
}

void TStatusBar::resizeEvent(QResizeEvent*) {
    // Panels are laid out again on every resize, so the last one follows the bar's width.
    layoutPanels();
}

void TStatusBar::layoutPanels() {
    int x = 0;
    for (int i = 0; i < kPanels; ++i) {
        // Each panel but the last takes its fixed width, and the last takes what remains, never
        // below zero: with widths 100, 80, 60, 60 on a 400-pixel bar, the last starts at x 300 and
        // is 100 wide.
        const int w = i == kPanels - 1 ? std::max(0, width() - x) : widths_[i];
        // Each label starts 2 pixels down and stops 2 pixels short of its slot's right edge, which
        // leaves a gap between panels.
        panels_[i]->setGeometry(x, 2, w - 2, std::max(0, height() - 2));
        x += w;
    }
}
