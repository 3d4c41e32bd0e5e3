// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window under test and the player's hand: presses on the board at computed pixels.
#include "../app/ScriptedDialogs.h"
#include "../game/RecordingStore.h"
#include "app/TForm1.h"
#include "game/ProfileCodec.h"
#include "game/ProfileFile.h"
#include "game/PuzzleBank.h"
#include "tools/solver/Solver.h"

#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

namespace play {

inline QByteArray bytesOf(const TProfile& p) {
    const auto b = game::encodeProfile(p);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

struct Window {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TProfile start;
    std::unique_ptr<game::ProfileFile> file;
    std::unique_ptr<RecordingStore> store; // the file, with a log of the records it wrote
    std::unique_ptr<TForm1> form;

    // A profile to start from; the default is a player who has played before (id drawn, level 1).
    // dialogsOverride: boxes go there instead of to dialogs.
    explicit Window(const TProfile& start = defaultProfile(), IDialogs* dialogsOverride = nullptr)
        : start(start) {
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(bytesOf(start));
        f.close();
        file = std::make_unique<game::ProfileFile>(path(), dir.filePath(QStringLiteral("fallback")));
        store = std::make_unique<RecordingStore>(*file);
        TForm1::Options o;
        o.profilePath = path();
        o.profileStore = store.get();
        o.dialogs = dialogsOverride ? dialogsOverride : &dialogs;
        form = std::make_unique<TForm1>(o);
    }
    static TProfile defaultProfile() {
        TProfile p;
        p.UID = 4321;
        return p;
    }
    QString path() const { return dir.filePath(QStringLiteral("data")); }
    QByteArray fileBytes() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The record last written, from the store's log (the starting record before any save); the
    // file holds exactly its bytes.
    TProfile saved() const {
        const TProfile last = store->saves.isEmpty() ? start : store->saves.last();
        if (fileBytes() != bytesOf(last)) qFatal("the data file does not hold the record last saved");
        return last;
    }
    // The log as "streak best level" of each record written, from the index-th save on.
    QStringList savesFrom(qsizetype index = 0) const {
        QStringList out;
        for (const TProfile& p : store->saves.mid(index))
            out << QStringLiteral("%1 %2 %3").arg(p.Streak).arg(p.MinTime).arg(p.Level);
        return out;
    }
    TForm1& operator*() const { return *form; }
    TForm1* operator->() const { return form.get(); }
};

// The board as the screen shows it: its widget painted the way Qt paints it.
inline QImage shownBoard(TForm1& f) {
    return f.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paints a widget gets, to tell whether anything asked for a repaint.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

inline QPoint cellCentre(int col, int row) {
    return {40 + 50 * col + 25, 40 + 50 * row + 25};
}

// The point of the picker cell for digit d when the picker's corner is at corner.
inline QPoint pickerPoint(QPoint corner, int d) {
    return corner + QPoint(40 * ((d - 1) % 3) + 20, 40 * ((d - 1) / 3) + 20);
}

inline void leftClick(TForm1& f, QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(f.Image1, Qt::LeftButton, mods, p);
}
inline void rightClick(TForm1& f, QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(f.Image1, Qt::RightButton, mods, p);
}

// Opens the picker on the cell's centre and picks d, as a player does.
inline void pickDigit(TForm1& f, int col, int row, int d) {
    const QPoint at = cellCentre(col, row);
    leftClick(f, at);
    leftClick(f, pickerPoint(at - QPoint(50, 50), d));
}

// The bank line whose ID status panel 2 shows; -1 when it shows something else.
inline int shownId(const TForm1& f) {
    const QString t = f.StatusBar1->panelText(2);
    if (!t.startsWith(QLatin1String("ID:"))) return -1;
    bool ok = false;
    const int i = t.mid(3).toInt(&ok);
    return ok ? i : -1;
}

// Solution of a puzzle line, as an 81-character line.
inline std::string solutionOf(std::string_view line) {
    solver::Grid g{}, s{};
    if (!solver::parseLine(line, g) || solver::countSolutions(g, 2, &s) < 1) qFatal("no solution");
    return solver::toLine(s);
}

// Fills every empty cell with the solution's digit through the picker.
inline void solveByMouse(TForm1& f, const std::string& solution) {
    for (int i = 0; i < 81; ++i) {
        const int col = i % 9, row = i / 9;
        if (f.grid().Cells[col][row].Value == 0) pickDigit(f, col, row, solution[size_t(i)] - '0');
    }
}

// A valid solved grid with 5 in its top-left cell: rows are shifted copies of one band pattern.
inline std::string patternSolution() {
    std::string s(81, '0');
    for (int i = 0; i < 81; ++i) {
        const int c = i % 9, r = i / 9;
        s[size_t(i)] = char('0' + (3 * (r % 3) + r / 3 + c + 4) % 9 + 1);
    }
    return s;
}

} // namespace play
