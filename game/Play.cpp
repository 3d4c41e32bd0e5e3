// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Play.h"

#include "game/GameRules.h"
#include "game/PuzzleLoader.h"

#include <utility>

namespace game {

Play::Play(ProfileStore& store, Player::Hooks hooks) : player_(store, std::move(hooks)) {
    FGrid.Reset();
    clock_.setInterval(1000);
    // A coarse timer may fire up to 5 % early; the clock counts its ticks as seconds.
    clock_.setTimerType(Qt::PreciseTimer);
    hintDelay_.setInterval(500);
}

Change Play::start(std::string_view line) {
    loadGivens(FGrid, line);
    FGrid.FindConflicts();
    const bool pickerWasOpen = std::exchange(FPickerOpen, false);
    // Hints are for the two lowest levels; at the others the delay is not started at all, so the
    // button only works there once it was earned at level 1 or 2.
    if (FProfile.Level == 1 || FProfile.Level == 2)
        hintDelay_.start();
    else
        hintDelay_.stop();
    FElapsed = 0;
    clock_.start();
    levelUpDue_ = false;
    return {true, pickerWasOpen};
}

void Play::abandon() {
    if (!running()) return;
    clock_.stop();
    FPickerOpen = false;
    player_.resetStreak();
}

bool Play::tick() {
    if (!running()) return false;
    if (FElapsed < kLongestTime) ++FElapsed;
    return true;
}

Change Play::press(const BoardPress& p) {
    if (!running()) return {};
    switch (p.button) {
    case BoardPress::Button::Left:
        if (FPickerOpen) return p.pickerDigit == 0 ? Change{} : pick(p.pickerDigit);
        return p.onBoard ? pressCell(p.col, p.row) : Change{};
    case BoardPress::Button::Right:
        if (!p.onBoard || given(p.col, p.row)) return {};
        if (FPickerOpen) return closePicker();
        return clearStrike(p.col, p.row, candidatesShown_ ? p.candidate : 0);
    case BoardPress::Button::Other:
        break;
    }
    return {};
}

Change Play::pressCell(int col, int row) {
    // A cell holding a digit of the player's opens the picker like an empty one: the pick replaces it.
    if (!running() || FPickerOpen || given(col, row)) return {};
    FPickerOpen = true;
    FPickerCol = col;
    FPickerRow = row;
    return {false, true};
}

Change Play::pick(int digit) {
    if (!running() || !FPickerOpen || digit < 1 || digit > 9) return {};
    FPickerOpen = false;
    FGrid.PlaceDigit(FPickerCol, FPickerRow, digit);
    FGrid.FindConflicts();
    return {true, true};
}

Change Play::clearStrike(int col, int row, int strike) {
    if (!running() || given(col, row)) return {};
    Change change;
    TCell& cell = FGrid.Cells[col][row];
    if (cell.Value != 0) {
        cell.Value = 0;
        FGrid.RebuildCandidates();
        change.grid = true;
    }
    if (strike >= 1 && strike <= 9) {
        // Striking a slot that is struck already changes nothing, yet the board is shown again.
        FGrid.RemoveCandidate(col, row, strike);
        change.grid = true;
    }
    if (change.grid) FGrid.FindConflicts();
    return change;
}

Change Play::closePicker() {
    return {false, std::exchange(FPickerOpen, false)};
}

Change Play::showCandidates(bool shown) {
    candidatesShown_ = shown;
    // The board looks different either way, so the change always calls for a repaint.
    FPickerOpen = false;
    return {false, true};
}

THint Play::findHint() const {
    return hintReady_ ? FGrid.FindHint() : THint{};
}

Change Play::applyHint(const THint& hint) {
    if (hint.Digit < 1 || hint.Digit > 9) return {};
    const bool pickerWasOpen = std::exchange(FPickerOpen, false);
    FGrid.PlaceDigit(hint.Col, hint.Row, hint.Digit);
    FGrid.FindConflicts();
    hintDelay_.start();
    return {true, pickerWasOpen};
}

void Play::hintDelayElapsed() {
    hintDelay_.stop();
    hintReady_ = true;
}

Solve Play::solveTest() {
    // Only a running game can be solved: showing a solved board again must not count it twice.
    if (!running() || FGrid.FindConflicts() != 0 || FGrid.CountEmpty() != 0) return {};
    clock_.stop();
    FPickerOpen = false;
    Solve solve;
    solve.solved = true;
    player_.countSolve();
    solve.newBest = player_.recordTime(FElapsed);
    // Decided on the streak just counted; the level itself changes only after the congratulation.
    levelUpDue_ = earnsLevelUp(FProfile);
    solve.levelUpDue = levelUpDue_;
    return solve;
}

bool Play::levelUp() {
    if (!std::exchange(levelUpDue_, false)) return false;
    player_.raiseLevel();
    return true;
}

} // namespace game
