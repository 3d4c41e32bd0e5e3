// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server/ScoreStore.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace server {

// The store on a thread of its own, so that a database that stops answering (stopped, cut off,
// waiting on a lock) stalls that thread and never the server's event loop. Every call is answered
// on the caller's thread by its deadline: with the result, or with nothing ("timed out") once the
// deadline has passed, in which case the call has changed nothing. While one call is stuck past its
// deadline, further calls fail at once instead of queueing behind it. A trivial statement every
// second keeps the database's state (answering or not) known without a request waiting on it.
class StoreThread : public QObject {
public:
    // Below any proxy's time-out in front of the server (the shipped nginx site waits 15 s).
    static constexpr int kDeadlineMs = 3000;
    // An upload must commit this much before its deadline, so that its COMMIT, checked against it by
    // the database, cannot succeed after the client has been told it failed.
    static constexpr int kCommitMarginMs = 500;
    static constexpr int kProbeMs = 1000;

    explicit StoreThread(DbLocation location, QObject* parent = nullptr);
    ~StoreThread() override;

    // Opens the store (schema included) on its thread; blocks until it is done. Call once.
    bool open(QString* error);
    // Stops the thread, waiting at most `ms` for a call under way; false when it would not stop.
    bool stop(int ms);

    template <typename T> using Done = std::function<void(std::optional<T>, const QString& error)>;
    void submit(const Upload& up, Done<UploadOutcome> done);
    void page(int pageNumber, int level, int rowsPerPage, Done<BoardPage> done);

    // The database answered the last call or probe, and no call is stuck.
    bool answering() const { return answering_ && !stuck_; }

private:
    class Worker;
    struct Call;
    template <typename T>
    void dispatch(std::function<std::optional<T>(ScoreStore&, QDeadlineTimer)> work, Done<T> done,
                  std::function<bool(ScoreStore&, const T&)> undo = {});
    void probe();
    void sweep(); // answers the calls whose deadline has passed

    struct Pending {
        std::shared_ptr<Call> call;
        std::function<void()> expire; // answers the call "timed out"
    };
    std::deque<Pending> pending_; // calls owed an answer, oldest first
    QTimer deadlines_;            // at the oldest one's deadline

    DbLocation location_;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
    int inFlight_ = 0;   // calls handed to the thread whose result has not come back
    bool stuck_ = false; // a call ran past its deadline and has not come back yet
    bool answering_ = true;
};

} // namespace server
