// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

class QPainter;

namespace board {

// The face of all board text, at an em of pixelSize layout pixels: the shipped "Sorvika Song"
// (board/Faces.h), the same on every desktop, whatever face the desktop's locale prefers.
QFont boardFont(int pixelSize);

// The layout places every board text by the top-left corner of its character cell, laid out for a
// Song face of a Chinese Windows desktop: a cell one em high, the baseline 7/8 of it down. The board
// face is drawn to those metrics rather than its own (Noto's cell reaches 1.16 em above the
// baseline, which would push the column letters through the board's top line).
int cellAscent(int em);

// Where a point of the layout falls on a device of this pixel ratio: the device pixel every
// picture of the board is placed at, so that lines, glyphs and pictures meet as they do at 1x.
QPoint toDevice(QPoint layout, qreal dpr);

// Writes text with its character cell's top-left corner at layout point (x, y), without a
// background box, at the resolution of the painter's device: the corner and the baseline's depth
// each on whole device pixels. The painter is in layout pixels (no transform of its own).
void drawTextAt(QPainter& p, int x, int y, const QString& text, const QFont& font, QColor colour);
// The same onto a picture, at its device pixel ratio.
void drawTextAt(QImage& surface, int x, int y, const QString& text, const QFont& font, QColor colour);

// The small candidate digits as a bitmap font draws them at their 9-pixel character height: 5 x 7
// pixels of one bit each, no smoothing, so that every inked pixel is the colour itself and each
// digit reads as itself at 1:1 (a smoothed outline font at this size blurs a 6 into a 0). At a
// higher resolution the board face draws them instead, as crisp at 13 pixels and up.
inline constexpr int kCandidateGlyphWidth = 5;
inline constexpr int kCandidateGlyphHeight = 7;
inline constexpr int kCandidateGlyphTop = 1; // rows between the character cell's top and the ink

// Candidates digit0 + 1 .. digit0 + count side by side at a pitch of `pitch` pixels, each drawn
// only when its bit (1 << k for the k-th) is set in `shown`: opaque ink, transparent elsewhere,
// so drawing the picture writes exactly the colour and leaves every other pixel alone. The
// picture's top-left corner is the first glyph's ink corner (see kCandidateGlyphTop).
QImage candidateGlyphs(int digit0, int count, unsigned shown, int pitch, QColor colour);

} // namespace board
