// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/process/ProcessEnd.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace process {

int endProcess(int status) {
#ifdef _WIN32
    // Flushes every open C output stream, since TerminateProcess skips the runtime's flushing at
    // exit.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    return status;
}

} // namespace process
