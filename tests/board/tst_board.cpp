// SPDX-License-Identifier: GPL-3.0-or-later
#include "../game/RecordingStore.h"
#include "board/BoardPainter.h"
#include "board/BoardView.h"
#include "board/Faces.h"
#include "board/HitTest.h"
#include "board/Surface.h"
#include "game/PuzzleLoader.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QtTest>

#include <climits>
#include <cmath>
#include <optional>

using namespace board;

namespace {

// Colours compare as 24-bit values, alpha masked off.
const QRgb kBackground = 0xf0f7ff;
const QRgb kMark = 0xfac814;
const QRgb kMarkCorner = 0x010203;
const QRgb kWhite = 0xffffff;
const QRgb kBlack = 0x000000;
const QRgb kGrey = 0x808080;
const QRgb kRed = 0xff0000;
const QRgb kBlue = 0x0000ff;

QColor opaque(QRgb c) {
    return QColor::fromRgb(c | 0xff000000u);
}

QImage plainBackground() {
    QImage img(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB888);
    img.fill(opaque(kBackground));
    return img;
}

QImage markPicture() {
    QImage img(kStreakMarkSize, kStreakMarkSize, QImage::Format_RGB888);
    img.fill(opaque(kMark));
    img.setPixel(0, 0, kMarkCorner | 0xff000000u);
    return img;
}

QImage newSurface() {
    QImage s(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32);
    s.fill(Qt::white);
    return s;
}

// A copy of img with whatever draw does painted over it.
template <typename Draw> QImage paintedOver(const QImage& img, Draw draw) {
    QImage s = img.copy();
    QPainter p(&s);
    draw(p);
    return s;
}

QRgb px(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xffffff;
}

QRgb rgb(QRgb c) {
    return c & 0xffffff;
}

// Pixels of the rectangle that differ from the reference image.
QList<QPoint> changed(const QImage& img, const QImage& ref, const QRect& r) {
    QList<QPoint> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (px(img, x, y) != px(ref, x, y)) out.append(QPoint(x, y));
    return out;
}

QRect cellRect(int col, int row) {
    return QRect(kBoardLeft + col * kCellSize, kBoardTop + row * kCellSize, kCellSize, kCellSize);
}

int countColour(const QImage& img, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += px(img, x, y) == rgb(colour);
    return n;
}

// The bounding box of the pixels in r that differ from ref (by default the background colour).
QRect inkBox(const QImage& img, const QRect& r, const QImage& ref = {}) {
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb background = ref.isNull() ? rgb(kBackground) : px(ref, x, y);
            if (px(img, x, y) != background) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Two givens only: (2, 0) = 3 and (4, 4) = 9.
const char* const kSparse =
    "003000000000000000000000000000000000000090000000000000000000000000000000000000000";

// A play session and its board view with the plain pictures, wired as the window wires them.
TProfile withStreak(int32_t streak) {
    TProfile record;
    record.Streak = streak;
    return record;
}

struct ViewedGame {
    RecordingStore store;
    game::Play play{store, {}};
    BoardView view{play};
    QList<game::BoardPress> presses;
    // streak: the stored record's, which the marks under the board show.
    explicit ViewedGame(int32_t streak = 0) : store(withStreak(streak)) {
        play.player().load(TProfile{});
        view.setPictures(plainBackground(), makePickerPicture(), markPicture(), Palette{});
        QObject::connect(&view, &BoardView::pressed, [this](const game::BoardPress& p) {
            presses << p;
            if (play.press(p).any()) view.update();
        });
    }
};

} // namespace

class TestBoard : public QObject {
    Q_OBJECT

    std::optional<BoardPainter> painter;
    QImage board; // the painted empty board, streak -1
    QImage picker;

private slots:
    void initTestCase() {
        picker = makePickerPicture();
        painter.emplace(plainBackground(), picker, markPicture());
        board = painter->render(Scene{});
    }

    void lines_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<QRgb>("colour");
        for (int j = 0; j <= 9; ++j) {
            const int at = kBoardLeft + j * kCellSize;
            QTest::addRow("%d", at) << at << (j % 3 == 0 ? kBlack : kScrollBarRgb);
        }
    }
    void lines() {
        QFETCH(int, at);
        QFETCH(QRgb, colour);
        // Sample the middle of every cell edge along the line, away from crossings.
        for (int k = 0; k < 9; ++k) {
            const int along = kBoardLeft + k * kCellSize + kCellSize / 2;
            QCOMPARE(px(board, at, along), rgb(colour));
            QCOMPARE(px(board, along, at), rgb(colour));
        }
        // Each line starts at 40 and stops before 490.
        QCOMPARE(px(board, at, 489) == rgb(colour) || px(board, at, 489) == kBlack, true);
        if (at != 490) {
            QCOMPARE(px(board, at, 490), kBlack); // the frame crosses here
            QCOMPARE(px(board, at, 491), rgb(kBackground));
            QCOMPARE(px(board, 491, at), rgb(kBackground));
        }
        QCOMPARE(px(board, at, 39), rgb(kBackground));
        QCOMPARE(px(board, 39, at), rgb(kBackground));
    }

    void frameCornerEndsNotDrawn() {
        // Both frame lines end just before (490, 490).
        QCOMPARE(px(board, 490, 490), rgb(kBackground));
        QCOMPARE(px(board, 489, 490), kBlack);
        QCOMPARE(px(board, 490, 489), kBlack);
        QCOMPARE(px(board, 40, 40), kBlack);
    }

    void drawLineDirections() {
        QImage s(10, 10, QImage::Format_RGB32);
        s.fill(Qt::white);
        DrawLine(s, 8, 2, 3, 2, Qt::red);      // right to left: 8..4
        DrawLine(s, 1, 9, 1, 6, Qt::blue);     // upwards, ends at the bottom edge: 9..7
        DrawLine(s, -5, 0, 100, 0, Qt::black); // cut off at both sides
        DrawLine(s, 2, 4, 6, 8, Qt::red);      // slanted: nothing
        QCOMPARE(px(s, 8, 2), kRed);
        QCOMPARE(px(s, 4, 2), kRed);
        QCOMPARE(px(s, 3, 2), kWhite);
        QCOMPARE(px(s, 1, 9), kBlue);
        QCOMPARE(px(s, 1, 7), kBlue);
        QCOMPARE(px(s, 1, 6), kWhite);
        for (int x = 0; x < 10; ++x)
            QCOMPARE(px(s, x, 0), kBlack);
        QCOMPARE(countColour(s, QRect(2, 4, 5, 5), kRed), 0);
    }

    void labelsInWindowText() {
        // Column letters above the board and row numbers left of it; nothing else outside it
        // but the right-hand white strip of the real background, which this one lacks.
        QVERIFY(countColour(board, QRect(60, 19, 20, 24), kBlack) > 0);
        QVERIFY(countColour(board, QRect(22, 55 + 8 * 50, 18, 24), kBlack) > 0);
        QCOMPARE(countColour(board, QRect(0, 495, kSurfaceWidth, kSurfaceHeight - 495), kBlack), 0);
    }

    // The texts where the layout means them, in the shipped face whatever the desktop's locale:
    // the column letters' ink above the board's top line with two clear rows under it, the row
    // numbers' left of its left line with two clear columns, the big digits inside their cells.
    void textsStandClearOfTheLines() {
        for (int i = 0; i < 9; ++i) {
            const QRect letter =
                inkBox(board, QRect(kBoardLeft + i * kCellSize + 1, 0, kCellSize - 1, kBoardTop));
            QVERIFY2(!letter.isEmpty() && letter.bottom() <= kBoardTop - 3,
                     qPrintable(
                         QString("letter %1 inked down to row %2").arg(QChar('A' + i)).arg(letter.bottom())));
            const QRect number =
                inkBox(board, QRect(0, kBoardTop + i * kCellSize + 1, kBoardLeft, kCellSize - 1));
            QVERIFY2(
                !number.isEmpty() && number.right() <= kBoardLeft - 3,
                qPrintable(QString("row number %1 inked up to column %2").arg(i + 1).arg(number.right())));
        }
        TSD grid;
        grid.Reset();
        for (int d = 1; d <= 9; ++d)
            grid.PlaceDigit(d - 1, (2 * d) % 9, d);
        grid.FindConflicts();
        const QImage s = paintedOver(board, [&](QPainter& p) { painter->PaintCells(p, grid, false); });
        for (int d = 1; d <= 9; ++d) {
            const QRect cell = cellRect(d - 1, (2 * d) % 9);
            const QRect ink = inkBox(s, cell.adjusted(1, 1, 0, 0), board);
            QVERIFY2(cell.adjusted(3, 3, -3, -3).contains(ink), qPrintable(QString("digit %1").arg(d)));
        }
    }

    // Each picker digit inside its 40-pixel cell, with at least two clear rows above the cell's
    // bottom line (the 7, 8 and 9 above the picker's bottom edge).
    void pickerDigitsInsideTheirCells() {
        for (int k = 1; k <= 9; ++k) {
            const int c = (k - 1) % 3, r = (k - 1) / 3;
            // The dividers at 40 and 80, the frame at 0 and 119.
            const int rightLine = c < 2 ? kPickerCell * (c + 1) : kPickerSize - 1;
            const int bottomLine = r < 2 ? kPickerCell * (r + 1) : kPickerSize - 1;
            const QRect inside(QPoint(kPickerCell * c + 1, kPickerCell * r + 1),
                               QPoint(rightLine - 1, bottomLine - 1));
            QImage blank(kPickerSize, kPickerSize, QImage::Format_RGB32);
            blank.fill(Qt::white);
            const QRect ink = inkBox(picker, inside, blank);
            QVERIFY2(!ink.isEmpty() && ink.bottom() <= bottomLine - 3 && ink.top() > kPickerCell * r + 2 &&
                         ink.left() > kPickerCell * c + 2 && ink.right() < rightLine - 2,
                     qPrintable(QString("digit %1 inked over (%2,%3)-(%4,%5)")
                                    .arg(k)
                                    .arg(ink.left())
                                    .arg(ink.top())
                                    .arg(ink.right())
                                    .arg(ink.bottom())));
        }
    }

    // At device pixel ratios above 1 the board is painted at the device's resolution, not as a 1x
    // picture stretched: lines cover exactly the device pixels of their layout pixel, and the texts
    // and candidates are what text drawn at that resolution gives, with detail no stretched
    // picture has.
    void paintedAtTheDevicesResolution_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void paintedAtTheDevicesResolution() {
        QFETCH(qreal, dpr);
        TSD grid;
        game::loadGivens(grid, kSparse);
        grid.PlaceDigit(0, 0, 5);
        grid.FindConflicts();
        const Scene scene{&grid, true, true, QPoint(215, 265), 2};
        const QImage hi = painter->render(scene, dpr);
        QCOMPARE(hi.size(), QSize(qCeil(kSurfaceWidth * dpr), qCeil(kSurfaceHeight * dpr)));
        QCOMPARE(hi.devicePixelRatio(), dpr);

        auto device = [&](int v) { return int(std::lround(v * dpr)); };
        // The board's left line at x = 40 and a thin one at x = 90, along row 8 (free of the picker).
        const int y = device(kBoardTop + 8 * kCellSize + 25);
        for (const auto& [at, colour] :
             {std::pair{kBoardLeft, kBlack}, std::pair{kBoardLeft + kCellSize, rgb(kScrollBarRgb)}}) {
            for (int x = device(at); x < device(at + 1); ++x)
                QCOMPARE(px(hi, x, y), colour);
            QVERIFY(px(hi, device(at) - 1, y) != colour);
            QVERIFY(px(hi, device(at + 1), y) != colour);
        }
        if (dpr != 2) return;

        // The letter A, the big 5 and the picker's 9 as text drawn at 2x gives them.
        QImage text = painter->render(Scene{}, 2);
        drawTextAt(text, 54, 41, QStringLiteral("5"), boardFont(kDigitHeight), Qt::black);
        const QRect letterA(2 * 60, 0, 2 * 20, 2 * 40), five(2 * 41, 2 * 41, 2 * 48, 2 * 48);
        QCOMPARE(hi.copy(letterA), text.copy(letterA));
        QCOMPARE(hi.copy(five), text.copy(five));
        const QImage pickerAt2 = makePickerPicture({}, 2);
        QCOMPARE(hi.copy(QRect(2 * 215, 2 * 265, 240, 240)), pickerAt2.copy(0, 0, 240, 240));

        // Native detail: 2 x 2 blocks of differing pixels, which a 1x picture stretched by 2 never
        // has, in the letter, the digit and the candidates of cell (8, 8); and no match with the 1x
        // picture smoothed up either.
        for (const QRect& part : {letterA, five, QRect(2 * 440, 2 * 440, 2 * 50, 2 * 50)}) {
            int mixed = 0;
            for (int by = part.top(); by < part.bottom(); by += 2)
                for (int bx = part.left(); bx < part.right(); bx += 2) {
                    const QRgb a = hi.pixel(bx, by);
                    mixed += hi.pixel(bx + 1, by) != a || hi.pixel(bx, by + 1) != a ||
                             hi.pixel(bx + 1, by + 1) != a;
                }
            QVERIFY2(mixed >= 10, qPrintable(QString("%1 mixed blocks").arg(mixed)));
        }
        const QImage smoothed =
            painter->render(scene).scaled(hi.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(hi.copy(five) != smoothed.convertToFormat(hi.format()).copy(five));
        int blue = 0;
        for (int yy = 2 * 440; yy < 2 * 490; ++yy)
            for (int xx = 2 * 440; xx < 2 * 490; ++xx)
                blue += qBlue(hi.pixel(xx, yy)) > 200 && qRed(hi.pixel(xx, yy)) < 80;
        QVERIFY(blue > 40);
    }

    // The shipped faces keep their hints: the window's small texts and the board's draw the same
    // pixels in the cut face as in the whole face it was cut from, so a character beyond the cut
    // (which comes from the whole face) matches its neighbours.
    void cutFacesDrawAsTheWholeFaces_data() {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("pixels");
        QTest::addRow("Song, the window's 12 px")
            << kSongFace << QStringLiteral("Noto Sans Mono CJK SC") << false << 12;
        QTest::addRow("Song, the labels' 21 px")
            << kSongFace << QStringLiteral("Noto Sans Mono CJK SC") << false << 21;
        QTest::addRow("Hei bold, the clock's 35 px")
            << kHeiFace << QStringLiteral("Noto Sans CJK SC") << true << 35;
    }
    void cutFacesDrawAsTheWholeFaces() {
        QFETCH(QString, cut);
        QFETCH(QString, whole);
        QFETCH(bool, bold);
        QFETCH(int, pixels);
        loadShippedFaces();
        if (!QFontDatabase::families().contains(whole)) QSKIP("the whole face is not on this machine");
        auto drawn = [&](const QString& family) {
            QFont font(family);
            font.setPixelSize(pixels);
            font.setBold(bold);
            QImage img(40 * pixels, 2 * pixels, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(2, 3 * pixels / 2, QStringLiteral("昵称:头衔:最快:显示候选项 A1 9 00:00:00"));
            return img;
        };
        QCOMPARE(QFontInfo([&] {
                     QFont f(cut);
                     f.setPixelSize(pixels);
                     return f;
                 }())
                     .family(),
                 cut);
        const QImage a = drawn(cut), b = drawn(whole);
        int worst = 0, dark = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                worst = std::max(worst, std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y))));
                dark += qGreen(a.pixel(x, y)) < 64;
            }
        QVERIFY(dark > 50);
        QVERIFY2(worst <= 1, qPrintable(QString("largest difference %1").arg(worst)));
    }

    void digitColours() {
        TSD grid;
        grid.Reset();
        auto give = [&](int x, int y, int d) {
            grid.PlaceDigit(x, y, d);
            grid.Cells[x][y].Given = d;
        };
        give(0, 0, 5);            // plain given: grey
        grid.PlaceDigit(4, 4, 3); // player's digit: black
        give(8, 0, 7);            // given clashing with the player's 7 below it: both red
        grid.PlaceDigit(8, 8, 7);
        grid.FindConflicts();
        const QImage s = paintedOver(board, [&](QPainter& p) { painter->PaintCells(p, grid, false); });

        const struct {
            int col, row;
            QRgb expected;
        } cells[] = {{0, 0, kGrey}, {4, 4, kBlack}, {8, 0, kRed}, {8, 8, kRed}};
        for (const auto& c : cells) {
            const QRect r = cellRect(c.col, c.row).adjusted(1, 1, 0, 0); // leave the lines out
            QVERIFY2(countColour(s, r, c.expected) > 20,
                     qPrintable(QString("cell %1,%2").arg(c.col).arg(c.row)));
            for (QRgb other : {kGrey, kBlack, kRed})
                if (other != c.expected) QCOMPARE(countColour(s, r, other), 0);
        }
        // Empty cells with candidates hidden show nothing.
        QVERIFY(changed(s, board, cellRect(1, 1)).isEmpty());
    }

    void candidatesAtTheirOffsets() {
        TSD grid;
        grid.Reset();
        grid.PlaceDigit(0, 0, 4); // a filled cell shows no candidates
        grid.Cells[5][5].Candidates[3] = 0;
        const QImage s = paintedOver(board, [&](QPainter& p) { painter->PaintCells(p, grid, true); });

        const QImage digitOnly =
            paintedOver(board, [&](QPainter& p) { painter->DrawDigit(p, 0, 0, 4, Qt::black); });
        QCOMPARE(s.copy(cellRect(0, 0)), digitOnly.copy(cellRect(0, 0)));
        for (int k = 1; k <= 9; ++k) {
            const int dx = 8 + 15 * ((k - 1) % 3);
            const int dy = 4 + 15 * ((k - 1) / 3);
            const QRect slot = QRect(cellRect(2, 3).topLeft() + QPoint(dx, dy), QSize(15, 15));
            const QList<QPoint> ink = changed(s, board, slot);
            QVERIFY2(!ink.isEmpty(), qPrintable(QString("candidate %1").arg(k)));
            for (const QPoint& p : ink)
                QCOMPARE(px(s, p.x(), p.y()), kBlue);
            const QRect struckSlot = QRect(cellRect(5, 5).topLeft() + QPoint(dx, dy), QSize(15, 15));
            QCOMPARE(changed(s, board, struckSlot).isEmpty(), k == 3);
        }
        // Ink stays inside the 3 x 3 pattern: nothing in the strip left of and above it.
        QVERIFY(changed(s, board, QRect(cellRect(2, 3).topLeft() + QPoint(1, 1), QSize(7, 49))).isEmpty());
        QVERIFY(changed(s, board, QRect(cellRect(2, 3).topLeft() + QPoint(1, 1), QSize(49, 3))).isEmpty());
    }

    // The small candidates as a bitmap font draws them at 1:1: crisp, unsmoothed, every inked pixel
    // exactly the colour given, each digit its own shape at its place in the cell. The picture is
    // the inside of one cell (its 48 x 48 pixels between the lines) with all nine candidates.
    void candidatesAreCrispBitmaps_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<bool>("wholeCell"); // DrawCandidates of a cell, or DrawCandidate one by one
        QTest::addRow("candidate blue, the cell") << kBlue << true;
        QTest::addRow("candidate blue, one by one") << kBlue << false;
        QTest::addRow("colour outside the palette") << QRgb(0xc03090) << false;
    }
    void candidatesAreCrispBitmaps() {
        QFETCH(QRgb, colour);
        QFETCH(bool, wholeCell);
        static const char* const cell[48] = {
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            ".........#.............###............###.......",
            "........##............#...#..........#...#......",
            ".........#................#..............#......",
            ".........#...............#.............##.......",
            ".........#..............#................#......",
            ".........#.............#.............#...#......",
            "........###...........#####...........###.......",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "..........#...........#####............##.......",
            ".........##...........#...............#.........",
            "........#.#...........####...........#..........",
            ".......#..#...............#..........####.......",
            ".......#####..............#..........#...#......",
            "..........#...........#...#..........#...#......",
            "..........#............###............###.......",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            ".......#####...........###............###.......",
            "...........#..........#...#..........#...#......",
            "..........#...........#...#..........#...#......",
            ".........#.............###............####......",
            "........#.............#...#..............#......",
            "........#.............#...#.............#.......",
            "........#..............###............##........",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
            "................................................",
        };
        TSD grid;
        grid.Reset(); // every slot open
        const int col = 4, row = 7;
        const QImage s = paintedOver(board, [&](QPainter& p) {
            for (int d = 1; d <= 9; ++d)
                if (!wholeCell) painter->DrawCandidate(p, col, row, d, opaque(colour));
            if (wholeCell) painter->DrawCandidates(p, grid, col, row);
        });
        const QPoint origin = cellRect(col, row).topLeft() + QPoint(1, 1);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const QPoint p = origin + QPoint(x, y);
                const QRgb want = cell[y][x] == '#' ? rgb(colour) : px(board, p.x(), p.y());
                if (px(s, p.x(), p.y()) != want)
                    QFAIL(qPrintable(QString("cell pixel (%1,%2)").arg(x + 1).arg(y + 1)));
            }
        // Nothing beyond the cell.
        QCOMPARE(changed(s, board, s.rect()).size(), changed(s, board, cellRect(col, row)).size());
    }

    void glyphsMatchDrawnText_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addRow("grey") << kGrey;
        QTest::addRow("red over black") << kRed;
        QTest::addRow("colour outside the palette") << QRgb(0x208040);
    }
    void glyphsMatchDrawnText() {
        // Pre-rendered big digits must come out as the text itself would, drawn at the same spot.
        QFETCH(QRgb, colour);
        QImage slow = board;
        const QFont font = boardFont(kDigitHeight);
        const QImage fast = paintedOver(board, [&](QPainter& p) {
            for (int d = 1; d <= 9; ++d) {
                const int col = d - 1, row = (2 * d) % 9;
                if (colour == kRed) painter->DrawDigit(p, col, row, d, Qt::black);
                painter->DrawDigit(p, col, row, d, opaque(colour));
            }
        });
        for (int d = 1; d <= 9; ++d) {
            const int col = d - 1, row = (2 * d) % 9;
            if (colour == kRed)
                drawTextAt(slow, 54 + 50 * col, 41 + 50 * row, QString::number(d), font, Qt::black);
            drawTextAt(slow, 54 + 50 * col, 41 + 50 * row, QString::number(d), font, opaque(colour));
        }
        int worst = 0;
        for (int y = 0; y < kSurfaceHeight; ++y)
            for (int x = 0; x < kSurfaceWidth; ++x) {
                const QRgb a = fast.pixel(x, y), b = slow.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 1, qPrintable(QString("largest channel difference %1").arg(worst)));
        QVERIFY(fast != board);
    }

    void digitZeroChangesNothing() {
        const QImage s = paintedOver(board, [&](QPainter& p) {
            for (int col = 0; col < 9; ++col)
                painter->DrawDigit(p, col, col, 0, Qt::red);
        });
        QCOMPARE(s, board);
    }

    void drawBoardCoversEverything() {
        // Junk everywhere, as an open picker near the edge and earlier digits would leave it.
        QImage s = newSurface();
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                s.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255));
        s = paintedOver(s, [&](QPainter& p) { painter->DrawPicker(p, QPoint(439, 439)); });
        QCOMPARE(paintedOver(s, [&](QPainter& p) { painter->DrawBoard(p, -1); }), board);
    }

    // A whole scene painted again over itself comes out the same: nothing is left over to be
    // darkened twice (antialiased digits drawn over themselves would be).
    void repeatedRepaintsAreIdentical() {
        TSD grid;
        game::loadGivens(grid,
                         "530070000600195000098000060800060003400803001700020006060000280000419005000080079");
        grid.PlaceDigit(2, 0, 4);
        grid.FindConflicts();
        const Scene scene{&grid, true, true, QPoint(-10, 300), 2};
        const QImage once = painter->render(scene);
        QImage s = once;
        for (int i = 0; i < 3; ++i)
            s = paintedOver(s, [&](QPainter& p) { painter->paint(p, scene); });
        QCOMPARE(s, once);
        QVERIFY(once != board);
    }

    void pickerPicture() {
        for (int i = 0; i < kPickerSize; ++i) {
            QCOMPARE(px(picker, i, 0), kBlack);
            QCOMPARE(px(picker, i, 119), kBlack);
            QCOMPARE(px(picker, 0, i), kBlack);
            QCOMPARE(px(picker, 119, i), kBlack);
        }
        for (int at : {40, 80}) {
            for (int along : {20, 60, 100, 40, 80}) {
                QCOMPARE(px(picker, at, along), rgb(kScrollBarRgb));
                QCOMPARE(px(picker, along, at), rgb(kScrollBarRgb));
            }
            QCOMPARE(px(picker, at - 1, 20), kWhite);
        }
        // Digit 3r + c + 1 in picker cell (c, r), written 10 right of and 2 below the cell's corner.
        const QFont font = boardFont(kPickerPixelSize);
        for (int k = 1; k <= 9; ++k) {
            const int c = (k - 1) % 3, r = (k - 1) / 3;
            QImage expected(40, 40, QImage::Format_RGB32);
            expected.fill(Qt::white);
            drawTextAt(expected, 10, 2, QString::number(k), font, Qt::black);
            const QImage actual = picker.copy(40 * c, 40 * r, 40, 40);
            QCOMPARE(actual.copy(2, 2, 36, 36), expected.copy(2, 2, 36, 36));
        }
    }

    void streakMarks_data() {
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("visible");
        QTest::addRow("negative") << -1 << 0;
        QTest::addRow("zero") << 0 << 1;
        QTest::addRow("two") << 2 << 3;
        QTest::addRow("five fits") << 5 << 6;
        QTest::addRow("six cut off") << 6 << 6;
        QTest::addRow("huge") << INT_MAX << 6;
    }
    void streakMarks() {
        QFETCH(int, streak);
        QFETCH(int, visible);
        const QImage s = painter->render(Scene{nullptr, false, false, {}, streak});
        for (int k = 0; k < 6; ++k) {
            const int x = 400 + 24 * k;
            const bool shown = k < visible;
            QCOMPARE(px(s, x, 500) == kMarkCorner, shown);
            QCOMPARE(px(s, x + 13, 513) == rgb(kMark), shown);
            QCOMPARE(px(s, x + 14, 507), rgb(kBackground)); // the gap between marks
            QCOMPARE(px(s, x, 499), rgb(kBackground));
            QCOMPARE(px(s, x, 514), rgb(kBackground));
        }
        // The seventh would start at 544: past the surface, so columns 534..536 keep the background.
        QCOMPARE(px(s, 536, 507), rgb(kBackground));
        QCOMPARE(changed(s, board, QRect(0, 0, kSurfaceWidth, 500)).isEmpty(), true);
    }

    void boardCell_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("col"); // -1: off the board
        QTest::addColumn<int>("row");
        QTest::addRow("top-left") << 40 << 40 << 0 << 0;
        QTest::addRow("bottom-right") << 489 << 489 << 8 << 8;
        QTest::addRow("x 490") << 490 << 100 << -1 << -1;
        QTest::addRow("y 490") << 100 << 490 << -1 << -1;
        QTest::addRow("x 39") << 39 << 100 << -1 << -1;
        QTest::addRow("y 39") << 100 << 39 << -1 << -1;
        QTest::addRow("cell edges") << 89 << 90 << 0 << 1;
        QTest::addRow("negative") << -10 << -10 << -1 << -1;
    }
    void boardCell() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, col);
        QFETCH(int, row);
        const auto cell = boardCellAt(x, y);
        QCOMPARE(cell.has_value(), col >= 0);
        if (cell) QCOMPARE(*cell, std::make_pair(col, row));
    }

    void pickerDigit_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("digit");
        QTest::addRow("corner") << 100 << 200 << 100 << 200 << 1;
        QTest::addRow("middle") << 160 << 260 << 100 << 200 << 5;
        QTest::addRow("far corner") << 219 << 319 << 100 << 200 << 9;
        QTest::addRow("top right") << 219 << 200 << 100 << 200 << 3;
        QTest::addRow("bottom left") << 100 << 319 << 100 << 200 << 7;
        QTest::addRow("x just outside") << 220 << 250 << 100 << 200 << 0;
        QTest::addRow("y just outside") << 150 << 320 << 100 << 200 << 0;
        QTest::addRow("left of it") << 99 << 250 << 100 << 200 << 0;
        QTest::addRow("negative corner") << 0 << 0 << -10 << -10 << 1;
        QTest::addRow("corner off the top-left, its edge") << 110 << 60 << -10 << -10 << 0;
        QTest::addRow("corner off the bottom-right, the image's last pixel") << 536 << 556 << 439 << 439 << 9;
        QTest::addRow("corner at the limit") << INT_MIN << 0 << INT_MAX << 0 << 0;
    }
    void pickerDigit() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, digit);
        QCOMPARE(pickerDigitAt(x, y, left, top), digit);
    }

    // ---- The board view over a play session, as the window wires them: every press goes to the
    // session, and the view paints whatever the session holds. ----

    // Each press as the view reports it: button, cell, candidate and picker digit, with the picker
    // where the press that opened it put it. A few rows of wiring: the boundaries are the hit
    // tests' above.
    void viewLocatesPresses_data() {
        QTest::addColumn<QPoint>("opener"); // a left press that opens the picker first; null: none
        QTest::addColumn<char>("kind");     // L, R, M(iddle) click; D double click
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("button");  // game::BoardPress::Button
        QTest::addColumn<QPoint>("cell"); // (-1, -1): off the board
        QTest::addColumn<int>("candidate");
        QTest::addColumn<int>("pickerDigit");
        using B = game::BoardPress::Button;
        const QPoint none, off(-1, -1);
        QTest::addRow("left on (0, 0)")
            << none << 'L' << QPoint(40, 40) << int(B::Left) << QPoint(0, 0) << 1 << 0;
        QTest::addRow("right on candidate 5 of (2, 3)")
            << none << 'R' << QPoint(40 + 100 + 25, 40 + 150 + 25) << int(B::Right) << QPoint(2, 3) << 5 << 0;
        QTest::addRow("middle button")
            << none << 'M' << QPoint(489, 489) << int(B::Other) << QPoint(8, 8) << 9 << 0;
        QTest::addRow("off the board") << none << 'L' << QPoint(500, 520) << int(B::Left) << off << 1 << 0;
        QTest::addRow("double click, second press")
            << none << 'D' << QPoint(89, 89) << int(B::Left) << QPoint(0, 0) << 9 << 0;
        // (150, 250) opens the picker over (2, 4) with its corner at (100, 200).
        QTest::addRow("digit 9 of the open picker")
            << QPoint(150, 250) << 'L' << QPoint(219, 319) << int(B::Left) << QPoint(3, 5) << 5 << 9;
        // From the first cell the corner is (-10, -10): the board's own corner is the digit 1.
        QTest::addRow("picker hanging off the top-left")
            << QPoint(40, 40) << 'L' << QPoint(1, 1) << int(B::Left) << off << 1 << 1;
    }
    void viewLocatesPresses() {
        QFETCH(QPoint, opener);
        QFETCH(char, kind);
        QFETCH(QPoint, at);
        QFETCH(int, button);
        QFETCH(QPoint, cell);
        QFETCH(int, candidate);
        QFETCH(int, pickerDigit);
        ViewedGame g;
        if (!opener.isNull()) {
            g.play.start(kSparse);
            QTest::mouseClick(&g.view, Qt::LeftButton, {}, opener);
            QVERIFY(g.play.picker().open);
            QCOMPARE(g.view.pickerCorner(), opener - QPoint(50, 50));
            g.presses.clear();
        }
        const Qt::MouseButton qtButton = kind == 'R'   ? Qt::RightButton
                                         : kind == 'M' ? Qt::MiddleButton
                                                       : Qt::LeftButton;
        if (kind == 'D') {
            QTest::mousePress(&g.view, qtButton, {}, at);
            QTest::mouseRelease(&g.view, qtButton, {}, at);
            QTest::mouseDClick(&g.view, qtButton, {}, at);
            QCOMPARE(g.presses.size(), 2);
        } else {
            QTest::mouseClick(&g.view, qtButton, {}, at);
            QCOMPARE(g.presses.size(), 1);
        }
        const game::BoardPress p = g.presses.last();
        QCOMPARE(int(p.button), button);
        QCOMPARE(p.onBoard, cell != QPoint(-1, -1));
        if (p.onBoard) {
            QCOMPARE(QPoint(p.col, p.row), cell);
            QCOMPARE(p.candidate, candidate);
        }
        QCOMPARE(p.pickerDigit, pickerDigit);
        // A press into an open picker leaves it where it was opened; a press that opens nothing (no
        // game runs here) does not place it.
        QCOMPARE(g.view.pickerCorner(), opener.isNull() ? QPoint() : opener - QPoint(50, 50));
    }

    // What the screen shows is the session's state, painted: the grid, the candidates while they
    // are shown, the picker where the press that opened it put it, and the streak marks.
    void viewPaintsTheSessionsState_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("candidates");
        QTest::addColumn<QList<QPoint>>("leftPresses");
        QTest::addColumn<QPoint>("pickerCorner"); // null: closed
        QTest::addColumn<QString>("valuesLine");  // the grid's digits afterwards
        const QString sparseValues = QString::fromLatin1(kSparse);
        QString clash = sparseValues;
        clash[0] = QLatin1Char('3'); // the given 3 at (2, 0) and a 3 beside it
        QTest::addRow("before the first game")
            << false << false << QList<QPoint>{} << QPoint() << QString(81, '0');
        QTest::addRow("every candidate, no game")
            << false << true << QList<QPoint>{} << QPoint() << QString(81, '0');
        QTest::addRow("a game with candidates")
            << true << true << QList<QPoint>{} << QPoint() << sparseValues;
        QTest::addRow("picker open in the middle")
            << true << true << QList<QPoint>{QPoint(215, 265)} << QPoint(165, 215) << sparseValues;
        QTest::addRow("picker hanging off the bottom-right")
            << true << false << QList<QPoint>{QPoint(489, 489)} << QPoint(439, 439) << sparseValues;
        // (65, 65) opens the picker with its corner at (15, 15); its digit 3 is at (95, 15).
        QTest::addRow("a clash picked")
            << true << true << QList<QPoint>{QPoint(65, 65), QPoint(95, 15)} << QPoint() << clash;
    }
    void viewPaintsTheSessionsState() {
        QFETCH(bool, started);
        QFETCH(bool, candidates);
        QFETCH(QList<QPoint>, leftPresses);
        QFETCH(QPoint, pickerCorner);
        QFETCH(QString, valuesLine);
        ViewedGame g(2);
        if (started) g.play.start(kSparse);
        g.play.showCandidates(candidates);
        for (const QPoint& at : leftPresses)
            QTest::mouseClick(&g.view, Qt::LeftButton, {}, at);
        QCOMPARE(QString::fromStdString(g.play.grid().valuesLine()), valuesLine);
        QCOMPARE(g.play.picker().open, !pickerCorner.isNull());

        const QImage shown = g.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const Scene expected{&g.play.grid(), candidates, !pickerCorner.isNull(), pickerCorner, 2};
        QCOMPARE(shown, painter->render(expected));
        QCOMPARE(g.view.toImage(), shown);
    }

    void candidateDigit_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("digit");
        QTest::addRow("0,0") << 0 << 0 << 1;
        QTest::addRow("22,18") << 22 << 18 << 1;
        QTest::addRow("23,0") << 23 << 0 << 2;
        QTest::addRow("37,0") << 37 << 0 << 2;
        QTest::addRow("38,0") << 38 << 0 << 3;
        QTest::addRow("0,19") << 0 << 19 << 4;
        QTest::addRow("23,19") << 23 << 19 << 5;
        QTest::addRow("25,25") << 25 << 25 << 5;
        QTest::addRow("49,33") << 49 << 33 << 6;
        QTest::addRow("0,34") << 0 << 34 << 7;
        QTest::addRow("49,48") << 49 << 48 << 9;
        QTest::addRow("0,49 bottom row") << 0 << 49 << 7;
        QTest::addRow("25,49 bottom row") << 25 << 49 << 8;
        QTest::addRow("49,49 bottom row") << 49 << 49 << 9;
    }
    void candidateDigit() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, digit);
        QCOMPARE(candidateDigitAt(dx, dy), digit);
    }
};

QTEST_MAIN(TestBoard)
#include "tst_board.moc"
