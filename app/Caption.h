// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// "QQ群：", the label the About box puts before the chat-group number (full-width colon).
QString chatGroupLabel();

// The main window's caption: "Sorvika", followed by the maker's chat group labelled as in the
// About box when the build names a real one. The default row of zeros, an empty setting or
// anything but digits leaves the plain title.
QString windowCaption(const QString& chatGroup);
