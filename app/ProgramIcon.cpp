#include "app/ProgramIcon.h"

#include <QColor>

QImage makeProgramIcon() {
    constexpr int kSize = 31;
    constexpr int kPitch = 6; // a 5-pixel square plus its 1-pixel line
    // W white, L light gold, D dark gold; rows from the top, squares from the left.
    static const char* const kSquares[5] = {"WWWLL", "WDLLW", "DDDWW", "LLLLW", "WWWLL"};
    const QColor line(130, 95, 70);
    auto squareColour = [](char c) {
        switch (c) {
        case 'L':
            return QColor(230, 210, 140);
        case 'D':
            return QColor(215, 185, 110);
        default:
            return QColor(255, 255, 255);
        }
    };

    QImage img(kSize, kSize, QImage::Format_RGB888);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool onLine = x % kPitch == 0 || y % kPitch == 0;
            img.setPixelColor(x, y, onLine ? line : squareColour(kSquares[y / kPitch][x / kPitch]));
        }
    }
    return img;
}
