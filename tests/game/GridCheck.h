// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Grids compared cell by cell, and the grid a puzzle gives after a list of moves: shared by the
// session's tests and the window's.
#include "game/PuzzleLoader.h"
#include "model/TSD.h"

#include <QString>
#include <QStringList>

#include <string>

// Empty when the grids agree in every field of every cell, else the first cell that differs.
inline QString gridDifference(const TSD& actual, const TSD& expected) {
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            const TCell& a = actual.Cells[x][y];
            const TCell& e = expected.Cells[x][y];
            QString diff;
            if (a.Value != e.Value || a.Given != e.Given || a.Conflict != e.Conflict)
                diff = QStringLiteral("value/given/conflict %1/%2/%3, expected %4/%5/%6")
                           .arg(a.Value)
                           .arg(a.Given)
                           .arg(a.Conflict)
                           .arg(e.Value)
                           .arg(e.Given)
                           .arg(e.Conflict);
            for (int k = 1; k <= 9 && diff.isEmpty(); ++k)
                if (a.Candidates[k] != e.Candidates[k])
                    diff = QStringLiteral("slot %1 is %2, expected %3")
                               .arg(k)
                               .arg(a.Candidates[k])
                               .arg(e.Candidates[k]);
            if (!diff.isEmpty()) return QStringLiteral("cell (%1,%2): ").arg(x).arg(y) + diff;
        }
    return {};
}

// The grid a puzzle line gives after the moves written as "P c r d" (place), "S c r d" (strike)
// and "C c r" (clear and rebuild), with its clash marks current.
inline TSD gridAfter(const std::string& line, const QStringList& moves) {
    TSD g;
    game::loadGivens(g, line);
    for (const QString& m : moves) {
        const QStringList f = m.split(u' ');
        const int c = f[1].toInt(), r = f[2].toInt();
        if (f[0] == u"P") g.PlaceDigit(c, r, f[3].toInt());
        if (f[0] == u"S") g.RemoveCandidate(c, r, f[3].toInt());
        if (f[0] == u"C") {
            g.Cells[c][r].Value = 0;
            g.RebuildCandidates();
        }
    }
    g.FindConflicts();
    return g;
}
