// Full board repaint against the physical floor of one frame copy.
// Usage: boardbench [rounds] | --snapshot board.png   (QT_QPA_PLATFORM=offscreen works)
#include "board/BoardPainter.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Median over batches of the time per call, in microseconds.
double measure(const std::function<void()>& work, int rounds) {
    const int batch = 50;
    std::vector<double> perCall;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            work();
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        perCall.push_back(took.count() / batch);
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[perCall.size() / 2];
}

QImage loadOr(const char* name, QSize size, QColor fill) {
    QImage img(QStringLiteral(SORVIKA_IMAGES_DIR "/") + QLatin1String(name));
    if (img.isNull()) {
        img = QImage(size, QImage::Format_RGB32);
        img.fill(fill);
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bool snapshot = argc > 2 && std::strcmp(argv[1], "--snapshot") == 0;
    const int rounds = argc > 1 && !snapshot ? std::max(1, std::atoi(argv[1])) : 60;

    const board::BoardPainter painter(loadOr("background.png", {537, 557}, QColor(240, 247, 255)),
                                      loadOr("streak.png", {14, 14}, QColor(250, 200, 20)));
    QImage surface(board::kSurfaceWidth, board::kSurfaceHeight, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QImage picker(board::kPickerSize, board::kPickerSize, QImage::Format_RGB32);
    picker.fill(Qt::white);

    // Every cell empty with all nine candidates open: 729 small digits.
    TSD empty;
    empty.Reset();
    // A started puzzle: givens grey, a player's digit, a clash, candidates in the rest.
    TSD puzzle;
    puzzle.Reset();
    const char* line = "530070000600195000098000060800060003400803001700020006060000280000419005000080079";
    for (int i = 0; i < 81; ++i) {
        const int d = line[i] - '0';
        puzzle.PlaceDigit(i % 9, i / 9, d);
        puzzle.Cells[i % 9][i / 9].Given = d;
    }
    puzzle.PlaceDigit(2, 0, 4);
    puzzle.PlaceDigit(3, 0, 5); // clashes with the given 5 in its row
    puzzle.FindConflicts();

    if (snapshot) {
        // The started puzzle with candidates, and beside it the same board with the picker open.
        painter.DrawBoard(surface, picker, 2);
        painter.PaintCells(surface, puzzle, true);
        QImage pair(2 * board::kSurfaceWidth + 8, board::kSurfaceHeight, QImage::Format_RGB32);
        pair.fill(Qt::darkGray);
        board::copyPixels(pair, 0, 0, surface);
        board::copyPixels(surface, 439, 439, picker);
        board::copyPixels(pair, board::kSurfaceWidth + 8, 0, surface);
        return pair.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }

    const size_t frameBytes = static_cast<size_t>(537) * 557 * 4;
    std::vector<unsigned char> from(frameBytes, 1), to(frameBytes, 0);
    const double floorUs = measure(
        [&] {
            std::memcpy(to.data(), from.data(), frameBytes);
            asm volatile("" : : "r"(to.data()) : "memory");
        },
        rounds);

    const double allCandidatesUs = measure(
        [&] {
            painter.DrawBoard(surface, picker, 2);
            painter.PaintCells(surface, empty, true);
            for (int k = 0; k < 5; ++k)
                painter.DrawDigit(surface, 2 * k, k, k + 1, Qt::black);
        },
        rounds);

    const double puzzleUs = measure(
        [&] {
            painter.DrawBoard(surface, picker, 2);
            painter.PaintCells(surface, puzzle, true);
        },
        rounds);

    const double drawBoardUs = measure([&] { painter.DrawBoard(surface, picker, 2); }, rounds);

    std::printf("memcpy of one 537x557x4 frame:              %8.1f us\n", floorUs);
    std::printf("DrawBoard alone:                            %8.1f us  (%.2fx)\n", drawBoardUs,
                drawBoardUs / floorUs);
    std::printf("full repaint, 729 candidates + 5 digits:    %8.1f us  (%.2fx)\n", allCandidatesUs,
                allCandidatesUs / floorUs);
    std::printf("full repaint, puzzle with candidates shown: %8.1f us  (%.2fx)\n", puzzleUs,
                puzzleUs / floorUs);
    return 0;
}
