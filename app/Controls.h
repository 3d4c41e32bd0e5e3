// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <array>

// An image control: it holds a picture and shows it. The picture stays in the form it was given
// (a palette picture stays 8-bit); one created without a picture holds a white one of its size.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent, QSize size, QImage picture = {});

    const QImage& picture() const { return picture_; }
    void setPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

// A caption-less panel with one-pixel bevels: a raised outer one and, optionally, a lowered inner one.
class TPanel : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };
    TPanel(QWidget* parent, QColor colour, Bevel outer, Bevel inner);
    QColor colour() const { return colour_; }
    Bevel outerBevel() const { return outer_; }
    Bevel innerBevel() const { return inner_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
    Bevel outer_, inner_;
};

// A status bar of fixed-width panels; the last one takes the rest of the bar.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanels = 5;
    TStatusBar(QWidget* parent, const std::array<int, kPanels>& widths);
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return panels_[index]; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutPanels();
    std::array<QLabel*, kPanels> panels_{};
    std::array<int, kPanels> widths_{};
};
