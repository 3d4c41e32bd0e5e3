// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

namespace server {

// Allows `perMinute` requests a minute to each client, refilled continuously (a token bucket), so a
// burst at a minute's edge cannot double the rate. Forgets clients idle for a minute.
class RateLimiter {
public:
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
    bool allow(const QString& client, qint64 nowMs); // perMinute 0 allows everything
    qsizetype trackedClients() const { return buckets_.size(); }

private:
    struct Bucket {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    void forgetIdle(qint64 nowMs);

    int perMinute_;
    QHash<QString, Bucket> buckets_;
    qint64 lastSweepMs_ = 0;
};

} // namespace server
