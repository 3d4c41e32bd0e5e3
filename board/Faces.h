// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace board {

// The faces that ship inside the program, on every platform (tools/faces cuts them from the Noto
// CJK faces down to the characters of the game's own texts):
// - "Sorvika Song", cut from Noto Sans Mono CJK SC: the board's face, and the window's stand-in for
//   宋体, which like it sets Latin letters at half the width of a Chinese character;
// - "Sorvika Hei", cut from Noto Sans CJK SC Bold: the clock's stand-in for 黑体.
inline const QString kSongFace = QStringLiteral("Sorvika Song");
inline const QString kHeiFace = QStringLiteral("Sorvika Hei");

// Hands the shipped faces to Qt's font database; the first call does it, later ones nothing.
void loadShippedFaces();

} // namespace board
