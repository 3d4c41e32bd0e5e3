// SPDX-License-Identifier: GPL-3.0-or-later
// Full board repaint against the physical floor of one frame copy.
// Usage: boardbench [rounds] | --snapshot board.png   (QT_QPA_PLATFORM=offscreen works)
#include "../game/RecordingStore.h"
#include "board/BoardPainter.h"
#include "board/BoardView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Each round times one batch of every workload back to back, so that a busy machine slows the
// floor and the repaint alike; the ratio is then taken per round. Figures are microseconds per call.
struct Figures {
    std::vector<double> median;       // per workload
    std::vector<double> ratioToFirst; // per workload, median over rounds of (workload / workload 0)
    std::vector<double> best;         // per workload, the least disturbed round
};

Figures measure(const std::vector<std::function<void()>>& work, int rounds) {
    const int batch = 50;
    std::vector<std::vector<double>> perCall(work.size());
    std::vector<std::vector<double>> ratios(work.size());
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> round;
        for (const auto& w : work) {
            const auto start = Clock::now();
            for (int i = 0; i < batch; ++i)
                w();
            const std::chrono::duration<double, std::micro> took = Clock::now() - start;
            round.push_back(took.count() / batch);
        }
        for (size_t i = 0; i < work.size(); ++i) {
            perCall[i].push_back(round[i]);
            ratios[i].push_back(round[i] / round[0]);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Figures f;
    for (size_t i = 0; i < work.size(); ++i) {
        f.median.push_back(median(perCall[i]));
        f.ratioToFirst.push_back(median(ratios[i]));
        f.best.push_back(*std::min_element(perCall[i].begin(), perCall[i].end()));
    }
    return f;
}

QImage loadOr(const char* name, QSize size, QColor fill) {
    QImage img(QStringLiteral(SORVIKA_IMAGES_DIR "/") + QLatin1String(name));
    if (img.isNull()) {
        img = QImage(size, QImage::Format_RGB32);
        img.fill(fill);
    }
    return img;
}

// Keeps the compiler from dropping a copy nobody reads.
void keep(const unsigned char* p) {
#if defined(__GNUC__)
    asm volatile("" : : "r"(p) : "memory");
#else
    static volatile unsigned char sink;
    sink = p[0];
#endif
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool snapshot = argc > 2 && std::strcmp(argv[1], "--snapshot") == 0;
    const int rounds = argc > 1 && !snapshot ? std::max(1, std::atoi(argv[1])) : 60;

    const QImage streakMark = loadOr("streak.png", {14, 14}, QColor(250, 200, 20));
    const QImage background = loadOr("background.png", {537, 557}, QColor(240, 247, 255));
    const board::BoardPainter painter(background, board::makePickerPicture(), streakMark);
    QImage surface(board::kSurfaceWidth, board::kSurfaceHeight, QImage::Format_RGB32);
    surface.fill(Qt::white);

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
        QImage pair(2 * board::kSurfaceWidth + 8, board::kSurfaceHeight, QImage::Format_RGB32);
        pair.fill(Qt::darkGray);
        QPainter p(&pair);
        p.drawImage(0, 0, painter.render({&puzzle, true, false, {}, 2}));
        p.drawImage(board::kSurfaceWidth + 8, 0, painter.render({&puzzle, true, true, {439, 439}, 2}));
        p.end();
        return pair.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }

    // The same 729 candidates on the screen: the board view over an idle session with every
    // candidate shown, painting into the window's backing store.
    TProfile profile;
    profile.Streak = 2;
    RecordingStore store(profile);
    game::Play play(store, {});
    play.player().load(profile);
    play.showCandidates(true);
    board::BoardView view(play);
    view.setPictures(background, board::makePickerPicture(), streakMark, {});
    view.show();
    QApplication::processEvents();

    const size_t frameBytes = static_cast<size_t>(537) * 557 * 4;
    std::vector<unsigned char> from(frameBytes, 1), to(frameBytes, 0);
    const QFont candidateFont = board::boardFont(board::kCandidateHeight);
    const int candidateAscent = board::cellAscent(board::kCandidateHeight);
    QString digitText[10];
    for (int d = 0; d <= 9; ++d)
        digitText[d] = QString::number(d);

    // Each repaint is one painter on the frame, as a paint event is.
    std::vector<std::function<void()>> work;
    work.emplace_back([&] {
        std::memcpy(to.data(), from.data(), frameBytes);
        keep(to.data());
    });
    work.emplace_back([&] {
        QPainter p(&surface);
        painter.DrawBoard(p, 2);
    });
    work.emplace_back([&] {
        QPainter p(&surface);
        painter.paint(p, {&empty, true, false, {}, 2});
        for (int k = 0; k < 5; ++k)
            painter.DrawDigit(p, 2 * k, k, k + 1, Qt::black);
    });
    work.emplace_back([&] {
        QPainter p(&surface);
        painter.paint(p, {&puzzle, true, false, {}, 2});
    });
    work.emplace_back([&] {
        QPainter p(&surface);
        painter.paint(p, {&puzzle, true, true, {439, 439}, 2});
    });
    work.emplace_back([&] { view.repaint(); });
    work.emplace_back([&] {
        // For comparison: the same 729 candidates written as text, one drawText each.
        QPainter p(&surface);
        painter.DrawBoard(p, 2);
        p.setFont(candidateFont);
        p.setPen(QColor(0, 0, 255));
        for (int col = 0; col < 9; ++col)
            for (int row = 0; row < 9; ++row)
                for (int d = 1; d <= 9; ++d)
                    p.drawText(48 + 50 * col + 15 * ((d - 1) % 3),
                               44 + 50 * row + 15 * ((d - 1) / 3) + candidateAscent, digitText[d]);
    });
    const Figures f = measure(work, rounds);

    const char* names[] = {"memcpy of one 537x557x4 frame",           "DrawBoard alone",
                           "full repaint, 729 candidates + 5 digits", "full repaint, puzzle with candidates",
                           "the same with the picker open",           "view repaint, 729 candidates (screen)",
                           "(the 729 candidates as drawText calls)"};
    std::printf("%-42s %10s %10s %10s %10s\n", "microseconds per call", "median", "best", "ratio*",
                "best/best");
    for (size_t i = 0; i < work.size(); ++i)
        std::printf("%-42s %10.1f %10.1f %9.2fx %9.2fx\n", names[i], f.median[i], f.best[i],
                    f.ratioToFirst[i], f.best[i] / f.best[0]);
    std::printf("* median over rounds of (this workload / the frame copy of the same round)\n");
    return 0;
}
