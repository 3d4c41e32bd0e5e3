#pragma once

#include <QFont>

// The window's faces by their Chinese names first, then the names they go by elsewhere, then
// stand-ins for a desktop without them, so that fontconfig's Latin default never takes their place.
// 宋体 sets Latin letters at half the width of a Chinese character; its stand-in, cut from the mono
// Noto CJK face, does the same, so texts laid out for it keep their width.
QFont songTiFont(int pixelSize);
// The clock's face: 黑体 in bold (its stand-in is cut from the bold face alone).
QFont boldHeiTiFont(int pixelSize);
