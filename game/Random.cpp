// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Random.h"

#include <chrono>
#include <random>

namespace game {

int drawUniform(int lo, int hi) {
    const auto seed = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // A new generator is seeded for each call, so two calls that read the same clock count draw
    // the same value.
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

} // namespace game
