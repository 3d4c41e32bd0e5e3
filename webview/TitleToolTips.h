// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QHelpEvent;
class QTextEdit;

namespace webview {

// The title attributes of a page as tooltips. The engine would hand a title to QToolTip as it
// stands, where it is read as rich text; here it is only ever text.
class TitleToolTips {
public:
    explicit TitleToolTips(QTextEdit& view) : view_(view) {}

    // Shows the title under the pointer, or hides the tooltip (and ignores the event) where there is none.
    void show(QHelpEvent* help);

private:
    QTextEdit& view_;
};

} // namespace webview
