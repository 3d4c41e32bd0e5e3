// Pictures of the window in play, for a person to look at: a game with candidates and a clash,
// the picker open over the board, and a solved board with its streak marks.
// Usage: play_shots [folder]   (default /tmp/play-shots); run it on a real display.
#include "PlayKit.h"

#include <QApplication>
#include <QDir>

using namespace play;

namespace {

void save(TForm1& f, const QString& folder, const char* name) {
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!f.grab().save(file)) qFatal("cannot write %s", qPrintable(file));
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

    f.btnStart->click();
    const std::string line(game::bankLine(shownId(f)));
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

    // The picker over an empty cell near the middle.
    for (int i = 40; i < 81; ++i)
        if (f.grid().Cells[i % 9][i / 9].Value == 0) {
            leftClick(f, cellCentre(i % 9, i / 9));
            break;
        }
    save(f, folder, "2-picker-open.png");

    // Close it, take the clash back and solve; the board keeps the marks drawn before the solve.
    rightClick(f, cellCentre(clashCell % 9, clashCell / 9));
    rightClick(f, cellCentre(clashCell % 9, clashCell / 9));
    solveByMouse(f, solution);
    // The next repaint shows the streak the solve counted.
    f.CheckBox1->click();
    save(f, folder, "3-solved-with-streak-marks.png");
    qInfo("notices: %s", qPrintable(w.dialogs.shown.join(QLatin1String(" | "))));
    return 0;
}
