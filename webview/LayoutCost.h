// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QStringView>

namespace webview {

// What the rich-text engine's layout pays for in a page's text beyond its characters: each run the
// bidirectional algorithm makes (a change of embedding level) and each run of one script, shaped on
// its own. Cheap a few at a time, they freeze the window when they alternate every character. The
// text is fed as it will be shown, paragraph after paragraph, HTML and plain text alike.
class LayoutCost {
public:
    LayoutCost(int maxDirectionRuns, int maxScriptRuns)
        : maxDirectionRuns_(maxDirectionRuns), maxScriptRuns_(maxScriptRuns) {}

    // False once the text so far passes a bound; exceeded() then names it.
    bool add(QChar c);
    bool add(QStringView text);
    const char* exceeded() const { return exceeded_; }

    int directionRuns() const { return directionRuns_; }
    int scriptRuns() const { return scriptRuns_; }

private:
    bool addCodePoint(char32_t c);

    // The level class of the run being made: left-to-right text, right-to-left text, or numbers
    // that follow right-to-left text (and Arabic-Indic digits anywhere), which the algorithm
    // raises to a level of their own.
    enum class Level { LeftToRight, RightToLeft, Number };
    int maxDirectionRuns_;
    int maxScriptRuns_;
    Level level_ = Level::LeftToRight;
    bool rightToLeftBefore_ = false; // the last strong character was right-to-left
    int directionRuns_ = 0;
    QChar::Script script_ = QChar::Script_Latin; // of the last character with a script of its own
    int scriptRuns_ = 0;
    char16_t highSurrogate_ = 0;
    const char* exceeded_ = nullptr;
};

} // namespace webview
