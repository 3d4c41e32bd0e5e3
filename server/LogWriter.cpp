// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/LogWriter.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace server {
namespace {

constexpr qsizetype kMaxWaitingBytes = 1 << 20;

class LogWriter {
public:
    LogWriter() : thread_([this] { run(); }) { thread_.detach(); } // it may be stuck in a write at exit

    void push(QByteArray line) {
        const std::lock_guard lock(mutex_);
        if (waitingBytes_ + line.size() > kMaxWaitingBytes) {
            ++dropped_;
            return;
        }
        waitingBytes_ += line.size();
        waiting_.push_back(std::move(line));
        wake_.notify_one();
    }
    void flush(int ms) {
        std::unique_lock lock(mutex_);
        drained_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return waiting_.empty() && !writing_; });
    }

private:
    // Straight to the file descriptor, not through stdio: a write stuck here must hold no lock
    // that the process's exit needs.
    static void writeAll(const QByteArray& text) {
        const char* at = text.constData();
        qsizetype left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, at, size_t(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // nobody to read it (the pipe's reader is gone): the lines are lost
            at += n;
            left -= n;
        }
    }
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty(); });
            std::deque<QByteArray> lines;
            lines.swap(waiting_);
            waitingBytes_ = 0;
            const qint64 dropped = std::exchange(dropped_, 0);
            writing_ = true;
            lock.unlock();
            QByteArray text;
            if (dropped)
                text =
                    "(" + QByteArray::number(dropped) + " log lines dropped: standard output was not read)\n";
            for (const QByteArray& line : lines)
                text += line;
            writeAll(text);
            lock.lock();
            writing_ = false;
            drained_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::deque<QByteArray> waiting_;
    qsizetype waitingBytes_ = 0;
    qint64 dropped_ = 0;
    bool writing_ = false;
    std::thread thread_;
};

// Made once and never destroyed: its thread may outlive every destructor.
LogWriter& writer() {
    static LogWriter* const instance = new LogWriter;
    return *instance;
}

} // namespace

void writeLogLine(QByteArray line) {
    writer().push(std::move(line));
}

void flushLog(int ms) {
    writer().flush(ms);
}

} // namespace server
