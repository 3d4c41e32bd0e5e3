// The game on the board: each event becomes a command of the play session; its result becomes a
// repaint from the session's state, the clock texts and the boxes.
#include "app/TForm1.h"

#include "app/Dialogs.h"
#include "board/HitTest.h"
#include "game/GameRules.h"
#include "game/PuzzleBank.h"

void TForm1::DrawBoard() {
    FPainter->DrawBoard(Image1->surface(), Image2->surface(), FProfile.Streak);
    Image1->changed();
}

void TForm1::RefreshBoard() {
    // The whole board from the session's state: background, lines and streak marks, the cells in
    // their colours (clash marks are kept current by the session), then the picker when it is open.
    // Closing the picker is this same repaint without it.
    DrawBoard();
    FPainter->PaintCells(Image1->surface(), FPlay.grid(), CheckBox1->isChecked());
    if (const game::Picker picker = FPlay.picker(); picker.open)
        FPainter->DrawPicker(Image1->surface(), picker.left, picker.top);
    Image1->changed();
}

void TForm1::ShowChange(game::Change change) {
    if (change.any()) RefreshBoard();
    // The solve test follows the repaint, so that the board shows the last digit before any box.
    if (change.grid) SolveTest();
}

void TForm1::CheckBox1Click() {
    // The player turned to the check box: an open picker closes, as with every command but a press.
    FPlay.closePicker();
    RefreshBoard();
}

void TForm1::btnStartClick() {
    if (FPlay.running()) {
        if (!FDialogs->confirmAbandon(this)) return;
        FPlay.abandon();
    }
    const int i = game::drawLineIndex(FProfile.Level);
    StatusBar1->setPanelText(2, QStringLiteral("ID:%1").arg(i));
    LoadPuzzle(QString::fromLatin1(game::bankLine(i)));
}

void TForm1::LoadPuzzle(const QString& s) {
    FPlay.start(s.toStdString());
    RefreshBoard();
    if (FPlay.hintDelayRunning())
        Timer2->start();
    else
        Timer2->stop();
    // Panel 1 and the clock label keep the last game's time until the first tick of this one.
    Timer1->start();
}

void TForm1::Timer1Timer() {
    if (FPlay.tick()) ShowClock();
}

void TForm1::ShowClock() {
    // Both from the one count, so they agree at every tick; the count is also the best time.
    StatusBar1->setPanelText(1, QString::number(FPlay.elapsed()));
    lblTime->setText(game::clockText(FPlay.elapsed()));
}

void TForm1::SolveTest() {
    const game::Solve solve = FPlay.solveTest();
    if (!solve.solved) return;
    Timer1->stop();
    if (solve.newBest) ShowMinTime();
    information(QStringLiteral("恭喜你!解题成功!!!"));
    if (FPlay.levelUp()) {
        ShowLevel();
        information(QStringLiteral("升级!"));
    }
}

void TForm1::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y) {
    ShowChange(FPlay.press(board::locatePress(button, X, Y, FPlay.picker()), CheckBox1->isChecked()));
}

void TForm1::BtnAuto2Click() {
    const THint hint = FPlay.findHint();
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
    ShowChange(FPlay.applyHint(hint));
    Timer2->start();
}

void TForm1::Timer2Timer() {
    Timer2->stop();
    FPlay.hintDelayElapsed();
    BtnAuto2->setEnabled(FPlay.hintReady());
}
