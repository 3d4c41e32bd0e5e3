// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/BoardPainter.h"

#include "board/Surface.h"

#include <QPaintDevice>
#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

namespace board {

namespace {

// Rounds up so that a fractional size still covers the whole layout: 537 wide at 1.25 is 671.25,
// so the picture gets 672 pixels.
QSize deviceSize(int width, int height, qreal dpr) {
    return {int(std::ceil(width * dpr)), int(std::ceil(height * dpr))};
}

// A picture made at a device pixel ratio, to be drawn in device pixels.
QImage asDevicePixels(QImage image) {
    // With a ratio of 1 the painter places the picture one image pixel per device pixel, which is
    // what drawing it inside DeviceSpace relies on.
    image.setDevicePixelRatio(1);
    return image;
}

// Builds the part of the board that never changes, once per ratio, in a fixed order: background,
// labels, thin lines, then box lines over them.
QImage makeFrame(const QImage& background, const Palette& palette, qreal dpr) {
    QImage frame(deviceSize(kSurfaceWidth, kSurfaceHeight, dpr), QImage::Format_RGB32);
    frame.setDevicePixelRatio(dpr);
    // White where no background covers it (a pass over 1.2 MB that the first paint can spare).
    if (dpr != 1 || background.size() != QSize(kSurfaceWidth, kSurfaceHeight)) frame.fill(Qt::white);
    if (!background.isNull()) {
        QPainter p(&frame);
        // Source replaces the frame's pixels with the background's instead of blending over them,
        // so nothing of the unfilled memory shows through.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (dpr == 1) {
            p.drawImage(0, 0, background);
        } else {
            // A picture of the layout's own pixels: smoothed up, as a picture is.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The target rectangle is in layout pixels, so the frame's own ratio stretches the
            // background to dpr times its size.
            p.drawImage(QRectF(0, 0, background.width(), background.height()), background);
        }
    }

    const QFont labelFont = boardFont(kLabelPixelSize);
    for (int i = 0; i < 9; ++i) {
        // 'A' + i gives the column letters A to I; the rows get 1 to 9.
        drawTextAt(frame, kBoardLeft + i * kCellSize + kColumnLabelDX, kBoardTop + kColumnLabelDY,
                   QString(QChar('A' + i)), labelFont, palette.windowText);
        drawTextAt(frame, kBoardLeft + kRowLabelDX, kBoardTop + i * kCellSize + kRowLabelDY,
                   QString::number(1 + i), labelFont, palette.windowText);
    }

    const int right = kBoardLeft + kBoardSpan;
    const int bottom = kBoardTop + kBoardSpan;
    // Thin lines j = 1..8 fall at 90, 140, ... 440 on both axes.
    for (int j = 1; j <= 8; ++j) {
        DrawLine(frame, kBoardLeft + j * kCellSize, kBoardTop, kBoardLeft + j * kCellSize, bottom,
                 palette.scrollBar);
        DrawLine(frame, kBoardLeft, kBoardTop + j * kCellSize, right, kBoardTop + j * kCellSize,
                 palette.scrollBar);
    }
    // Box lines and frame last, so they cover the thin lines at the box edges.
    for (int j = 0; j <= 3; ++j) {
        // at is 0, 150, 300 and 450, so the black lines run at 40, 190, 340 and 490: the outer
        // frame and the box edges.
        const int at = 3 * j * kCellSize;
        DrawLine(frame, kBoardLeft + at, kBoardTop, kBoardLeft + at, bottom, Qt::black);
        DrawLine(frame, kBoardLeft, kBoardTop + at, right, kBoardTop + at, Qt::black);
    }
    return asDevicePixels(std::move(frame));
}

// Paints in the device's own pixels while it lives: every picture of a resolution is drawn 1:1.
class DeviceSpace {
public:
    // Scaling by 1/dpr cancels the device's ratio, so a picture with ratio 1 lands pixel for
    // pixel; positions must then be device pixels, which Resolution::at gives.
    DeviceSpace(QPainter& p, qreal dpr) : p_(p) {
        p_.save();
        if (dpr != 1) p_.scale(1 / dpr, 1 / dpr);
    }
    // Restoring undoes the scale whatever was drawn; copying is deleted so that each save is
    // restored exactly once.
    ~DeviceSpace() { p_.restore(); }
    DeviceSpace(const DeviceSpace&) = delete;
    DeviceSpace& operator=(const DeviceSpace&) = delete;

private:
    QPainter& p_;
};

} // namespace

// The picture keeps its ratio; the 1x picture is the one handed to BoardPainter, while Resolution
// wraps redrawn ones with asDevicePixels.
QImage makePickerPicture(const Palette& palette, qreal dpr) {
    QImage picture(deviceSize(kPickerSize, kPickerSize, dpr), QImage::Format_RGB32);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::white);
    for (int j = 1; j <= 2; ++j) {
        DrawLine(picture, kPickerCell * j, 0, kPickerCell * j, kPickerSize, palette.scrollBar);
        DrawLine(picture, 0, kPickerCell * j, kPickerSize, kPickerCell * j, palette.scrollBar);
    }
    for (int j = 0; j <= 1; ++j) {
        // The frame's far edge is at 119, not 120, so that it stays inside the picture.
        const int at = (kPickerSize - 1) * j;
        DrawLine(picture, at, 0, at, kPickerSize, Qt::black);
        DrawLine(picture, 0, at, kPickerSize, at, Qt::black);
    }
    const QFont font = boardFont(kPickerPixelSize);
    for (int k = 1; k <= 9; ++k) {
        // Digit k goes to column (k - 1) % 3 and row (k - 1) / 3: 5 lands in the middle cell at
        // (50, 42).
        drawTextAt(picture, kPickerCell * ((k - 1) % 3) + kPickerDigitDX,
                   kPickerCell * ((k - 1) / 3) + kPickerDigitDY, QString::number(k), font,
                   palette.windowText);
    }
    return picture;
}

// The candidates at 100 %, in the candidate colour: each row of a cell's candidates as one picture
// per set of open slots (three draws a cell at most, instead of nine), from the bitmap digits.
struct CandidateRows {
    // Each row gets one picture per nonzero 3-bit mask; slot 0 stays null, and callers skip an
    // empty mask. For row 1, mask 5 (bits 0 and 2) shows 4 and 6.
    explicit CandidateRows(QColor colour) {
        for (int row = 0; row < 3; ++row)
            for (unsigned shown = 1; shown < 8; ++shown)
                pictures[size_t(row)][shown] = candidateGlyphs(3 * row, 3, shown, kCandidatePitch, colour);
    }
    std::array<std::array<QImage, 8>, 3> pictures;
};

// Everything drawn at one device pixel ratio, in its device pixels.
struct BoardPainter::Resolution {
    // The frame is rebuilt for every ratio; the picker is reused at 1x and redrawn otherwise; the
    // streak mark is smoothed up to its rounded-up device size.
    Resolution(const BoardPainter& owner, qreal dpr)
        : dpr(dpr), frame(makeFrame(owner.background_, owner.palette_, dpr)),
          picker(dpr == 1 ? owner.picker_ : asDevicePixels(makePickerPicture(owner.palette_, dpr))),
          streakMark(dpr == 1 || owner.streakMark_.isNull()
                         ? owner.streakMark_
                         : owner.streakMark_.scaled(
                               deviceSize(owner.streakMark_.width(), owner.streakMark_.height(), dpr),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
          palette(owner.palette_) {}

    const CandidateRows& candidateRows() const {
        // Built on first use, since only the 1x path draws these rows; mutable because Resolution
        // is reached only through const references.
        if (!candidateRows_) candidateRows_ = std::make_unique<const CandidateRows>(palette.candidate);
        return *candidateRows_;
    }
    QPoint at(int x, int y) const { return toDevice({x, y}, dpr); }

    qreal dpr;
    QImage frame;
    QImage picker;
    QImage streakMark;
    Palette palette;

private:
    // Entries are only appended and never removed; each sits behind a unique_ptr, so references
    // handed out stay valid when the vector grows.
    mutable std::unique_ptr<const CandidateRows> candidateRows_;
};

BoardPainter::BoardPainter(const QImage& background, QImage picker, QImage streakMark, Palette palette)
    : palette_(std::move(palette)), digitFont_(boardFont(kDigitHeight)),
      candidateFont_(boardFont(kCandidateHeight)), background_(background),
      // Already 32-bit, as the controls hold them, these stay the controls' own pixels, shared.
      picker_(std::move(picker).convertToFormat(QImage::Format_RGB32)),
      streakMark_(std::move(streakMark).convertToFormat(QImage::Format_RGB32)) {}

BoardPainter::~BoardPainter() = default;

const BoardPainter::Resolution& BoardPainter::resolutionFor(const QPainter& p) const {
    // A painter without a device counts as 1x.
    const qreal dpr = p.device() ? p.device()->devicePixelRatio() : 1;
    // A linear search, compared fuzzily since ratios are computed values; a ratio not seen before
    // builds and keeps a new Resolution.
    for (const auto& r : resolutions_)
        if (qFuzzyCompare(r->dpr, dpr)) return *r;
    resolutions_.push_back(std::make_unique<const Resolution>(*this, dpr));
    return *resolutions_.back();
}

// Frame and marks are drawn in device space. The cells are drawn outside it, since drawTextAt
// expects a painter in layout pixels with no transform. The picker comes last, in its own device
// space, so that it covers the cells.
void BoardPainter::paint(QPainter& p, const Scene& scene) const {
    const Resolution& r = resolutionFor(p);
    {
        DeviceSpace device(p, r.dpr);
        drawBoard(p, r, scene.streak);
    }
    if (scene.grid) paintCells(p, r, *scene.grid, scene.candidates);
    if (scene.pickerOpen) {
        DeviceSpace device(p, r.dpr);
        p.drawImage(r.at(scene.pickerCorner.x(), scene.pickerCorner.y()), r.picker);
    }
}

QImage BoardPainter::render(const Scene& scene, qreal dpr) const {
    // Needs no fill: the frame drawn first is opaque and of the same device size.
    QImage image(deviceSize(kSurfaceWidth, kSurfaceHeight, dpr), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    paint(p, scene);
    return image;
}

void BoardPainter::DrawBoard(QPainter& p, int32_t streak) const {
    const Resolution& r = resolutionFor(p);
    DeviceSpace device(p, r.dpr);
    drawBoard(p, r, streak);
}

void BoardPainter::drawBoard(QPainter& p, const Resolution& r, int32_t streak) const {
    p.drawImage(0, 0, r.frame);
    streakMarks(p, r, streak);
}

void BoardPainter::DrawStreakMarks(QPainter& p, int32_t streak) const {
    const Resolution& r = resolutionFor(p);
    DeviceSpace device(p, r.dpr);
    streakMarks(p, r, streak);
}

void BoardPainter::streakMarks(QPainter& p, const Resolution& r, int32_t streak) const {
    // streak + 1 marks. At x = 400 + 24k, only k = 0..5 fit before 537 (k = 6 gives 544), so at
    // most six are drawn; long long keeps 24k from overflowing int.
    if (streak < 0 || r.streakMark.isNull()) return;
    // Marks past the board's right edge are cut off anyway; stopping there keeps a huge streak
    // from a damaged profile from looping billions of times.
    for (long long k = 0; k <= streak; ++k) {
        const long long x = kStreakLeft + kStreakPitch * k;
        if (x >= kSurfaceWidth) break;
        p.drawImage(r.at(int(x), kStreakTop), r.streakMark);
    }
}

void BoardPainter::digitAt(QPainter& p, int col, int row, int digit, QColor colour) const {
    drawTextAt(p, kBoardLeft + col * kCellSize + kDigitDX, kBoardTop + row * kCellSize + kDigitDY,
               QString::number(digit), digitFont_, colour);
}

void BoardPainter::candidatesAt(QPainter& p, const Resolution& r, const TCell& cell, int col, int row) const {
    const int x = kBoardLeft + col * kCellSize + kCandidateDX;
    const int y = kBoardTop + row * kCellSize + kCandidateDY;
    for (int line = 0; line < 3; ++line) {
        unsigned shown = 0;
        for (int k = 0; k < 3; ++k)
            if (cell.Candidates[3 * line + k + 1] != 0) shown |= 1u << k;
        if (!shown) continue;
        if (r.dpr == 1) {
            // The row picture starts at the ink, so its top is moved down by kCandidateGlyphTop
            // from the character cell; at 1x layout and device pixels coincide, so no DeviceSpace
            // is needed.
            p.drawImage(QPoint(x, y + kCandidateGlyphTop + line * kCandidatePitch),
                        r.candidateRows().pictures[size_t(line)][shown]);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            if (shown & (1u << k))
                drawTextAt(p, x + k * kCandidatePitch, y + line * kCandidatePitch,
                           QString::number(3 * line + k + 1), candidateFont_, palette_.candidate);
    }
}

void BoardPainter::DrawDigit(QPainter& p, int col, int row, int digit, QColor colour) const {
    if (digit >= 1 && digit <= 9) digitAt(p, col, row, digit, colour);
}

void BoardPainter::DrawCandidate(QPainter& p, int col, int row, int digit, QColor colour) const {
    if (digit < 1 || digit > 9) return;
    const Resolution& r = resolutionFor(p);
    const int line = (digit - 1) / 3, k = (digit - 1) % 3;
    const int x = kBoardLeft + col * kCellSize + kCandidateDX + k * kCandidatePitch;
    const int y = kBoardTop + row * kCellSize + kCandidateDY + line * kCandidatePitch;
    if (r.dpr != 1) {
        drawTextAt(p, x, y, QString::number(digit), candidateFont_, colour);
    } else if (colour.rgb() == palette_.candidate.rgb()) {
        // The single-bit picture has its glyph k pitches in, so the picture starts k * 15 pixels
        // to the left of the digit.
        p.drawImage(QPoint(x - k * kCandidatePitch, y + kCandidateGlyphTop),
                    r.candidateRows().pictures[size_t(line)][1u << k]);
    } else {
        // In another colour a one-glyph picture (digit0 = digit - 1, count 1) is built on every
        // call.
        p.drawImage(QPoint(x, y + kCandidateGlyphTop), candidateGlyphs(digit - 1, 1, 1, 0, colour));
    }
}

void BoardPainter::DrawCandidates(QPainter& p, const TSD& grid, int col, int row) const {
    // The grid is indexed [col][row].
    candidatesAt(p, resolutionFor(p), grid.Cells[col][row], col, row);
}

void BoardPainter::PaintCells(QPainter& p, const TSD& grid, bool showCandidates) const {
    paintCells(p, resolutionFor(p), grid, showCandidates);
}

// The final colour is the last pass's: a given that also clashes ends red. A positive value
// outside 1..9 draws nothing, not even candidates; zero or a negative value counts as empty.
void BoardPainter::paintCells(QPainter& p, const Resolution& r, const TSD& grid, bool showCandidates) const {
    // Digits are drawn as text: the raster engine blends these faces' glyphs in linear light
    // (FreeType darkens their stems), which no picture blended over the board can reproduce.
    auto valid = [](int digit) { return digit >= 1 && digit <= 9; };
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Value > 0) {
                if (valid(cell.Value)) digitAt(p, col, row, cell.Value, palette_.entry);
            } else if (showCandidates) {
                candidatesAt(p, r, cell, col, row);
            }
        }
    }
    // Each later pass writes the same digit over the earlier one: a given shows grey, a clash red.
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Given > 0 && valid(cell.Value)) digitAt(p, col, row, cell.Value, palette_.given);
        }
    }
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 9; ++row) {
            const TCell& cell = grid.Cells[col][row];
            if (cell.Conflict > 0 && valid(cell.Value)) digitAt(p, col, row, cell.Value, palette_.conflict);
        }
    }
}

void BoardPainter::DrawPicker(QPainter& p, QPoint corner) const {
    const Resolution& r = resolutionFor(p);
    DeviceSpace device(p, r.dpr);
    // The corner is converted to a device pixel, so the picture sits where layout point corner
    // falls.
    p.drawImage(r.at(corner.x(), corner.y()), r.picker);
}

} // namespace board
