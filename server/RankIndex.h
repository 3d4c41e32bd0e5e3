// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/Levels.h"
#include "server/BoardQueries.h"
#include "server/UploadRequest.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct BoardRow {
    qint64 rank = 0;
    qsizetype nameAt = 0, nameSize = 0; // the nickname's UTF-8 bytes in BoardPage::names
    int level = 0;
    int minTime = -1;
};

struct BoardPage {
    QList<BoardRow> rows;
    std::string names; // every row's nickname, one after the other
    QByteArrayView nickname(const BoardRow& row) const {
        return QByteArrayView(names.data() + row.nameAt, row.nameSize);
    }
    bool hasNext = false;
    qint64 players = 0; // on the whole board, or at the chosen level
};

// The board's sort key of a best time: "no time yet" (-1) sorts after every real time at its level.
inline int timeKey(int minTime) {
    return minTime < 0 ? kNoTimeKey : minTime;
}
inline int minTimeOf(int key) {
    return key == kNoTimeKey ? -1 : key;
}

// A leaderboard page from the rank counters (see Schema.cpp): the counters say where a page starts
// and what rank its first row has, so that a deep page costs what the first one does. The counters
// read are kept while the database says nothing changed (SQLite can tell; with PostgreSQL every page
// reads them afresh, and its counters are summed by the database in the page's one statement).
class RankIndex {
public:
    explicit RankIndex(BoardQueries& board) : board_(board) {}
    // Level 0: all levels. Nullopt with error() set when a read failed.
    std::optional<BoardPage> page(int pageNumber, int level, int rowsPerPage);
    void forget(); // after a write of this connection's own, which the change count does not show
    QString error() const { return error_; }

private:
    bool read(BoardQueries::Query query, std::initializer_list<qint64> params,
              const BoardQueries::RowFn& each);
    using LevelCounts = std::array<qint64, game::kMaxLevel + 1>; // indexed by level
    bool readLevelCounts(LevelCounts* counts);
    struct Seek {
        int timeKey = 0;
        qint64 before = 0; // players at the level ahead of the first one with timeKey
    };
    std::optional<Seek> seekWithinLevel(int level, qint64 index);
    // Counters of one level in order: (block or time key, players up to and including it).
    using Running = std::vector<std::pair<qint64, qint64>>;
    const Running* counters(BoardQueries::Query query, int level, qint64 block);

    BoardQueries& board_;
    QString error_;
    struct Cache {
        std::optional<qint64> changeCount;
        std::optional<LevelCounts> levels;
        QHash<QPair<int, qint64>, Running> runs; // by (level, block); block -1: the level's blocks
    } cache_;
};

} // namespace server
