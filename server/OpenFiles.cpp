// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/OpenFiles.h"

#include <algorithm>

#if __has_include(<sys/resource.h>) && !defined(_WIN32)
#include <sys/resource.h>
#define SORVIKA_HAS_RLIMIT 1
#endif

namespace server {

qint64 raiseOpenFileLimit(qint64 wanted) {
#ifdef SORVIKA_HAS_RLIMIT
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    // The soft limit is often 1,024 for the sake of select(); Qt's event loop uses poll(), so the
    // hard limit is the real bound.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(wanted)) {
        rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min(rlim_t(wanted), limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
#else
    Q_UNUSED(wanted);
    return -1;
#endif
}

} // namespace server
