// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/RankIndex.h"

#include <QScopeGuard>

#include <algorithm>
#include <iterator>
#include <limits>

namespace server {
namespace {

constexpr qint64 kBlockKeys = 64; // time keys per rank_blocks row

} // namespace

bool RankIndex::read(BoardQueries::Query query, std::initializer_list<qint64> params,
                     const BoardQueries::RowFn& each) {
    if (board_.run(query, params, each)) return true;
    error_ = board_.error();
    return false;
}

void RankIndex::forget() {
    cache_ = {};
}

bool RankIndex::readLevelCounts(LevelCounts* counts) {
    if (cache_.levels) {
        *counts = *cache_.levels;
        return true;
    }
    counts->fill(0);
    const bool ok = read(BoardQueries::LevelCounts, {}, [counts](const BoardQueries::Row& row) {
        const qint64 level = row.integer(0);
        if (level >= game::kMinLevel && level <= game::kMaxLevel) (*counts)[level] = row.integer(1);
        return true;
    });
    if (ok) cache_.levels = *counts;
    return ok;
}

const RankIndex::Running* RankIndex::counters(BoardQueries::Query query, int level, qint64 block) {
    const QPair<int, qint64> id(level, query == BoardQueries::Blocks ? -1 : block);
    if (const auto cached = cache_.runs.constFind(id); cached != cache_.runs.cend()) return &*cached;
    Running run;
    qint64 upTo = 0;
    const auto add = [&](const BoardQueries::Row& row) {
        upTo += row.integer(1);
        run.emplace_back(row.integer(0), upTo);
        return true;
    };
    // The last block ends exactly at the largest key ("no time").
    const bool ok = query == BoardQueries::Blocks
                        ? read(query, {level}, add)
                        : read(query, {level, block * kBlockKeys, block * kBlockKeys + kBlockKeys - 1}, add);
    if (!ok) return nullptr;
    return &*cache_.runs.insert(id, std::move(run));
}

std::optional<RankIndex::Seek> RankIndex::seekWithinLevel(int level, qint64 index) {
    Seek seek;
    // The counters may say fewer players than the level total while another instance is mid-write:
    // starting past every time then leaves the page short rather than wrong.
    seek.timeKey = kNoTimeKey;
    seek.before = index;
    // The first counter whose running total passes the index: the block, then the time key in it.
    const auto passing = [index](const Running& run, qint64 before) {
        return std::upper_bound(run.cbegin(), run.cend(), index - before,
                                [](qint64 i, const auto& counter) { return i < counter.second; });
    };
    const Running* blocks = counters(BoardQueries::Blocks, level, 0);
    if (!blocks) return std::nullopt;
    const auto block = passing(*blocks, 0);
    if (block == blocks->cend()) return seek;
    const qint64 beforeBlock = block == blocks->cbegin() ? 0 : std::prev(block)->second;
    // Reading the keys may grow the cache and move `blocks`: nothing of it is used after this.
    const Running* keys = counters(BoardQueries::Buckets, level, block->first);
    if (!keys) return std::nullopt;
    const auto key = passing(*keys, beforeBlock);
    if (key != keys->cend()) {
        seek.timeKey = int(key->first);
        seek.before = beforeBlock + (key == keys->cbegin() ? 0 : std::prev(key)->second);
    }
    return seek;
}

std::optional<BoardPage> RankIndex::page(int pageNumber, int level, int rowsPerPage) {
    if (!board_.beginRead()) {
        error_ = board_.error();
        return std::nullopt;
    }
    const auto endRead = qScopeGuard([this] { board_.endRead(); });
    const std::optional<qint64> changeCount = board_.changeCount();
    if (!changeCount || changeCount != cache_.changeCount) forget();
    cache_.changeCount = changeCount;
    BoardPage result;
    LevelCounts counts;
    if (!readLevelCounts(&counts)) return std::nullopt;
    const qint64 offset = qint64(pageNumber - 1) * rowsPerPage;
    qint64 ahead = 0; // players on the whole board ranked above the chosen level
    for (int l = game::kMaxLevel; l > level && l >= game::kMinLevel; --l)
        ahead += counts[l];
    result.players = level ? counts[level] : ahead;
    if (offset >= result.players) return result;

    // The level holding the page's first row, and that row's index within it.
    int at = level;
    qint64 index = offset;
    if (!level) {
        ahead = 0;
        for (at = game::kMaxLevel; index >= counts[at]; --at) {
            index -= counts[at];
            ahead += counts[at];
        }
    }
    // One more row than the page tells whether a next page exists. A page of the whole board runs
    // on into the levels below while it is short.
    const qsizetype wanted = rowsPerPage + 1;
    result.rows.reserve(wanted);
    result.names.reserve(size_t(wanted) * 16);
    const auto addRow = [&](QByteArrayView name, qint64 key) {
        result.rows.append({0, qsizetype(result.names.size()), name.size(), at, minTimeOf(int(key))});
        result.names.append(name.data(), size_t(name.size()));
    };
    std::optional<Seek> seek;
    if (board_.seeksInOne()) {
        const bool ok = read(BoardQueries::SeekRows, {at, index, at, index, at, wanted, index},
                             [&](const BoardQueries::Row& row) {
                                 if (!seek) seek = Seek{int(row.integer(0)), row.integer(1)};
                                 addRow(row.text(2), row.integer(3));
                                 return true;
                             });
        if (!ok) return std::nullopt;
    }
    // Without that, or when it found nothing (counters caught mid-write), the counters are walked here.
    const bool rowsRead = seek.has_value();
    if (!seek) seek = seekWithinLevel(at, index);
    if (!seek) return std::nullopt;
    int fromKey = seek->timeKey;
    qint64 skip = index - seek->before;
    for (bool first = true;; first = false) {
        if (!first || !rowsRead) {
            const bool ok = read(BoardQueries::Rows, {at, fromKey, wanted - result.rows.size(), skip},
                                 [&](const BoardQueries::Row& row) {
                                     addRow(row.text(0), row.integer(1));
                                     return true;
                                 });
            if (!ok) return std::nullopt;
        }
        if (level || result.rows.size() >= wanted) break;
        do
            --at;
        while (at >= 1 && counts[at] == 0);
        if (at < 1) break;
        fromKey = std::numeric_limits<int>::min();
        skip = 0;
    }
    if (result.rows.size() > rowsPerPage) {
        result.rows.resize(rowsPerPage);
        result.hasNext = true;
    }

    // Ranks count the players strictly ahead on the whole board, so equal records share a rank
    // and a level's page shows the same rank as the full board. The first row is the first of its
    // group or shares the rank of the group's first player.
    const qint64 firstPosition = ahead + index; // on the whole board, counted from 0
    for (qsizetype r = 0; r < result.rows.size(); ++r) {
        BoardRow& row = result.rows[r];
        if (r == 0)
            row.rank = ahead + seek->before + 1;
        else if (row.level == result.rows[r - 1].level && row.minTime == result.rows[r - 1].minTime)
            row.rank = result.rows[r - 1].rank;
        else
            row.rank = firstPosition + r + 1;
    }
    return result;
}

} // namespace server
