// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace game {

// A uniform integer in lo..hi from a random source seeded afresh from the high-resolution clock,
// as every draw of the game (puzzle line, player id, upload nonce) does.
int drawUniform(int lo, int hi);

} // namespace game
