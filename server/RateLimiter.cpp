// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/RateLimiter.h"

#include <algorithm>

namespace server {

bool RateLimiter::allow(const QString& client, qint64 nowMs) {
    if (perMinute_ <= 0) return true;
    if (nowMs - lastSweepMs_ > 60'000) forgetIdle(nowMs);
    auto it = buckets_.find(client);
    if (it == buckets_.end()) it = buckets_.insert(client, {double(perMinute_), nowMs});
    Bucket& b = *it;
    b.tokens = std::min<double>(perMinute_, b.tokens + (nowMs - b.lastMs) * perMinute_ / 60'000.0);
    b.lastMs = nowMs;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

void RateLimiter::forgetIdle(qint64 nowMs) {
    lastSweepMs_ = nowMs;
    // A client idle for a minute has a full bucket again: forgetting it changes nothing.
    buckets_.removeIf([nowMs](const auto& it) { return nowMs - it.value().lastMs >= 60'000; });
}

} // namespace server
