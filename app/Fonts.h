// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The faces the game ships (board/Faces.h) in Qt's font database, and 宋体 and 黑体 substituted by
// them where the desktop lacks those faces: for the window's controls and for every page of the
// side panel that names them. The first call does it; the window's first font asks for it.
void installFaces();

// The window's faces by their Chinese names first, then the names they go by elsewhere, then
// stand-ins for a desktop without them, so that fontconfig's Latin default never takes their place.
// 宋体 sets Latin letters at half the width of a Chinese character; its stand-in, cut from the mono
// Noto CJK face, does the same, so texts laid out for it keep their width.
QFont songTiFont(int pixelSize);
// The clock's face: 黑体 in bold (its stand-in is cut from the bold face alone).
QFont boldHeiTiFont(int pixelSize);
