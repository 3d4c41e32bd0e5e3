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
    explicit RecordingStore(std::optional<TProfile> stored = std::nullopt) : m_stored(stored) {}
    explicit RecordingStore(game::ProfileStore& inner) : m_inner(&inner) {}

    QList<TProfile> saves; // every record written, in order
    // In memory: non-empty makes every save fail with these words; a trouble makes the store one
    // that is left alone, as the file can be found at start.
    QString failWith;
    game::ProfileTrouble trouble = game::ProfileTrouble::None;

    TProfile load(const TProfile& firstStart) override {
        if (m_inner) return m_inner->load(firstStart);
        return m_stored.value_or(firstStart);
    }
    const game::ProfileReport& report() const override {
        if (m_inner) return m_inner->report();
        m_report.trouble = trouble;
        return m_report;
    }
    bool save(const TProfile& profile) override {
        const bool written =
            m_inner ? m_inner->save(profile) : failWith.isEmpty() && trouble == game::ProfileTrouble::None;
        if (written) saves << profile;
        return written;
    }
    QString errorString() const override { return m_inner ? m_inner->errorString() : failWith; }

private:
    game::ProfileStore* m_inner = nullptr;
    std::optional<TProfile> m_stored;
    mutable game::ProfileReport m_report;
};
