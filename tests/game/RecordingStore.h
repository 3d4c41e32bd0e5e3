// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile store that keeps a log of every record it wrote, in order: alone it keeps the record
// in memory; over another store (the real file) it hands everything on and logs what that store
// wrote.
#include "game/ProfileStore.h"

#include <QList>

#include <optional>

class RecordingStore final : public game::ProfileStore {
public:
    // In memory: load gives `stored`, or the first-start record when there is none.
    explicit RecordingStore(std::optional<TProfile> stored = std::nullopt) : stored_(stored) {}
    explicit RecordingStore(game::ProfileStore& inner) : inner_(&inner) {}

    QList<TProfile> saves; // every record written, in order
    // In memory: non-empty makes every save fail with these words; a trouble makes the store one
    // that is left alone, as the file can be found at start.
    QString failWith;
    game::ProfileTrouble trouble = game::ProfileTrouble::None;

    TProfile load(const TProfile& firstStart) override {
        if (inner_) return inner_->load(firstStart);
        return stored_.value_or(firstStart);
    }
    const game::ProfileReport& report() const override {
        if (inner_) return inner_->report();
        report_.trouble = trouble;
        return report_;
    }
    bool save(const TProfile& profile) override {
        const bool written =
            inner_ ? inner_->save(profile) : failWith.isEmpty() && trouble == game::ProfileTrouble::None;
        if (written) saves << profile;
        return written;
    }
    QString errorString() const override { return inner_ ? inner_->errorString() : failWith; }

private:
    game::ProfileStore* inner_ = nullptr;
    std::optional<TProfile> stored_;
    mutable game::ProfileReport report_;
};
