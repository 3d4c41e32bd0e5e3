// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace online {

// The help page shown in the side panel at start: sixteen fixed lines of HTML, the style before
// the body and no closing body tag.
QStringList helpPageLines();

// The lines as one document, each followed by a line feed, as writing them line by line would.
QString helpPageDocument();

} // namespace online
