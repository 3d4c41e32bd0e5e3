// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/Player.h"
#include "game/TProfile.h"
#include "model/TSD.h"

#include <QTimer>

#include <cstdint>
#include <string_view>

namespace game {

// The number picker as the session keeps it: open or not, and the cell it was opened for. Where it
// stands on the screen is the board view's business.
struct Picker {
    bool open = false;
    int col = 0, row = 0; // the cell it was opened for, 0..8
};

// One mouse press on the board, as the board view located it: the session's mouse rule needs
// cells and digits, never pixels.
struct BoardPress {
    enum class Button { Left, Right, Other };
    Button button = Button::Other;
    bool onBoard = false; // the pointer is over a cell
    int col = 0, row = 0; // that cell, 0..8
    int candidate = 1;    // the small candidate 1..9 under the pointer within the cell
    int pickerDigit = 0;  // 1..9 under the pointer inside the open picker, else 0
};

// What a command changed, for the window to show.
struct Change {
    bool grid = false;   // a digit or a candidate slot: repaint, then the solve test
    bool picker = false; // the picker opened or closed: repaint
    bool any() const { return grid || picker; }
    bool operator==(const Change&) const = default;
};

// What the solve test found. A solve stops the game; the streak, a new best time and their saves
// are done by then. A level-up waits for levelUp(), which the window calls once the player has
// closed the congratulation.
struct Solve {
    bool solved = false;
    bool newBest = false;    // elapsed is the new MinTime, with its check values
    bool levelUpDue = false; // the third solve in a row below the top level
    bool operator==(const Solve&) const = default;
};

// A game in progress, with no widgets: the grid as played, whether a game runs, its elapsed
// seconds, the number picker, whether the small candidates show, the hint delay and the outcome of
// a solve. The window turns events into these commands and shows what they return; the rules of
// play are all here.
//
// The session owns the game's two timers and alone starts and stops them: a game runs exactly
// while the clock is active, and the hint delay is the hint timer being active. The window only
// connects their ticks to tick() and hintDelayElapsed().
//
// Every command that changes the grid leaves its clash marks (Conflict) current, so a repaint
// can follow at once. The player's record belongs to the session's Player, which saves every
// change of it into store right after it is made, in the order the game makes them.
class Play {
public:
    Play(ProfileStore& store, Player::Hooks hooks);
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    const TSD& grid() const { return FGrid; }
    const TProfile& profile() const { return player_.profile(); }
    // The record's owner: the start-up and the nickname box go through it.
    Player& player() { return player_; }
    const Player& player() const { return player_; }
    bool running() const { return clock_.isActive(); }
    int32_t elapsed() const { return FElapsed; }
    Picker picker() const { return {FPickerOpen, FPickerCol, FPickerRow}; }
    bool candidatesShown() const { return candidatesShown_; }
    // The hint delay runs after a puzzle of level 1 or 2 is loaded and after every hint; the hint
    // is ready from the first time it ran out until the end of the session.
    bool hintDelayRunning() const { return hintDelay_.isActive(); }
    bool hintReady() const { return hintReady_; }
    // The game clock, a tick a second (precise: the count is the best time), and the hint delay of
    // half a second; for the window to connect their ticks and to show them.
    const QTimer& clockTimer() const { return clock_; }
    const QTimer& hintTimer() const { return hintDelay_; }

    // A new game from an 81-character puzzle line (givens; '0' for an empty cell). Closes the
    // picker, starts the hint delay at levels 1 and 2 only, and starts the clock at 0.
    Change start(std::string_view line);
    // The player gives up the running game: the streak goes back to 0 and the game stops.
    // Nothing happens while no game runs.
    void abandon();

    // One second of the running game; false (nothing counted) while no game runs.
    bool tick();

    // A mouse press on the board, as Image1MouseDown gets it. Counts only while a game runs.
    // Left: with the picker open it picks the digit under the pointer (or does nothing outside
    // the picker); with it closed it opens it over a cell that is not a given. Right, on a cell
    // that is not a given: closes an open picker and nothing more, or else clears and, while the
    // candidates show, strikes the one under the pointer.
    Change press(const BoardPress& p);
    // The commands a press comes to; each counts only while a game runs.
    // Opens the picker over cell (col, row), unless the cell is a given or the picker is open already.
    Change pressCell(int col, int row);
    // Places digit 1..9 into the picker's cell and closes the picker; nothing with it closed.
    Change pick(int digit);
    // On a cell that is not a given: clears a digit of the player's (all candidates are then
    // rebuilt from the digits left), then strikes candidate strike (1..9; 0 strikes nothing).
    Change clearStrike(int col, int row, int strike);
    // Closes the picker without placing anything.
    Change closePicker();
    // The player shows or hides the small candidates. An open picker closes, as with every
    // command but a press.
    Change showCandidates(bool shown);

    // The hint the hint button would give: the first single in the finders' order, once the hint
    // is ready; Digit 0 when there is none.
    THint findHint() const;
    // Places the hint's digit, closes the picker and starts the hint delay again.
    Change applyHint(const THint& hint);
    // The hint delay has run out.
    void hintDelayElapsed();

    // The solve test, after the board shows the last change: a running game whose board is full
    // and free of clashes is solved. The clock stops; the streak counts one more and is saved;
    // a time below the best (or the first best) becomes the best time, signed and saved.
    Solve solveTest();
    // After a solve that earned it: the next level and a streak of 0, saved. False otherwise.
    bool levelUp();

private:
    bool given(int col, int row) const { return FGrid.Cells[col][row].Given != 0; }

    Player player_;
    const TProfile& FProfile = player_.profile(); // read here, changed only through player_
    TSD FGrid;
    QTimer clock_;     // Timer1
    QTimer hintDelay_; // Timer2
    int32_t FElapsed = 0;
    bool FPickerOpen = false;
    int FPickerCol = 0, FPickerRow = 0;
    bool candidatesShown_ = false;
    bool hintReady_ = false;
    bool levelUpDue_ = false;
};

} // namespace game
