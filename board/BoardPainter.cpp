#include "board/BoardPainter.h"

#include "board/Surface.h"

#include <QPainter>

#include <array>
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

} // namespace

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

struct BoardPainter::DigitGlyphs {
    explicit DigitGlyphs(const Palette& palette) : font(boardFontForCellHeight(kDigitHeight)) {
        for (int d = 1; d <= 9; ++d) {
            const QString text = QString::number(d);
            entry[size_t(d)] = renderGlyph(text, font, palette.entry);
            given[size_t(d)] = renderGlyph(text, font, palette.given);
            conflict[size_t(d)] = renderGlyph(text, font, palette.conflict);
        }
    }
    QFont font;
    std::array<GlyphImage, 10> entry, given, conflict;
};

// Each row of a cell's candidates as one picture per set of open slots: three draws a cell at most,
// instead of nine.
struct BoardPainter::CandidateRows {
    explicit CandidateRows(QColor colour) {
        for (int row = 0; row < 3; ++row)
            for (unsigned shown = 1; shown < 8; ++shown)
                pictures[size_t(row)][shown] = candidateGlyphs(3 * row, 3, shown, kCandidatePitch, colour);
    }
    std::array<std::array<QImage, 8>, 3> pictures;
};

BoardPainter::BoardPainter(const QImage& background, QImage picker, QImage streakMark, Palette palette)
    : palette_(std::move(palette)), staticLayer_(makeStaticLayer(background, palette_)),
      // Already 32-bit, as the controls hold them, these stay the controls' own pixels, shared.
      picker_(std::move(picker).convertToFormat(QImage::Format_RGB32)),
      streakMark_(std::move(streakMark).convertToFormat(QImage::Format_RGB32)) {}

BoardPainter::~BoardPainter() = default;

const BoardPainter::DigitGlyphs& BoardPainter::digits() const {
    if (!digits_) digits_ = std::make_unique<const DigitGlyphs>(palette_);
    return *digits_;
}

const BoardPainter::CandidateRows& BoardPainter::candidateRows() const {
    if (!candidateRows_) candidateRows_ = std::make_unique<const CandidateRows>(palette_.candidate);
    return *candidateRows_;
}

void BoardPainter::paint(QPainter& p, const Scene& scene) const {
    DrawBoard(p, scene.streak);
    if (scene.grid) PaintCells(p, *scene.grid, scene.candidates);
    if (scene.pickerOpen) DrawPicker(p, scene.pickerCorner);
}

QImage BoardPainter::render(const Scene& scene) const {
    QImage image(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    QPainter p(&image);
    paint(p, scene);
    return image;
}

void BoardPainter::DrawBoard(QPainter& p, int32_t streak) const {
    p.drawImage(0, 0, staticLayer_);
    DrawStreakMarks(p, streak);
}

void BoardPainter::digitAt(QPainter& p, int col, int row, const GlyphImage& glyph) const {
    p.drawImage(QPoint(kBoardLeft + col * kCellSize + kDigitDX, kBoardTop + row * kCellSize + kDigitDY) +
                    glyph.offset,
                glyph.image);
}

void BoardPainter::candidatesAt(QPainter& p, const TCell& cell, int col, int row) const {
    const CandidateRows& rows = candidateRows();
    const int x = kBoardLeft + col * kCellSize + kCandidateDX;
    const int y = kBoardTop + row * kCellSize + kCandidateDY + kCandidateGlyphTop;
    for (int r = 0; r < 3; ++r) {
        unsigned shown = 0;
        for (int k = 0; k < 3; ++k)
            if (cell.Candidates[3 * r + k + 1] != 0) shown |= 1u << k;
        if (shown) p.drawImage(QPoint(x, y + r * kCandidatePitch), rows.pictures[size_t(r)][shown]);
    }
}

void BoardPainter::DrawDigit(QPainter& p, int col, int row, int digit, QColor colour) const {
    if (digit < 1 || digit > 9) return;
    const DigitGlyphs& g = digits();
    const QRgb rgb = colour.rgb();
    const size_t d = size_t(digit);
    if (rgb == palette_.entry.rgb())
        digitAt(p, col, row, g.entry[d]);
    else if (rgb == palette_.given.rgb())
        digitAt(p, col, row, g.given[d]);
    else if (rgb == palette_.conflict.rgb())
        digitAt(p, col, row, g.conflict[d]);
    else
        digitAt(p, col, row, renderGlyph(QString::number(digit), g.font, colour));
}

void BoardPainter::DrawCandidate(QPainter& p, int col, int row, int digit, QColor colour) const {
    if (digit < 1 || digit > 9) return;
    const int r = (digit - 1) / 3, k = (digit - 1) % 3;
    const QPoint at(kBoardLeft + col * kCellSize + kCandidateDX + k * kCandidatePitch,
                    kBoardTop + row * kCellSize + kCandidateDY + kCandidateGlyphTop + r * kCandidatePitch);
    if (colour.rgb() == palette_.candidate.rgb())
        p.drawImage(at - QPoint(k * kCandidatePitch, 0), candidateRows().pictures[size_t(r)][1u << k]);
    else
        p.drawImage(at, candidateGlyphs(digit - 1, 1, 1, 0, colour));
}

void BoardPainter::DrawCandidates(QPainter& p, const TSD& grid, int col, int row) const {
    candidatesAt(p, grid.Cells[col][row], col, row);
}

void BoardPainter::PaintCells(QPainter& p, const TSD& grid, bool showCandidates) const {
    // digits() is asked per digit, so that a board without any (the empty one at start-up) never
    // looks for their font.
    auto valid = [](int digit) { return digit >= 1 && digit <= 9; };
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Value > 0) {
                if (valid(cell.Value)) digitAt(p, col, row, digits().entry[size_t(cell.Value)]);
            } else if (showCandidates) {
                candidatesAt(p, cell, col, row);
            }
        }
    }
    // Each later pass writes the same digit over the earlier one: a given shows grey, a clash red.
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Given > 0 && valid(cell.Value)) digitAt(p, col, row, digits().given[size_t(cell.Value)]);
        }
    }
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Conflict > 0 && valid(cell.Value))
                digitAt(p, col, row, digits().conflict[size_t(cell.Value)]);
        }
    }
}

void BoardPainter::DrawPicker(QPainter& p, QPoint corner) const {
    p.drawImage(corner, picker_);
}

void BoardPainter::DrawStreakMarks(QPainter& p, int32_t streak) const {
    if (streak < 0 || streakMark_.isNull()) return;
    // Marks past the board's right edge are cut off anyway; stopping there keeps a huge streak
    // from a damaged profile from looping billions of times.
    for (long long k = 0; k <= streak; ++k) {
        const long long x = kStreakLeft + kStreakPitch * k;
        if (x >= kSurfaceWidth) break;
        p.drawImage(static_cast<int>(x), kStreakTop, streakMark_);
    }
}

} // namespace board
