// SPDX-License-Identifier: GPL-3.0-or-later
// The game on the board: each event becomes a command of the play session; the board paints the
// session's state, and the window shows the clock texts and the boxes.
#include "app/TForm1.h"

#include "app/Dialogs.h"
#include "game/GameRules.h"
#include "game/PuzzleBank.h"

void TForm1::RefreshBoard() {
    // The board paints from the session's state (clash marks are kept current by the session);
    // the paint itself comes once the handler returns, or within the first box the solve test shows,
    // so the board shows the last digit before any box.
    Image1->update();
    SolveTest();
}

void TForm1::CheckBox1Click() {
    play_.showCandidates(CheckBox1->isChecked());
    RefreshBoard();
}

void TForm1::btnStartClick() {
    if (play_.running()) {
        if (!dialogs_->confirmAbandon(this)) return;
        play_.abandon();
    }
    const int i = game::drawLineIndex(FProfile.Level);
    StatusBar1->setPanelText(2, QStringLiteral("ID:%1").arg(i));
    LoadPuzzle(QString::fromLatin1(game::bankLine(i)));
}

void TForm1::LoadPuzzle(const QString& s) {
    // The session starts the clock and, at levels 1 and 2, the hint delay. Panel 1 and the clock
    // label keep the last game's time until the first tick of this one.
    play_.start(s.toStdString());
    RefreshBoard();
}

void TForm1::Timer1Timer() {
    if (play_.tick()) ShowClock();
}

void TForm1::ShowClock() {
    // Both from the one count, so they agree at every tick; the count is also the best time.
    StatusBar1->setPanelText(1, QString::number(play_.elapsed()));
    lblTime->setText(game::clockText(play_.elapsed()));
}

void TForm1::SolveTest() {
    const game::Solve solve = play_.solveTest();
    if (!solve.solved) return;
    if (solve.newBest) ShowMinTime();
    information(QStringLiteral("恭喜你!解题成功!!!"));
    if (play_.levelUp()) {
        ShowLevel();
        // The streak marks go back to one.
        Image1->update();
        information(QStringLiteral("升级!"));
    }
}

void TForm1::Image1MouseDown(const game::BoardPress& press) {
    if (play_.press(press).any()) RefreshBoard();
}

void TForm1::BtnAuto2Click() {
    const THint hint = play_.findHint();
    if (hint.Digit > 0) ApplyHint(hint);
}

void TForm1::ApplyHint(const THint& hint) {
    // Centred on the screen; the digit goes in only once the player has closed the box.
    dialogs_->information(this,
                          QStringLiteral("在(%1,%2)的九宫区, %3可以确定!")
                              .arg(QChar(u'A' + hint.Col))
                              .arg(hint.Row + 1)
                              .arg(hint.Digit),
                          BoxPlacement::ScreenCentre);
    // The session places the digit and starts the hint delay again.
    play_.applyHint(hint);
    RefreshBoard();
}

void TForm1::Timer2Timer() {
    play_.hintDelayElapsed();
    BtnAuto2->setEnabled(play_.hintReady());
}
