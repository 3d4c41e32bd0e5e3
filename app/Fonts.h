#pragma once

#include <QFont>
#include <QStringList>

// The window's faces by their Chinese names first, then the names they go by elsewhere, then the
// Noto CJK faces a Linux desktop has, so that fontconfig's Latin default never stands in for them.
// 宋体 sets Latin letters at half the width of a Chinese character; of the Noto faces the mono one
// does the same, so texts laid out for it keep their width.
inline QFont songTiFont(int pixelSize) {
    QFont f;
    f.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans Mono CJK SC")});
    f.setPixelSize(pixelSize);
    return f;
}

inline QFont heiTiFont(int pixelSize, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
