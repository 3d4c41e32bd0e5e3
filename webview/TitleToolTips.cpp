// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/TitleToolTips.h"

#include <QHelpEvent>
#include <QTextEdit>
#include <QToolTip>

namespace webview {

namespace {

// A tooltip as the page's author wrote it: the rich-text engine behind QToolTip would take a title
// such as "<style>@import '/dev/zero'</style>" for markup and load what it names. Escaped and kept
// as it stands (blanks and line breaks included), it is only ever text.
QString plainToolTip(const QString& title) {
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + title.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

void TitleToolTips::show(QHelpEvent* help) {
    const QString title = view_.cursorForPosition(help->pos()).charFormat().toolTip();
    if (title.isEmpty()) {
        QToolTip::hideText();
        help->ignore();
    } else {
        QToolTip::showText(help->globalPos(), plainToolTip(title), view_.viewport());
    }
}

} // namespace webview
