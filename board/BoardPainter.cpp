#include "board/BoardPainter.h"

#include <QPainter>

#include <utility>

namespace board {

namespace {

QImage makeStaticLayer(const QImage& background, const Palette& palette) {
    QImage layer(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    layer.fill(Qt::white);
    if (!background.isNull()) {
        QPainter p(&layer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, background);
    }

    const QFont labelFont = boardFont(kLabelPixelSize);
    for (int i = 0; i < 9; ++i) {
        drawTextAt(layer, kBoardLeft + i * kCellSize + kColumnLabelDX, kBoardTop + kColumnLabelDY,
                   QString(QChar('A' + i)), labelFont, palette.windowText);
        drawTextAt(layer, kBoardLeft + kRowLabelDX, kBoardTop + i * kCellSize + kRowLabelDY,
                   QString::number(1 + i), labelFont, palette.windowText);
    }

    const int right = kBoardLeft + kBoardSpan;
    const int bottom = kBoardTop + kBoardSpan;
    for (int j = 1; j <= 8; ++j) {
        DrawLine(layer, kBoardLeft + j * kCellSize, kBoardTop, kBoardLeft + j * kCellSize, bottom,
                 palette.scrollBar);
        DrawLine(layer, kBoardLeft, kBoardTop + j * kCellSize, right, kBoardTop + j * kCellSize,
                 palette.scrollBar);
    }
    // Box lines and frame last, so they cover the thin lines at the box edges.
    for (int j = 0; j <= 3; ++j) {
        const int at = 3 * j * kCellSize;
        DrawLine(layer, kBoardLeft + at, kBoardTop, kBoardLeft + at, bottom, Qt::black);
        DrawLine(layer, kBoardLeft, kBoardTop + at, right, kBoardTop + at, Qt::black);
    }
    return layer;
}

QImage makePickerPicture(const Palette& palette) {
    QImage picture(kPickerSize, kPickerSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int j = 1; j <= 2; ++j) {
        DrawLine(picture, kPickerCell * j, 0, kPickerCell * j, kPickerSize, palette.scrollBar);
        DrawLine(picture, 0, kPickerCell * j, kPickerSize, kPickerCell * j, palette.scrollBar);
    }
    for (int j = 0; j <= 1; ++j) {
        const int at = (kPickerSize - 1) * j;
        DrawLine(picture, at, 0, at, kPickerSize, Qt::black);
        DrawLine(picture, 0, at, kPickerSize, at, Qt::black);
    }
    const QFont font = boardFont(kPickerPixelSize);
    for (int k = 1; k <= 9; ++k) {
        drawTextAt(picture, kPickerCell * ((k - 1) % 3) + kPickerDigitDX,
                   kPickerCell * ((k - 1) / 3) + kPickerDigitDY, QString::number(k), font,
                   palette.windowText);
    }
    return picture;
}

} // namespace

BoardPainter::BoardPainter(QImage background, QImage streakMark, Palette palette)
    : palette_(std::move(palette)), staticLayer_(makeStaticLayer(background, palette_)),
      pickerPicture_(makePickerPicture(palette_)),
      streakMark_(streakMark.convertToFormat(QImage::Format_RGB32)) {}

BoardPainter::GlyphSet::GlyphSet(const Palette& palette)
    : digits(boardFontForCellHeight(kDigitHeight)), entryTint(digits.tint(palette.entry.rgb())),
      givenTint(digits.tint(palette.given.rgb())), conflictTint(digits.tint(palette.conflict.rgb())) {}

const BoardPainter::GlyphSet& BoardPainter::glyphs() const {
    if (!glyphs_) glyphs_ = std::make_unique<const GlyphSet>(palette_);
    return *glyphs_;
}

void BoardPainter::DrawBoard(QImage& surface, QImage& picker, int32_t streak) const {
    if (surface.isNull()) {
        surface = QImage(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    }
    copyPixels(surface, 0, 0, staticLayer_);

    // The picture is pasted whole rather than drawn over itself: redrawing antialiased text onto
    // its own pixels would darken its edges a little more with every repaint.
    if (picker.isNull()) {
        picker = QImage(kPickerSize, kPickerSize, QImage::Format_RGB32);
    }
    copyPixels(picker, 0, 0, pickerPicture_);

    DrawStreakMarks(surface, streak);
}

void BoardPainter::digitAt(const PixelView& view, int col, int row, int digit, QRgb colour,
                           const DigitGlyphs::Tint* tint) const {
    if (digit < 1 || digit > 9) return;
    blendTile(view, kBoardLeft + col * kCellSize + kDigitDX, kBoardTop + row * kCellSize + kDigitDY,
              glyphs().digits[digit], colour, tint ? &(*tint)[static_cast<size_t>(digit)] : nullptr);
}

void BoardPainter::candidateAt(const PixelView& view, int col, int row, int digit, QRgb colour) const {
    const int x = kBoardLeft + col * kCellSize + kCandidatePitch * ((digit - 1) % 3) + kCandidateDX;
    const int y = kBoardTop + row * kCellSize + kCandidatePitch * ((digit - 1) / 3) + kCandidateDY;
    drawCandidateGlyph(view, x, y, digit, colour);
}

void BoardPainter::candidatesAt(const PixelView& view, const TSD& grid, int col, int row) const {
    const TCell& cell = grid.Cells[col][row];
    const QRgb colour = palette_.candidate.rgb();
    for (int k = 1; k <= 9; ++k) {
        if (cell.Candidates[k] != 0) candidateAt(view, col, row, k, colour);
    }
}

void BoardPainter::DrawDigit(QImage& surface, int col, int row, int digit, QColor colour) const {
    if (digit < 1 || digit > 9) return; // leaves the surface untouched, not even converted
    ensure32Bit(surface);
    const QRgb rgb = colour.rgb();
    const GlyphSet& g = glyphs();
    const DigitGlyphs::Tint* tint = rgb == palette_.entry.rgb()      ? &g.entryTint
                                    : rgb == palette_.given.rgb()    ? &g.givenTint
                                    : rgb == palette_.conflict.rgb() ? &g.conflictTint
                                                                     : nullptr;
    digitAt(PixelView(surface), col, row, digit, rgb, tint);
}

void BoardPainter::DrawCandidate(QImage& surface, int col, int row, int digit, QColor colour) const {
    ensure32Bit(surface);
    candidateAt(PixelView(surface), col, row, digit, colour.rgb());
}

void BoardPainter::DrawCandidates(QImage& surface, const TSD& grid, int col, int row) const {
    ensure32Bit(surface);
    candidatesAt(PixelView(surface), grid, col, row);
}

void BoardPainter::PaintCells(QImage& surface, const TSD& grid, bool showCandidates) const {
    ensure32Bit(surface);
    const PixelView view(surface);
    const QRgb entry = palette_.entry.rgb();
    const QRgb given = palette_.given.rgb();
    const QRgb conflict = palette_.conflict.rgb();
    const GlyphSet& g = glyphs();
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Value > 0)
                digitAt(view, col, row, cell.Value, entry, &g.entryTint);
            else if (showCandidates)
                candidatesAt(view, grid, col, row);
        }
    }
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Given > 0) digitAt(view, col, row, cell.Value, given, &g.givenTint);
        }
    }
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Conflict > 0) digitAt(view, col, row, cell.Value, conflict, &g.conflictTint);
        }
    }
}

void BoardPainter::DrawPicker(QImage& surface, int left, int top) const {
    copyPixels(surface, left, top, pickerPicture_);
}

void BoardPainter::DrawStreakMarks(QImage& surface, int32_t streak) const {
    if (streak < 0 || streakMark_.isNull()) return;
    // Marks past the surface's right edge are cut off anyway; stopping there keeps a huge streak
    // from a damaged profile from looping billions of times.
    for (long long k = 0; k <= streak; ++k) {
        const long long x = kStreakLeft + kStreakPitch * k;
        if (x >= surface.width()) break;
        copyPixels(surface, static_cast<int>(x), kStreakTop, streakMark_);
    }
}

} // namespace board
