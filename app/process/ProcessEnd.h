// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace process {

// What main returns once everything it made is gone. On Windows the process ends here without the
// runtime's own tear-down: once the panel has fetched a page, the MinGW runtime's last destructor
// (libstdc++ deleting its thread key in libwinpthread) can wait forever on a lock that no thread
// will release, and the program would linger without a window. Everything of the player's is on
// disk by then (each save is flushed as it is made); only the standard streams are flushed here.
int endProcess(int status);

} // namespace process
