// The game on the board: painting, the clock, the solve test, mouse play and hints.
#include "app/TForm1.h"

#include "app/Dialogs.h"
#include "board/HitTest.h"
#include "game/GameRules.h"
#include "game/PuzzleBank.h"
#include "game/PuzzleLoader.h"
#include "online/CheckValues.h"

#include <QPainter>

namespace {

// Copies src onto dst at (x, y); whatever falls outside dst is cut off.
void copyPixels(QImage& dst, int x, int y, const QImage& src, QRect from) {
    QPainter p(&dst);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), src, from);
}

} // namespace

void TForm1::DrawBoard() {
    // Whatever the board showed is painted over, an open picker included, so the picker is closed
    // with it: a later press must never place into a cell that the board no longer shows it for.
    FPickerOpen = false;
    FPainter->DrawBoard(Image1->surface(), Image2->surface(), FProfile.Streak);
    Image1->changed();
}

void TForm1::RefreshBoard() {
    DrawBoard();
    const int32_t conflicts = FGrid->FindConflicts();
    FPainter->PaintCells(Image1->surface(), *FGrid, CheckBox1->isChecked());
    Image1->changed();
    SolveTest(conflicts);
}

void TForm1::CheckBox1Click() {
    RefreshBoard();
}

void TForm1::btnStartClick() {
    if (Timer1->isActive()) {
        if (!FDialogs->confirmAbandon(this)) return;
        FProfile.Streak = 0;
        SaveProfile();
    }
    const int i = game::drawLineIndex(FProfile.Level);
    StatusBar1->setPanelText(2, QStringLiteral("ID:%1").arg(i));
    LoadPuzzle(QString::fromLatin1(game::bankLine(i)));
}

void TForm1::LoadPuzzle(const QString& s) {
    game::loadGivens(*FGrid, s.toStdString());
    RefreshBoard();
    if (FProfile.Level == 1 || FProfile.Level == 2)
        Timer2->start();
    else
        Timer2->stop();
    FElapsed = 0;
    Timer1->start();
    FStartTime = QDateTime::currentDateTime();
}

void TForm1::Timer1Timer() {
    ++FElapsed;
    StatusBar1->setPanelText(1, QString::number(FElapsed));
    lblTime->setText(game::clockText(FElapsed));
}

void TForm1::SolveTest(int32_t conflicts) {
    // Only a running game can be solved: repaints of a board already solved (the candidate box)
    // must not count the same solution again.
    if (!Timer1->isActive() || conflicts != 0 || FGrid->CountEmpty() != 0) return;
    Timer1->stop();
    FProfile.Streak += 1;
    SaveProfile();
    if (game::isNewBestTime(FProfile, FElapsed)) {
        FProfile.MinTime = FElapsed;
        ShowMinTime();
        FProfile.Abc1 = online::checkValue1(FProfile.Level, FProfile.MinTime);
        FProfile.Abc2 = online::checkValue2(FProfile.MinTime);
        SaveProfile();
    }
    information(QStringLiteral("恭喜你!解题成功!!!"));
    if (game::earnsLevelUp(FProfile)) {
        FProfile.Level += 1;
        FProfile.Streak = 0;
        SaveProfile();
        ShowLevel();
        information(QStringLiteral("升级!"));
    }
}

void TForm1::ClosePicker() {
    copyPixels(Image1->surface(), FPickerLeft, FPickerTop, FPickerBackup, QRect(0, 0, 120, 120));
    Image1->changed();
    FPickerOpen = false;
}

void TForm1::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y) {
    if (!Timer1->isActive()) return;
    if (button == Qt::LeftButton) {
        if (FPickerOpen) {
            const int digit = board::pickerDigitAt(X, Y, FPickerLeft, FPickerTop);
            if (digit == 0) return;
            ClosePicker();
            FGrid->PlaceDigit(FPickerCol, FPickerRow, digit);
            RefreshBoard();
            return;
        }
        const auto cell = board::boardCellAt(X, Y);
        if (!cell || FGrid->Cells[cell->first][cell->second].Given != 0) return;
        const int left = X - FCellSize, top = Y - FCellSize;
        // Only the part of the picker's square that lies on the image is saved, shown and restored.
        FPickerBackup.fill(Qt::white);
        copyPixels(FPickerBackup, 0, 0, Image1->surface(), QRect(left, top, 120, 120));
        FPickerOpen = true;
        FPickerLeft = left;
        FPickerTop = top;
        FPickerCol = cell->first;
        FPickerRow = cell->second;
        copyPixels(Image1->surface(), left, top, Image2->surface(), QRect(0, 0, 120, 120));
        Image1->changed();
        return;
    }
    if (button != Qt::RightButton) return;
    const auto cell = board::boardCellAt(X, Y);
    if (!cell) return;
    const auto [col, row] = *cell;
    TCell& c = FGrid->Cells[col][row];
    if (c.Given != 0) return;
    if (FPickerOpen) {
        ClosePicker();
        return;
    }
    if (c.Value != 0) {
        c.Value = 0;
        FGrid->RebuildCandidates();
        RefreshBoard();
    }
    if (CheckBox1->isChecked()) {
        const int dx = X - FBoardLeft - col * FCellSize;
        const int dy = Y - FBoardTop - row * FCellSize;
        FGrid->RemoveCandidate(col, row, board::candidateDigitAt(dx, dy));
        RefreshBoard();
    }
}

void TForm1::BtnAuto2Click() {
    const THint hint = FGrid->FindHint();
    if (hint.Digit > 0) ApplyHint(hint);
}

void TForm1::ApplyHint(const THint& hint) {
    // Centred on the screen; the digit goes in only once the player has closed the box.
    FDialogs->information(this,
                          QStringLiteral("在(%1,%2)的九宫区, %3可以确定!")
                              .arg(QChar(u'A' + hint.Col))
                              .arg(hint.Row + 1)
                              .arg(hint.Digit),
                          BoxPlacement::ScreenCentre);
    FGrid->PlaceDigit(hint.Col, hint.Row, hint.Digit);
    RefreshBoard();
    Timer2->start();
}

void TForm1::Timer2Timer() {
    Timer2->stop();
    BtnAuto2->setEnabled(true);
}
