#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <array>

// An image control: it shows its own drawing surface, a QImage of the control's size, and reports
// mouse presses in surface pixels. A second press of a double click is reported as a press too.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent, QSize size, QImage picture = {});

    QImage& surface() { return FSurface; }
    const QImage& surface() const { return FSurface; }
    // Shows what the surface holds now; painting on the surface does not repaint by itself.
    void changed() { update(); }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QImage FSurface;
};

// A caption-less panel with one-pixel bevels: a raised outer one and, optionally, a lowered inner one.
class TPanel : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };
    TPanel(QWidget* parent, QColor colour, Bevel outer, Bevel inner);
    QColor colour() const { return FColour; }
    Bevel outerBevel() const { return FOuter; }
    Bevel innerBevel() const { return FInner; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor FColour;
    Bevel FOuter, FInner;
};

// A status bar of fixed-width panels; the last one takes the rest of the bar.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanels = 5;
    TStatusBar(QWidget* parent, const std::array<int, kPanels>& widths);
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return FPanels[index]; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutPanels();
    std::array<QLabel*, kPanels> FPanels{};
    std::array<int, kPanels> FWidths{};
};
