// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace server {

// Raises this process's limit on open files (and so on open connections) towards `wanted`, as far
// as the hard limit allows, and returns the limit now in force; -1 where there is no such limit.
qint64 raiseOpenFileLimit(qint64 wanted);

} // namespace server
