// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/StoreThread.h"

#include "server/LogWriter.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace server {

class StoreThread::Worker : public QObject {
public:
    std::unique_ptr<ScoreStore> store;
};

// Who answers a call: the thread when it finishes in time, or the deadline. Whichever moves the
// state first decides; the other side then keeps quiet.
struct StoreThread::Call {
    enum State { Queued, Running, Finished, Abandoned };
    std::atomic<int> state{Queued};
    QDeadlineTimer deadline;
};

StoreThread::StoreThread(DbLocation location, QObject* parent)
    : QObject(parent), location_(std::move(location)), thread_(new QThread(this)), worker_(new Worker) {
    worker_->moveToThread(thread_);
    deadlines_.setSingleShot(true);
    deadlines_.setTimerType(Qt::PreciseTimer);
    connect(&deadlines_, &QTimer::timeout, this, &StoreThread::sweep);
    connect(
        thread_, &QThread::finished, worker_, [w = worker_] { w->store.reset(); }, Qt::DirectConnection);
    thread_->start();
}

StoreThread::~StoreThread() {
    if (stop(kDeadlineMs)) {
        delete worker_;
        return;
    }
    // A thread stuck in the database cannot be ended: it is left to the process's end.
    thread_->setParent(nullptr);
}

bool StoreThread::stop(int ms) {
    if (!thread_->isRunning()) return true;
    thread_->quit();
    return thread_->wait(QDeadlineTimer(ms));
}

bool StoreThread::open(QString* error) {
    bool ok = false;
    // A database's connection belongs to the thread that made it: the store is made there.
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            worker_->store = std::make_unique<ScoreStore>(location_);
            ok = worker_->store->open(error);
        },
        Qt::BlockingQueuedConnection);
    if (ok) {
        auto* probes = new QTimer(this);
        connect(probes, &QTimer::timeout, this, &StoreThread::probe);
        probes->start(kProbeMs);
    }
    return ok;
}

template <typename T>
void StoreThread::dispatch(std::function<std::optional<T>(ScoreStore&, QDeadlineTimer)> work, Done<T> done,
                           std::function<bool(ScoreStore&, const T&)> undo) {
    if (stuck_) {
        done(std::nullopt, QStringLiteral("the database has not answered an earlier call yet"));
        return;
    }
    auto call = std::make_shared<Call>();
    // Called on this thread only; shared so that no copy of it is made on the store's thread.
    auto answer = std::make_shared<Done<T>>(std::move(done));
    call->deadline = QDeadlineTimer(kDeadlineMs, Qt::PreciseTimer);
    ++inFlight_;
    QMetaObject::invokeMethod(
        worker_,
        [this, call, work = std::move(work), undo = std::move(undo), answer] {
            int expected = Call::Queued;
            if (!call->state.compare_exchange_strong(expected, Call::Running)) {
                QMetaObject::invokeMethod(
                    this, [this] { --inFlight_; }, Qt::QueuedConnection);
                return; // answered already: it must change nothing now
            }
            std::optional<T> result = work(*worker_->store, call->deadline);
            const QString error = result ? QString() : worker_->store->lastError();
            expected = Call::Running;
            const bool inTime = call->state.compare_exchange_strong(expected, Call::Finished);
            // A result after the deadline: the database stalled after it checked the deadline at
            // COMMIT and before it said so. The client was answered 503: what it did is taken back.
            const bool late = !inTime && result && undo;
            const bool reverted = late && undo(*worker_->store, *result);
            QMetaObject::invokeMethod(
                this,
                [this, inTime, late, reverted, answer, result = std::move(result), error] {
                    --inFlight_;
                    sweep();
                    answering_ = result.has_value();
                    if (inTime) {
                        (*answer)(std::move(result), error);
                    } else {
                        stuck_ = false;
                        if (late)
                            writeLogLine(
                                reverted ? "sorvika-server: an upload answered 503 was committed late by a "
                                           "stalled database, and taken back\n"
                                         : "sorvika-server: an upload answered 503 was committed late by a "
                                           "stalled database, and could not be taken back\n");
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    pending_.push_back({call, [answer] {
                            (*answer)(
                                std::nullopt,
                                QStringLiteral("the database did not answer within %1 ms").arg(kDeadlineMs));
                        }});
    if (!deadlines_.isActive()) deadlines_.start(std::max<qint64>(0, call->deadline.remainingTime()));
}

// Calls run in the order they were made and all have the same time, so their deadlines come in
// that order too: one timer, set for the oldest call still owed an answer, serves them all.
void StoreThread::sweep() {
    while (!pending_.empty()) {
        const Pending& oldest = pending_.front();
        if (oldest.call->state.load() == Call::Finished) { // its result has come or is on its way
            pending_.pop_front();
            continue;
        }
        if (!oldest.call->deadline.hasExpired()) break;
        int expected = Call::Queued;
        if (!oldest.call->state.compare_exchange_strong(expected, Call::Abandoned)) {
            expected = Call::Running;
            if (!oldest.call->state.compare_exchange_strong(expected, Call::Abandoned)) {
                pending_.pop_front(); // finished just now: its result is on its way
                continue;
            }
            stuck_ = true;
        }
        answering_ = false;
        const std::function<void()> expire = oldest.expire;
        pending_.pop_front();
        expire();
    }
    if (pending_.empty())
        deadlines_.stop();
    else
        deadlines_.start(std::max<qint64>(0, pending_.front().call->deadline.remainingTime()));
}

void StoreThread::submit(const Upload& up, Done<UploadOutcome> done) {
    dispatch<UploadOutcome>(
        [up](ScoreStore& store, QDeadlineTimer deadline) {
            const qint64 left = std::max<qint64>(0, deadline.remainingTime() - kCommitMarginMs);
            return store.submit(up, QDeadlineTimer(left, Qt::PreciseTimer));
        },
        std::move(done),
        [up](ScoreStore& store, const UploadOutcome& outcome) { return store.revert(up, outcome); });
}

void StoreThread::page(int pageNumber, int level, int rowsPerPage, Done<BoardPage> done) {
    dispatch<BoardPage>(
        [=](ScoreStore& store, QDeadlineTimer) { return store.page(pageNumber, level, rowsPerPage); },
        std::move(done));
}

void StoreThread::probe() {
    if (inFlight_ > 0) return; // a call under way tells the state, or is stuck and keeps it "not answering"
    dispatch<bool>(
        [](ScoreStore& store, QDeadlineTimer) -> std::optional<bool> {
            if (store.ping()) return true;
            return std::nullopt;
        },
        [](std::optional<bool>, const QString&) {});
}

} // namespace server
