// SPDX-License-Identifier: GPL-3.0-or-later
#include "webview/LayoutCost.h"

#include <optional>

namespace webview {

bool LayoutCost::add(QChar c) {
    if (exceeded_) return false;
    const char16_t u = c.unicode();
    if (QChar::isHighSurrogate(u)) {
        highSurrogate_ = u;
        return true;
    }
    char32_t code = u;
    if (QChar::isLowSurrogate(u) && highSurrogate_) code = QChar::surrogateToUcs4(highSurrogate_, u);
    highSurrogate_ = 0;
    return addCodePoint(code);
}

bool LayoutCost::add(QStringView text) {
    for (QChar c : text) {
        if (!add(c)) return false;
    }
    return true;
}

bool LayoutCost::addCodePoint(char32_t c) {
    // Neutrals (blanks, punctuation, marks) take the level of the text around them and make no
    // run of their own; European digits after left-to-right text become left-to-right, after
    // right-to-left text (Arabic letters turn them into Arabic numbers) they go a level up.
    std::optional<Level> level;
    switch (QChar::direction(c)) {
    case QChar::DirL:
        level = Level::LeftToRight;
        rightToLeftBefore_ = false;
        break;
    case QChar::DirR:
    case QChar::DirAL:
        level = Level::RightToLeft;
        rightToLeftBefore_ = true;
        break;
    case QChar::DirEN:
        level = rightToLeftBefore_ ? Level::Number : Level::LeftToRight;
        break;
    case QChar::DirAN:
        level = Level::Number;
        break;
    default:
        break;
    }
    if (level && *level != level_) {
        level_ = *level;
        if (++directionRuns_ > maxDirectionRuns_) {
            exceeded_ = "direction";
            return false;
        }
    }
    // Characters of every script (blanks, digits, punctuation) and marks go with either side.
    if (const QChar::Script script = QChar::script(c); script > QChar::Script_Common && script != script_) {
        script_ = script;
        if (++scriptRuns_ > maxScriptRuns_) {
            exceeded_ = "scripts";
            return false;
        }
    }
    return true;
}

} // namespace webview
