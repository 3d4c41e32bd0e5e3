// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every picture of the program with QPainter, so that all of them are our own and can be
// reproduced: imagegen <output folder>. The desktop's icons go in its subfolder desktop/.
#include "board/ProgramIcon.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Premultiplied ARGB, transparent unless a fill is given.
QImage canvas(int w, int h, QColor fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// The painter ends when it goes out of scope on return, so the image is complete when paint
// returns; antialiasing is on for every picture unless a drawing turns it off.
void paint(QImage& img, const std::function<void(QPainter&)>& draw) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
}

// The board background: sky blue fading into a very pale blue, faint light streaks, a glow at the
// top right and a white strip along the lower right edge.
QImage background() {
    const int w = 537, h = 557;
    QImage img = canvas(w, h);
    paint(img, [&](QPainter& p) {
        // The gradient spans only the top 150 pixels, and everything below it takes the pale end
        // colour.
        QLinearGradient sky(0, 0, 0, 150);
        sky.setColorAt(0.0, QColor(212, 233, 251));
        sky.setColorAt(1.0, QColor(240, 247, 255));
        p.fillRect(0, 0, w, h, sky);

        // Streaks of light falling from the upper right, strongest near the top.
        const struct {
            qreal x, width;
            int alpha;
        } streaks[] = {{120, 26, 34}, {190, 12, 26}, {270, 40, 30}, {360, 16, 28}, {420, 30, 24}};
        for (const auto& s : streaks) {
            QLinearGradient fade(0, 0, 0, 260);
            fade.setColorAt(0.0, QColor(255, 255, 255, s.alpha));
            fade.setColorAt(1.0, QColor(255, 255, 255, 0));
            QPainterPath band;
            // Each band is a parallelogram that slants 130 pixels to the left over its 260-pixel
            // height, while its fade reaches zero alpha at the bottom.
            band.moveTo(s.x + 90, 0);
            band.lineTo(s.x + 90 + s.width, 0);
            band.lineTo(s.x - 40 + s.width, 260);
            band.lineTo(s.x - 40, 260);
            band.closeSubpath();
            p.fillPath(band, fade);
        }

        // A glow of radius 46 centred at (488, 26); the rectangle from x 442 to 534 and y 0 to 72
        // holds all of it that falls inside the picture.
        QRadialGradient glow(QPointF(488, 26), 46);
        glow.setColorAt(0.0, QColor(255, 255, 255, 230));
        glow.setColorAt(0.35, QColor(255, 255, 255, 120));
        glow.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(488 - 46, 0, 92, 72), glow);

        // Antialiasing is off so that the 4-pixel strip from x 533 and y 472 to the bottom has
        // hard edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(w - 4, 472, 4, h - 472, Qt::white);
    });
    // It has fewer than 256 colours, so a palette holds it exactly; a palette picture decodes in
    // half the time of a true-colour one, and the program decodes it at every start.
    return img.convertToFormat(QImage::Format_RGB888).convertToFormat(QImage::Format_Indexed8);
}

// Ten vertices 36 degrees apart alternate between the outer and inner radius; the first one is at
// -90 degrees, which points straight up because y grows downwards.
QPainterPath star(QPointF centre, qreal outer, qreal inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? outer : inner;
        const qreal a = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF pt = centre + QPointF(r * qCos(a), r * qSin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The streak mark: a golden star with an orange rim and a faint shadow, on near-white.
QImage streakMark() {
    // The fill is opaque and the result is converted to RGB888, so the mark has no alpha channel.
    QImage img = canvas(14, 14, QColor(254, 254, 254));
    paint(img, [](QPainter& p) {
        const QPainterPath shape = star(QPointF(6.6, 7.0), 6.4, 2.7);
        // The grey shadow is offset by one pixel down and to the right, and it is drawn first so
        // that the star covers all but its edge.
        p.fillPath(shape.translated(1.0, 1.0), QColor(150, 150, 150, 90));
        QRadialGradient gold(QPointF(6.2, 6.0), 6.0);
        gold.setColorAt(0.0, QColor(255, 240, 120));
        gold.setColorAt(1.0, QColor(250, 196, 0));
        p.setPen(QPen(QColor(240, 120, 0), 0.9));
        p.setBrush(gold);
        p.drawPath(shape);
    });
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage playArrow() {
    QImage img = canvas(16, 16);
    paint(img, [](QPainter& p) {
        QPainterPath tri;
        tri.moveTo(4, 2);
        tri.lineTo(14, 8);
        tri.lineTo(4, 14);
        tri.closeSubpath();
        QLinearGradient blue(0, 2, 0, 14);
        blue.setColorAt(0.0, QColor(90, 160, 245));
        blue.setColorAt(1.0, QColor(20, 80, 200));
        p.setPen(QPen(QColor(15, 55, 150), 1.0));
        p.setBrush(blue);
        p.drawPath(tri);
    });
    return img;
}

QImage key() {
    QImage img = canvas(16, 16);
    paint(img, [](QPainter& p) {
        // The key is drawn around the origin, so translating to the centre before rotating tilts
        // it by 40 degrees about the middle of the icon.
        p.translate(8, 8);
        p.rotate(-40);
        QPainterPath shape;
        // Ring, shaft and two teeth overlap; with winding fill, simplified() merges them into one
        // outline, so the pen draws no inner seams before the hole is cut out.
        shape.addEllipse(QPointF(-3.5, 0), 3.6, 3.6);
        shape.addRect(QRectF(-0.5, -1.1, 8.5, 2.2));
        shape.addRect(QRectF(4.2, 1.0, 1.6, 2.2));
        shape.addRect(QRectF(6.6, 1.0, 1.4, 1.6));
        shape.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(QPointF(-4.2, 0), 1.3, 1.3);
        const QPainterPath keyPath = shape.simplified().subtracted(hole);
        QLinearGradient gold(-6, -4, 6, 4);
        gold.setColorAt(0.0, QColor(255, 226, 110));
        gold.setColorAt(1.0, QColor(215, 160, 20));
        p.setPen(QPen(QColor(140, 95, 10), 0.8));
        p.setBrush(gold);
        p.drawPath(keyPath);
    });
    return img;
}

QImage redBar() {
    QImage img = canvas(16, 16);
    paint(img, [](QPainter& p) {
        QLinearGradient red(0, 5, 0, 11);
        red.setColorAt(0.0, QColor(245, 90, 80));
        red.setColorAt(1.0, QColor(190, 20, 20));
        p.setPen(QPen(QColor(130, 10, 10), 1.0));
        p.setBrush(red);
        // Half-pixel coordinates put the one-pixel pen on pixel centres, so the outline stays
        // sharp; the other icons use the same offset.
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 5), 2.2, 2.2);
    });
    return img;
}

QImage globe() {
    QImage img = canvas(16, 16);
    paint(img, [](QPainter& p) {
        const QRectF ball(1, 1, 14, 14);
        QRadialGradient sea(QPointF(6, 5), 9);
        sea.setColorAt(0.0, QColor(80, 150, 240));
        sea.setColorAt(1.0, QColor(15, 60, 170));
        p.setPen(Qt::NoPen);
        p.setBrush(sea);
        p.drawEllipse(ball);

        // Clipping to the ball keeps the land inside the sea; clipping is turned off before the
        // outline is drawn so that its stroke is not cut.
        QPainterPath clip;
        clip.addEllipse(ball);
        p.setClipPath(clip);
        p.setBrush(QColor(110, 205, 80));
        QPainterPath land;
        land.moveTo(3, 4);
        land.cubicTo(5, 2, 8, 3, 8, 5);
        land.cubicTo(8, 7, 6, 7, 6, 9);
        land.cubicTo(6, 11, 4, 11, 3, 9);
        land.cubicTo(2, 7, 2, 5, 3, 4);
        land.closeSubpath();
        land.moveTo(10, 7);
        land.cubicTo(12, 6, 14, 8, 13, 10);
        land.cubicTo(12, 13, 10, 14, 9.5, 12);
        land.cubicTo(9, 10, 9, 8, 10, 7);
        land.closeSubpath();
        p.drawPath(land);
        p.setClipping(false);

        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(15, 50, 120), 1.0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    });
    return img;
}

QImage colourWindow() {
    QImage img = canvas(16, 16);
    paint(img, [](QPainter& p) {
        // Swatches are 3 by 3 pixels on a 4-pixel step, in columns at x 3, 7 and 11 and rows at y
        // 6 and 10, so integer rects without antialiasing keep them crisp.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(1, 2, 14, 12, QColor(60, 60, 70));
        p.fillRect(2, 3, 12, 2, QColor(40, 110, 210));
        p.fillRect(2, 5, 12, 8, Qt::white);
        const QColor colours[6] = {QColor(220, 40, 40),  QColor(40, 170, 60),  QColor(40, 90, 220),
                                   QColor(240, 200, 20), QColor(240, 130, 20), QColor(150, 60, 190)};
        for (int i = 0; i < 6; ++i)
            p.fillRect(3 + 4 * (i % 3), 6 + 4 * (i / 3), 3, 3, colours[i]);
    });
    return img;
}

QImage helpButton() {
    QImage img = canvas(16, 16);
    paint(img, [](QPainter& p) {
        QRadialGradient blue(QPointF(6, 5), 9);
        blue.setColorAt(0.0, QColor(110, 170, 255));
        blue.setColorAt(1.0, QColor(20, 70, 190));
        p.setPen(QPen(QColor(15, 45, 130), 1.0));
        p.setBrush(blue);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));

        QPainterPath mark;
        // One stroked curve forms the hook of the question mark, and a filled dot below it forms
        // the point.
        mark.moveTo(5.6, 6.0);
        mark.cubicTo(5.6, 3.4, 10.4, 3.4, 10.4, 6.0);
        mark.cubicTo(10.4, 7.6, 8.0, 7.8, 8.0, 9.6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(mark);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8.0, 11.9), 1.05, 1.05);
    });
    return img;
}

// The disabled look: the same picture in light greys, transparency kept.
QImage greyed(const QImage& source) {
    // Non-premultiplied ARGB32 lets qGray read true colours and lets qRgba write a plain alpha.
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int lum = qGray(line[x]);
            // The grey value runs from 96 for black to 224 for white; a luminance of 128 gives 96
            // + 16384 / 255 = 160.
            const int g = 96 + lum * 128 / 255;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // greyed returns ARGB32, so each enabled picture is converted to match it, and each enabled
    // and disabled pair is saved in one format.
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {
        {"background.png", background()},
        {"streak.png", streakMark()},
        {"tool14.png", playArrow().convertToFormat(QImage::Format_ARGB32)},
        {"tool16.png", key().convertToFormat(QImage::Format_ARGB32)},
        {"tool17.png", greyed(key())},
        {"tool48.png", redBar().convertToFormat(QImage::Format_ARGB32)},
        {"tool49.png", greyed(redBar())},
        {"tool50.png", globe().convertToFormat(QImage::Format_ARGB32)},
        {"tool51.png", greyed(globe())},
        {"tool52.png", colourWindow().convertToFormat(QImage::Format_ARGB32)},
        {"tool53.png", greyed(colourWindow())},
        {"tool54.png", helpButton().convertToFormat(QImage::Format_ARGB32)},
        {"tool55.png", greyed(helpButton())},
    };
    // Reports the failing path; main stops at the first failure, and files already written stay.
    auto save = [&](const QImage& image, const QString& name) {
        const QString path = out.filePath(name);
        if (image.save(path, "PNG")) return true;
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    };
    for (const auto& picture : pictures) {
        if (!save(picture.image, QString::fromLatin1(picture.name))) return 1;
    }
    // The program's icon: the About box's squares in the sizes of the hicolor icon theme, installed
    // under the program's id on Linux, packed into the .exe on Windows, and the windows' icon on both.
    if (!out.mkpath(QStringLiteral("desktop"))) {
        std::fprintf(stderr, "cannot create %s/desktop\n", qPrintable(out.path()));
        return 1;
    }
    // One PNG per square size is written, named after its size in pixels.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        if (!save(makeDesktopIcon(size), QStringLiteral("desktop/%1.png").arg(size))) return 1;
    }
    return 0;
}
