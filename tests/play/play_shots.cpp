// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the window in play, for a person to look at: a game with candidates and a clash (also
// enlarged four times, pixel for pixel), the picker open over the board and closed again, the
// hint box on the screen, and a solved board with its streak marks.
// Usage: play_shots [folder]   (default /tmp/play-shots); run it on a real display. The game is
// always the same one, so that the pictures of two builds can be compared.
#include "PlayKit.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

using namespace play;

namespace {

void save(TForm1& f, const QString& folder, const char* name) {
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!f.grab().save(file)) qFatal("cannot write %s", qPrintable(file));
    qInfo("%s", qPrintable(file));
}

// A part of the board, four times as large with every pixel a 4 x 4 block.
void saveEnlarged(TForm1& f, const QString& folder, const char* name, QRect part) {
    const QImage big =
        f.Image1->toImage().copy(part).scaled(part.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!big.save(file)) qFatal("cannot write %s", qPrintable(file));
    qInfo("%s", qPrintable(file));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/play-shots");
    QDir().mkpath(folder);

    TProfile start = Window::defaultProfile();
    start.Streak = 1;
    start.MinTime = 245;
    Window w(start);
    TForm1& f = *w;
    f.edMyname->setText(QStringLiteral("测试玩家"));
    f.show();
    if (!QTest::qWaitForWindowExposed(&f)) qFatal("window not exposed");

    // Before the first game every slot is open: all nine candidates in every cell.
    f.CheckBox1->click();
    save(f, folder, "0-every-candidate.png");
    saveEnlarged(f, folder, "0-every-candidate-x4.png", QRect(40, 40, 100, 100));
    f.CheckBox1->click();

    // Always the same puzzle, so that the pictures of two builds compare pixel for pixel.
    const std::string line(game::bankLine(57));
    f.LoadPuzzle(QString::fromStdString(line));
    const std::string solution = solutionOf(line);
    for (int t = 0; t < 42; ++t)
        f.Timer1Timer();
    f.CheckBox1->click();
    // A few right digits, then one that clashes with a given of its row.
    int right = 0, clashCell = -1;
    for (int i = 0; i < 81; ++i) {
        if (line[size_t(i)] != '0') continue;
        if (right < 6) {
            pickDigit(f, i % 9, i / 9, solution[size_t(i)] - '0');
            ++right;
            continue;
        }
        const int row = i / 9;
        for (int c = 0; c < 9 && clashCell < 0; ++c)
            if (line[size_t(9 * row + c)] != '0') {
                pickDigit(f, i % 9, row, line[size_t(9 * row + c)] - '0');
                clashCell = i;
            }
        if (clashCell >= 0) break;
    }
    save(f, folder, "1-candidates-and-clash.png");
    saveEnlarged(f, folder, "1-candidates-x4.png", QRect(40, 40, 250, 250));
    saveEnlarged(f, folder, "1-candidates-x4-right.png", QRect(290, 40, 200, 250));
    const QImage beforePicker = f.Image1->toImage();

    // The picker over an empty cell near the middle, then closed by a right press on another one.
    int opened = -1;
    for (int i = 40; i < 81 && opened < 0; ++i)
        if (f.grid().Cells[i % 9][i / 9].Value == 0) {
            leftClick(f, cellCentre(i % 9, i / 9));
            opened = i;
        }
    save(f, folder, "2-picker-open.png");
    rightClick(f, cellCentre(clashCell % 9, clashCell / 9));
    save(f, folder, "3-picker-closed.png");
    qInfo("picker closed: the board %s as before it opened",
          f.Image1->toImage() == beforePicker ? "is pixel for pixel" : "DIFFERS from what it was");

    // The real hint box, as the hint button shows it: the whole screen while it is open.
    QtDialogs real;
    QTimer::singleShot(200, &f, [&] {
        const QString file = QDir(folder).filePath(QStringLiteral("4-hint-box-on-the-screen.png"));
        f.screen()->grabWindow(0).save(file);
        qInfo("%s", qPrintable(file));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) box->accept();
    });
    real.information(&f, QStringLiteral("在(A,1)的九宫区, 5可以确定!"), BoxPlacement::ScreenCentre);

    // Take the clash back and solve; the marks count the solve. The candidates go, for a plain board.
    rightClick(f, cellCentre(clashCell % 9, clashCell / 9));
    solveByMouse(f, solution);
    f.CheckBox1->click();
    save(f, folder, "5-solved-with-streak-marks.png");
    qInfo("notices: %s", qPrintable(w.dialogs.shown.join(QLatin1String(" | "))));
    return 0;
}
