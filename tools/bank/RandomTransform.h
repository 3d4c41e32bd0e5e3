// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/bank/Rng.h"
#include "tools/solver/Symmetry.h"

#include <array>

namespace bank {

// A uniformly drawn rearrangement: transposition, bands and the rows inside each, stacks and the
// columns inside each, digit relabelling. The order of draws is part of the bank's reproducibility.
inline solver::Transform randomTransform(bank::Rng& rng) {
    solver::Transform t;
    t.transpose = rng.below(2) == 1;
    auto lines = [&](std::array<uint8_t, 9>& map) {
        uint8_t groups[3] = {0, 1, 2};
        rng.shuffle(groups, groups + 3);
        for (int g = 0; g < 3; ++g) {
            uint8_t inner[3] = {0, 1, 2};
            rng.shuffle(inner, inner + 3);
            for (int k = 0; k < 3; ++k)
                map[3 * g + k] = uint8_t(3 * groups[g] + inner[k]);
        }
    };
    lines(t.rowOf);
    lines(t.colOf);
    rng.shuffle(t.digit.begin() + 1, t.digit.end());
    return t;
}

} // namespace bank
