// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The program's icon for its windows: the desktop icon's own pictures (resources/images/desktop),
// which the Linux icon theme and the Windows .exe carry as well, so that the title bar, the task bar
// and the menu entry show one picture. Sizes up to 64 px: larger ones only weigh on the window
// (X11 sends every size with it), and the desktop takes those from its icon theme or the .exe.
QIcon windowIcon();
