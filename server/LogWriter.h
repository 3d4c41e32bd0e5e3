// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace server {

// The request log goes to standard output from a thread of its own. A reader that stops reading
// (a stalled journal, a paused pager) fills the pipe, and a write into a full pipe would stop the
// whole server: here it stops only that thread, and lines beyond 1 MB waiting are dropped and
// counted in the log once it moves again.
void writeLogLine(QByteArray line);
// At exit: waits at most `ms` for the lines still waiting to be written.
void flushLog(int ms);

} // namespace server
